// The object kinds behind the vision messages and tool graphics, and the accessor forms their C
// functions share.
#pragma once
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>
#include <Tl/Object.h>
#include <TlVision/PipeDataType.h>
#include <TlVision/TlVision.h>

namespace tlvision {

struct DataMsgObject : zObjectStruct {
  explicit DataMsgObject(TlPipe::PipeDataType t) noexcept : zObjectStruct(zKIND_DATAMSG), dataType(t) {}
  const TlPipe::PipeDataType dataType;
  TvStamp stamp{}; // time and encoder live in the stamp
  std::optional<zRect3d64f> box;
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
  Tl::Object points;    // zArray2 rows x cols: the surface's length x width
  Tl::Object intensity; // zArray2 of z8u, or empty
  zPoint3d64f offset{};
  zPoint3d64f scale{1.0, 1.0, 1.0};
  z32s pixelFormat = 0;
};

struct PointCloudObject final : DataMsgObject {
  PointCloudObject() noexcept : DataMsgObject(TlPipe::PipeDataType::PointCloud) {}
  zSize width = 0, length = 0;
  std::vector<zPoint3d32f> points;
  std::vector<z8u> intensity;
  bool hasIntensity = false;
};

struct MeshObject final : DataMsgObject {
  MeshObject() noexcept : DataMsgObject(TlPipe::PipeDataType::Mesh) {}
  std::vector<zPoint3d32f> vertices;
  std::vector<z32u> indices;
};

struct MeasurementObject final : DataMsgObject {
  MeasurementObject() noexcept : DataMsgObject(TlPipe::PipeDataType::Measurement) {}
  z64f value = z64F_NULL;
  bool valid = false;
  std::optional<zPoint3d64f> position;
};

struct StringObject final : DataMsgObject {
  StringObject() noexcept : DataMsgObject(TlPipe::PipeDataType::String) {}
  std::string text;
  std::optional<zPoint3d64f> position;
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

// The object of kind T, or null for a null handle or another kind. A final kind is its object's exact
// type, so one type comparison answers: every accessor runs this, many times per frame, and a
// dynamic_cast walks the class hierarchy.
template <class T> T* As(zObject obj) noexcept {
  if (!obj) return nullptr;
  if constexpr (std::is_final_v<T>) {
    return typeid(*obj) == typeid(T) ? static_cast<T*>(obj) : nullptr;
  } else {
    // Profiles are the messages read most often (every frame), through their base's fields too.
    if constexpr (std::is_base_of_v<T, ProfileObject>)
      if (typeid(*obj) == typeid(ProfileObject)) return static_cast<ProfileObject*>(obj);
    return dynamic_cast<T*>(obj);
  }
}

// zOK with `out` set, zFAIL for a null handle, zERROR_TYPE for another kind (for setters).
template <class T> zStatus Resolve(zObject obj, T*& out) noexcept {
  out = As<T>(obj);
  if (out) return zOK;
  return obj ? zERROR_TYPE : zFAIL;
}

// Runs `body`, answering zERROR_MEMORY when storage cannot be had (C callers must not see exceptions).
template <class F> zStatus Guarded(F&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return zERROR_MEMORY;
  } catch (const std::length_error&) {
    return zERROR_MEMORY;
  }
}

// A new object of kind T, set up by `prepare` (answering a status); `*out` receives it only when
// everything succeeded and is null otherwise.
template <class T, class Prepare> zStatus Make(zObject* out, Prepare&& prepare) noexcept {
  if (!out) return zERROR_PARAMETER;
  *out = nullptr;
  return Guarded([&] {
    auto obj = std::make_unique<T>();
    if (zStatus status = prepare(*obj); status != zOK) return status;
    *out = obj.release();
    return zOK;
  });
}

template <class T> zStatus Make(zObject* out) noexcept {
  return Make<T>(out, [](T&) { return zOK; });
}

// A field of a message of kind T; `fallback` for a null handle or another kind.
template <class T, class V> V Field(zObject msg, V T::*field, V fallback = V{}) noexcept {
  const T* m = As<T>(msg);
  return m ? m->*field : fallback;
}

template <class T, class V> zStatus SetField(zObject msg, V T::*field, const V& value) noexcept {
  T* m = nullptr;
  if (zStatus s = Resolve(msg, m); s != zOK) return s;
  m->*field = value;
  return zOK;
}

// Optional fields (a bounding box, a position): whether there is one, a copy of it (zFAIL when there
// is none), and setting or, with null, removing it.
template <class T, class V> zBool HasOptional(zObject msg, std::optional<V> T::*field) noexcept {
  const T* m = As<T>(msg);
  return m && (m->*field).has_value();
}

template <class T, class V> zStatus GetOptional(zObject msg, std::optional<V> T::*field, V* out) noexcept {
  T* m = nullptr;
  if (zStatus s = Resolve(msg, m); s != zOK) return s;
  if (!out) return zERROR_PARAMETER;
  if (!(m->*field)) return zFAIL;
  *out = *(m->*field);
  return zOK;
}

template <class T, class V> zStatus SetOptional(zObject msg, std::optional<V> T::*field, const V* value) noexcept {
  T* m = nullptr;
  if (zStatus s = Resolve(msg, m); s != zOK) return s;
  m->*field = value ? std::optional<V>(*value) : std::nullopt;
  return zOK;
}

} // namespace tlvision
