// The engine's side rotation run on one thread: two sensors' rows of a cylinder (radius 10 mm, seen over
// 0.8 of its radius either side of the top) of `columns` points each, fitted at sampling steps 1 and 4.
// The fit is a handful of Levenberg-Marquardt passes over every point used: its time grows with the
// points. Each workload is checked once before it is timed: a fast wrong answer fails.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <benchmark/benchmark.h>
#include <cylinder/CylinderScan.h>
#include <TlVision/TlVision.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>

namespace {

struct Rig {
  Rig(int rowsPerSensor, int columns, int samplingIndex) {
    ZykElement_Create(&element);
    ZykGlobalParams* gp = ZykElement_GlobalParams(element);
    ZykSensorConfig* sc = ZykElement_SensorConfig(element);
    ZykElement_CreateBuildInTree(element, 7016);
    ZykGlobalParams_SetStartProcessing(gp, 1, 1);
    ZykGlobalParams_SetCalibrationBodyX(gp, 20.0, 2);
    ZykGlobalParams_SetSensorCount(gp, 2);
    ZykGlobalParams_SetFrameCount(gp, 2, 33, 1);
    for (int f = 0; f < 2; ++f) {
      ZykSensorConfig_SetFrameProfileOffset(sc, f, f * rowsPerSensor);
      ZykSensorConfig_SetFrameProfileCount(sc, f, rowsPerSensor);
      ZykSensorConfig_SetFrameSensorGroup(sc, f, 1 << f);
    }
    ZykElementItem_SetSensitivity3(ZykElementMapIO_ItemAfterCommand(ZykElement_ElementMapIO(element), 7016, 0), samplingIndex);
    CylinderScan::Scan scan;
    scan.columns = columns;
    scan.pitchX = 20.0 / columns;
    scan.pitchY = 0.05;
    scan.noise = 0.005;
    scan.sensors = {{0.4, -2.0, 0.001, 0, rowsPerSensor}, {-1.0, 1.5, 0, -0.001, rowsPerSensor}};
    surface = CylinderScan::CylinderSurface(scan);
  }
  ~Rig() {
    zObject_Destroy(surface);
    ZykElement_Destroy(element);
  }
  void Run() {
    if (ZykElement_Run(element, &surface, 1) != zOK) std::abort();
  }
  double Result(const char* id) {
    for (int i = 0; i < ZykElement_ResultCount(element); ++i) {
      const char* name = nullptr;
      zObject message = nullptr;
      ZykElement_Result(element, i, &name, &message);
      const bool match = std::string(name) == id;
      const double value = TvMeasurementMsg_Value(message);
      zObject_Destroy(message);
      if (match) return value;
    }
    return NAN;
  }
  void Check() {
    Run();
    if (std::abs(Result("Sensor1X") - 0.4) > 0.01 || std::abs(Result("Sensor2Z") - 1.5) > 0.01) {
      std::fprintf(stderr, "wrong placement: %f %f\n", Result("Sensor1X"), Result("Sensor2Z"));
      std::abort();
    }
  }
  ZykElement* element = nullptr;
  zObject surface = nullptr;
};

void BM_SideRotationRun(benchmark::State& state) {
  Rig rig(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
  rig.Check();
  for (auto _ : state) rig.Run();
  state.SetItemsProcessed(state.iterations() * 2 * state.range(0) * state.range(1));
}
BENCHMARK(BM_SideRotationRun)
    ->ArgNames({"rows", "columns", "step"})
    ->Args({500, 1000, 0})
    ->Args({500, 1000, 2})
    ->Args({100, 500, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
