// The engine's state per element. The C entry points and the configuration file reach it only through
// these records, so that one field table (ConfigFields) can carry everything a file holds.
#pragma once
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include <ZykTopoGeomLib/ZykCalibrationBody.h>
#include <ZykTopoGeomLib/ZykElement.h>
#include <ZykTopoGeomLib/ZykTypes.h>
#include "Editability.h"
#include "ObjectHandle.h"
#include "ScanGeometry.h"

namespace ZykTopo {

struct Coordinate {
  double X = 0, Y = 0, Z = 0, A = 0, B = 0, C = 0;
  int mode = 1;
};

struct SensorRecord {
  int model = 0;
  int typeCode = 0;
  Coordinate affine, rigid, pose;
  int xReversed = 0, yReversed = 0, zReversed = 0;
  double offsetX = 0, xRange = 0, startX = 0;
  int axisUsed = 0;
  double axisStart = 0, axisEnd = 0, axisZero = 0, axisStep = 0, axisDirA = 0, axisDirB = 0;
  int seriesNumber = 0;
  unsigned color = 0xFFFF0000u;
  double scanRate = 0;
  int group = 0, bodyFace = 0, fixedOnRobot = 0;
  double xResolution = 0, yResolution = 0, xRangeMin = 0, xRangeMax = 0, yRangeMin = 0, yRangeMax = 0;
  double zRange = 0, clearance = 0;
  ZykVector3d dimension{3.5, 0, 0};
  unsigned cameraMode = 0;
  ZykColorCorrection colorCorrection{1.0f, 1.0f, 1.0f};
};

struct AxisRecord {
  int used = 0;
  double start = 0, end = 0, zero = 0, step = 0;
  int orderIndex = 0;
  double scaling = 1;
  double X = 0, Y = 0, Z = 0, A = 0, B = 0;
};

struct FrameRecord {
  int profileOffset = 0, profileCount = 0, sensorGroup = 0, modified = 0;
  std::array<double, 6> start{}, end{};
};

// What a configuration file holds besides the global counts: the sensor configuration proper.
struct SensorConfigData {
  std::array<SensorRecord, ZYK_SENSOR_COUNT> sensors{};
  std::array<AxisRecord, ZYK_AXIS_COUNT> axes{};
  std::array<FrameRecord, ZYK_FRAME_COUNT> frames{};
  BodyCoordRecord calibBodyCoord{0, 0, 0, 0, 0, 0, 0, 0};
  int calibrationStatus = 0;
  std::string calibrationDate = "Not Aligned";
  int displaySensorIndex = -1;
};

// The calibration body: its type, the values kept by slot (three doubles) and by code (an int, a flag),
// the values kept by name and the records the callers edit in place. A new element holds every slot and
// code the body kinds use.
struct BodyData {
  BodyData();

  int type = 0;
  std::map<int, ZykVector3d> slots;
  std::map<int, int> ints;
  std::map<int, int> bools;
  int markType = 0, markCount = 0;
  int checkerBoardMarkerType = 0;
  int dotsPlaneCountX = 0, dotsPlaneCountY = 0, dotsPlaneCount = 0;
  int drawingPlaneShape = 0, drawingPlaneContourMode = 2;
  double stickMarkerRadius = 0, stickMarkerThick = 0;
  int stickMarkerCount = 0;
  std::array<double, 5> convexCone{}, concaveCone{};
  ZykCuboidGaugePlate cuboidGaugePlate{};
  ZykWedgePyramid wedgePyramid{};
  ZykSidePyramid sidePyramid{};
  ZykSphereArrayPlate sphereArrayPlate{};
  ZykInclinedPyramidArray inclinedPyramidArray{};
  ZykPyramidGridBall pyramidGridBall{};
};

// Same type and values; the records compared field by field, their engine-owned words left out.
bool SameBody(const BodyData& a, const BodyData& b);

// The model the element built from its calibration body (ZykElement_CheckUsedObject), and how often each
// block body was built from its record.
struct UsedObject {
  bool built = false;
  int type = 0;
  BodyData body;
  int generation = 0;
  std::map<int, int> blockBuilds; // by body type id
};

// A 2-D polynomial of order 0 .. 5 on normalised coordinates ((u - centre) / spread), its terms u^a v^b
// in the order of rising a + b, then falling a.
inline constexpr int kMaxPolynOrder = 5;
inline constexpr size_t kMaxPolynTerms = 21;
struct Polynomial2d {
  double centreU = 0, centreV = 0, spread = 1;
  std::array<double, kMaxPolynTerms> x{}, y{};
};

// The distortion tree's values (ZykDistortion.h): the fitted model maps measured positions to true ones
// (`forward`) and back (`inverse`).
struct DistortionData {
  int workingMode = 1;
  int polynOrder = 5;
  int rotationCenterUsed = 0;
  double scaleX = 0, scaleY = 0, rangeX = 0, rangeY = 0;
  int performed = 0;
  int modelOrder = -1; // -1: no model
  double boardWidth = 0, deviation = 0, radius = 0;
  Polynomial2d forward, inverse;
};

// The part of the global parameters that belongs to a stored configuration.
struct StoredGlobals {
  int sensorCount = 1;
  int invertY = 0;
  int frameCount = 1;
  BodyData body;
  DistortionData distortion;
};

// The simulator's values (ZykSimulator.h).
struct SimulatorSettings {
  int sourceType = 0;
  double pixelPitch = 0.1, stepY = 0.1;
  int sizeX = 512, sizeY = 512;
  double bodyScale = 1.0;
  double misalignment = 0, displacementError = 0, noiseLevel = 0, axisErrorA = 0, axisErrorB = 0;
  int useBottomPlane = 0;
  double bottomPlaneWidth = 100.0, bottomPlaneLength = 100.0;
  int checkBoardUsed = 0;
  double checkerBoardSpacing = 5.0;
  int resetCalibration = 0;
  double coord[6] = {0, 0, 0, 0, 0, 0}; // X, Y, Z, A, B, C
  int storeBcdFile = 0, useBcdViewer = 0, enableUseArrayedData = 1, timeMeasurement = 0;
  int surfaceOutMode = 1, surfaceOutFlags = 0;
};

struct Mesh {
  std::vector<float> vertices;   // x, y, z per vertex
  std::vector<uint32_t> indices; // three per triangle
  std::string source;            // platform path it came from
};

} // namespace ZykTopo

