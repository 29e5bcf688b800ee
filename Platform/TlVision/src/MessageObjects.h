// The object kinds behind the vision messages and tool graphics.
#pragma once
#include <string>
#include <vector>
#include <Tl/Object.h>
#include <TlVision/PipeDataType.h>
#include <TlVision/TlVision.h>

namespace tlvision {

struct DataMsgObject : zObjectStruct {
  explicit DataMsgObject(TlPipe::PipeDataType t) noexcept : zObjectStruct(zKIND_DATAMSG), dataType(t) {}
  const TlPipe::PipeDataType dataType;
  TvStamp stamp{}; // time and encoder live in the stamp
  bool hasBox = false;
  zRect3d64f box{};
};

struct ProfileObject final : DataMsgObject {
  ProfileObject() noexcept : DataMsgObject(TlPipe::PipeDataType::RawProfile) {}
  std::vector<zPoint16s> points;
  std::vector<z8u> intensity;
  bool hasIntensity = false;
  zPoint3d64f offset{};
  zPoint3d64f scale{1.0, 1.0, 1.0};
};

struct UniformProfileObject final : DataMsgObject {
  UniformProfileObject() noexcept : DataMsgObject(TlPipe::PipeDataType::Profile) {}
  Tl::Object points;    // zArray1 of z16s
  Tl::Object intensity; // zArray1 of z8u, or empty
  zPoint3d64f offset{};
  zPoint3d64f scale{1.0, 1.0, 1.0};
};

struct SurfaceObject final : DataMsgObject {
  SurfaceObject() noexcept : DataMsgObject(TlPipe::PipeDataType::UniformSurface) {}
  Tl::Object points;    // zArray2 rows x cols
  Tl::Object intensity; // zArray2 of z8u, or empty
  zSize width = 0;
  zSize length = 0;
  zPoint3d64f offset{};
  zPoint3d64f scale{1.0, 1.0, 1.0};
  z32s pixelFormat = 0;
};

struct MeasurementObject final : DataMsgObject {
  MeasurementObject() noexcept : DataMsgObject(TlPipe::PipeDataType::Measurement) {}
  z64f value = z64F_NULL;
  bool valid = false;
  bool hasPosition = false;
  zPoint3d64f position{};
};

struct StringObject final : DataMsgObject {
  StringObject() noexcept : DataMsgObject(TlPipe::PipeDataType::String) {}
  std::string text;
  bool hasPosition = false;
  zPoint3d64f position{};
};

struct PointSet {
  std::vector<zPoint3d64f> points;
  z64f size;
  z32u colour;
  z32s shape;
};

struct Polyline {
  std::vector<zPoint3d64f> points;
  z64f width;
  z32u colour;
};

struct GraphicObject final : zObjectStruct {
  GraphicObject() noexcept : zObjectStruct(zKIND_GRAPHIC) {}
  std::vector<PointSet> pointSets;
  std::vector<Polyline> polylines;
  std::vector<Tl::Object> labels;
};

struct LabelObject final : zObjectStruct {
  LabelObject() noexcept : zObjectStruct(zKIND_OTHER) {}
  std::string text;
  zPoint3d64f position{};
};

// The object of kind T, or null for a null handle or another kind.
template <class T> T* As(zObject obj) noexcept { return obj ? dynamic_cast<T*>(obj) : nullptr; }

// zOK with `out` set, zFAIL for a null handle, zERROR_TYPE for another kind (for setters).
template <class T> zStatus Resolve(zObject obj, T*& out) noexcept {
  out = As<T>(obj);
  if (out) return zOK;
  return obj ? zERROR_TYPE : zFAIL;
}

} // namespace tlvision
