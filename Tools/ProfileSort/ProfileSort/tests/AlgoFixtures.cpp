/*
 * Builds the inputs of the algorithm tests and captures their results. SmallGrid and FiltersOff
 * set fields of a ProfileSortAlgo ahead of SetUpRun. SmallMessage turns a SmallProfile into a
 * profile message with its points, intensities, scale, offset, time, encoder and stamp. Capture
 * copies a completed surface out of the algorithm's buffers. RunScan drives a simulated scan frame
 * by frame, repeating the set-up whenever the algorithm asks, and keeps every answer and every
 * completed surface.
 */
#include "AlgoFixtures.h"

#include <stdexcept>
#include <TlVision/TlVision.h>

namespace ProfileSortTesting {

using Nd::Tools::ProfileSortAlgo;

void FiltersOff(ProfileSortAlgo& algo) {
  algo.lostBinXSizeMax = 0;
  algo.lostBinXSizeMin = 0;
  algo.gapFillBinYSize = 0;
  algo.gapFillBinXSize = 0;
  algo.averageBinYSize = 0;
  algo.averageBinXSize = 0;
  algo.enableReprocessing = 0;
}

void SmallGrid(ProfileSortAlgo& algo, int32_t bins, int32_t rows) {
  algo.xStart = 0.0;
  algo.xInterval = 1.0;
  algo.binCount = bins;
  algo.yInterval = 0.5;
  algo.surfaceRows = rows;
  algo.surfaceGenerationType = 0;
  algo.minPointCount = 0;
  algo.minPointCountCluster = 0;
  algo.preferExposureMode = 0;
  algo.sortBinXSize = 4;
  algo.maxTimeIntervalEnabled = 0;
  FiltersOff(algo);
}

Tl::Object SmallMessage(const SmallProfile& profile) {
  Tl::Object msg;
  const bool withIntensity = !profile.intensities.empty();
  // Failures throw rather than return a status, so a broken fixture stops the test at once.
  if (TvProfileMsg_Construct(msg.Out(), profile.points.size(), withIntensity, nullptr) != zOK)
    throw std::runtime_error("cannot construct a profile message");
  std::copy(profile.points.begin(), profile.points.end(), TvProfileMsg_Points(msg.Get()));
  if (withIntensity)
    std::copy(profile.intensities.begin(), profile.intensities.end(), TvProfileMsg_Intensity(msg.Get()));
  // The stamp is built from the profile's gate, time and encoder.
  const TvStamp stamp{0, profile.gate, 0, profile.time, profile.encoder};
  if (TvProfileMsg_SetScale(msg.Get(), profile.scale) != zOK ||
      TvProfileMsg_SetOffset(msg.Get(), profile.offset) != zOK || TvDataMsg_SetTime(msg.Get(), profile.time) != zOK ||
      TvDataMsg_SetEncoder(msg.Get(), profile.encoder) != zOK || TvDataMsg_SetStamp(msg.Get(), &stamp) != zOK)
    throw std::runtime_error("cannot fill a profile message");
  return msg;
}

std::vector<zPoint16s> Flat(int16_t z, int32_t first, int32_t count) {
  std::vector<zPoint16s> points;
  // Example: Flat(7, 2, 3) gives the points (2, 7), (3, 7) and (4, 7).
  for (int32_t b = first; b < first + count; ++b) points.push_back({static_cast<int16_t>(b), z});
  return points;
}

FrameMessages Single(const SmallProfile& profile) {
  FrameMessages frame;
  frame.messages.push_back(SmallMessage(profile));
  return frame;
}

FrameMessages Pair(const SmallProfile& low, const SmallProfile& high) {
  FrameMessages frame;
  frame.messages.push_back(SmallMessage(low));
  frame.messages.push_back(SmallMessage(high));
  return frame;
}

CompletedSurface Capture(const ProfileSortAlgo& algo, size_t frame) {
  CompletedSurface s;
  s.rows = algo.resultRows;
  s.bins = algo.binCount;
  // Only the first resultRows rows are copied, even when the buffers hold more rows of capacity.
  const size_t cells = static_cast<size_t>(s.rows) * static_cast<size_t>(s.bins);
  s.heights.assign(algo.heights.Data(), algo.heights.Data() + cells);
  // Intensities stay empty when the surface has none.
  if (algo.hasIntensity) s.intensities.assign(algo.intensities.Data(), algo.intensities.Data() + cells);
  s.frame = frame;
  s.sizeY = algo.surfaceSize.y;
  return s;
}

void ScanGrid(ProfileSortAlgo& algo, const ScanSim::ScanConfig& config) {
  algo.xStart = config.xStart;
  algo.xInterval = config.xInterval;
  algo.binCount = config.bins;
  algo.yInterval = config.yStep;
}

ScanRun RunScan(ProfileSortAlgo& algo, const ScanSim::ScanSimulator& sim, int32_t rowsAtSetUp) {
  ScanRun run;
  algo.surfaceRows = rowsAtSetUp;
  algo.SetUpRun();
  ScanSim::SimFrame frame;
  for (size_t f = 0; f < sim.FrameCount(); ++f) {
    // Gated surfaces request a new set-up once they complete. Restoring surfaceRows first makes
    // each set-up start from the same row count.
    if (algo.reinitRequested) {
      algo.surfaceRows = rowsAtSetUp;
      algo.SetUpRun();
    }
    sim.MakeFrame(f, frame);
    const std::vector<Tl::Object> messages = sim.Messages(frame);
    run.answers.push_back(algo.Append(messages));
    // Captured right after the Append that completed it, before a later frame can change the
    // buffers.
    if (algo.surfaceComplete) run.surfaces.push_back(Capture(algo, f));
  }
  return run;
}

} // namespace ProfileSortTesting