// The handle types of the C interface are the engine's own records.
struct ZykSensorConfig {
  ZykElement* owner = nullptr;
  ZykTopo::SensorConfigData data;
};

struct ZykGlobalParams {
  ZykElement* owner = nullptr;
  ZykTopo::StoredGlobals stored;
  int sensorMaxCount = ZYK_SENSOR_COUNT;
  int sensorTopCount = 1;
  int supportedSensorType = 0x7F;
  int currentInputType = 0;
  int startProcessing = 0;
  int profileRecordingMode = 0;
  int frameMaxCount = ZYK_FRAME_COUNT;
  int outputTransMode = 0; // angle convention of the side rotation placements
  std::array<int, 6> dirChanged{};
  std::string coreName;
  std::string committedName; // name of the configuration last stored or loaded
  int messageKind = 0;
  std::string message;
  std::map<std::string, double> refusedValues; // by value name: the last value refused and told
  double imageZoom = 1.0;
  ZykVector3d rescalingFactor{1.0, 1.0, 1.0};
  int useRescaling = 0;
  // Output switches, in the order of kOutputSwitches (Ports.cpp).
  std::array<int, 6> outputSwitches{};
  unsigned bodyTypeEditable = 0x1FBBFFFFu; // every type with a text, 19 and 23 excepted
  unsigned baseCalibType = 0;
  ZykTopo::SimulatorSettings simulator;
};

struct ZYKElementInputFiles {
  ZykElement* owner = nullptr;
  int slot = 0;
  std::string directory;          // platform path
  ZykTopo::ObjectHandle nameList; // zArrayList of zString, sorted by name, rebuilt by Setup
  int current = -1;               // index into nameList, -1 for none
  std::string currentPath;        // storage of the text PathName answers
  int outputSurfaceType = 0;
};

struct ZykElementItem {
  int command = 0; // non-zero for a command's own item
  int sensitivity[3] = {0, 0, 0};
  int referenceItemCount = 0;
};

struct ZykElementMapIO {
  ZykElement* owner = nullptr;
  std::vector<std::unique_ptr<ZykElementItem>> items;
  ZykTopo::ObjectHandle list; // zArrayList of ZykElementItem*, kept in step with items
};

struct ZykElement {
  ZykElement();
  ~ZykElement();
  ZykElement(const ZykElement&) = delete;
  ZykElement& operator=(const ZykElement&) = delete;

  // Inline: test support posts through it from outside the engine's library.
  void PostMessage(int kind, std::string text) {
    global.messageKind = kind;
    global.message = std::move(text);
    if (messageSink != nullptr) messageSink(messageContext, kind, global.message.c_str());
  }

  ZykMessageSink messageSink = nullptr;
  void* messageContext = nullptr;
  int command = 0;
  unsigned allowedAxes = 0x3FF;
  ZykGlobalParams global;
  std::unique_ptr<ZykSensorConfig> sensorConfig;
  std::map<int, std::unique_ptr<ZYKElementInputFiles>> inputFiles;
  std::unique_ptr<ZykElementMapIO> map;
  ZykTopo::EditabilityTable editability;
  ZykTopo::Mesh mesh;
  ZykTopo::UsedObject usedObject;
  uint64_t runCount = 0;            // runs of the simulator; numbers the noise of each
  ZykTopo::Scan::HeightField scan; // the last scan; its storage serves the next
  ZykTopo::Scan::SceneCache scene;  // the simulator's scene, rebuilt when what shapes it changes
  ZykTopo::BodyData sceneBody;      // the body the cached scene was built from
  uint64_t meshGeneration = 0;      // counts the meshes loaded
  // The last run's results, and those test support lines up for the next run.
  std::vector<std::pair<std::string, ZykTopo::ObjectHandle>> results;
  std::vector<std::pair<std::string, ZykTopo::ObjectHandle>> queuedResults;
  // Test support can take handles away; the data stays and comes back with the handle.
  bool sensorConfigDropped = false;
  bool globalDropped = false;
  bool mapDropped = false;
  bool bodyRecordsDropped = false;
  std::set<int> droppedSlots;
};
