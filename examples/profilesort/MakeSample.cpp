// Writes the bundled profile sort recording: profileSortMakeSample OUT.sot. The committed sample.sot
// was made with it; profilesort.json matches its grid (X 5 .. 12 mm in 200 bins, rows 0.05 mm apart).
#include <cstdio>
#include <exception>
#include <scansim/ScanSimulator.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: profileSortMakeSample OUT.sot\n");
    return 1;
  }
  ScanSim::ScanConfig c;
  c.seed = 2024;
  // One exposure of 200 points keeps the file small.
  c.exposures = 1;
  c.pointsPerExposure = 200;
  c.exposure[0] = {1.0, 20, false};
  c.xStart = 5.0;
  c.xInterval = 0.035;
  c.bins = 200;
  c.yStep = 0.05;
  // Two parts of 80 rows, 30 empty rows after each, 10 before the first.
  c.leadRows = 10;
  c.partRows = 80;
  c.gapRows = 30;
  c.parts = 2;
  c.edgeRows = 4;
  c.edgeDrop = 1.0;
  c.padFirstRow = 20;
  c.padRows = 35;
  c.padHeight = 0.3;
  c.noise = 0.004;
  c.outlierRate = 1.0 / 2000;
  try {
    const ScanSim::ScanSimulator simulator(c);
    ScanSim::WriteSot(argv[1], simulator, simulator.Frames(), 13000);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "profileSortMakeSample: %s\n", e.what());
    return 1;
  }
  return 0;
}
