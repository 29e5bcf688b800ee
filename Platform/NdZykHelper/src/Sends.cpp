// The send calls: arrays are copied into arrays owned by a new message, so the host never points into
// a tool's buffers, unless the tool hands a surface's own arrays over; graphics are shared by reference
// count.
#include <cstring>

#include <Tl/Exception.h>
#include <NdZykHelper/NdCommonTool.h>
#include <zApi/zType.h>

namespace Nd::Tools {

namespace {

// Copies rows*cols*item-size raw bytes. The caller must build to with the same shape and item type
// as from. An empty source copies nothing.
void CopyArray2(zArray2 to, zArray2 from) {
  const zSize bytes = zArray2_Rows(from) * zArray2_Cols(from) * zArray2_ItemType(from)->size;
  if (bytes > 0) std::memcpy(zArray2_Data(to), zArray2_Data(from), bytes);
}

// Same as CopyArray2 for one-dimensional arrays: count*item-size bytes, nothing when empty.
void CopyArray1(zArray1 to, zArray1 from) {
  const zSize bytes = zArray1_Count(from) * zArray1_ItemType(from)->size;
  if (bytes > 0) std::memcpy(zArray1_Data(to), zArray1_Data(from), bytes);
}

// Only rows and columns are compared, not item types.
bool SameShape(zArray2 a, zArray2 b) { return zArray2_Rows(a) == zArray2_Rows(b) && zArray2_Cols(a) == zArray2_Cols(b); }

// A handle that is not null must be an array of the given kind.
void CheckArray(zObject arr, zObjectKind kind, const char* origin, const char* what) {
  // A null handle passes this check. Callers treat null as an absent array.
  if (arr && zObject_Kind(arr) != kind) TL_THROW_TEXT(zERROR_TYPE, origin, std::string(what) + " is not an array");
}

// A point cloud message of the surface: rows x columns of points in mm, null points kept in place.
// Points (zPoint3d32f) are placed by the offset and scale of each axis; 16-bit counts become the
// points of the height map (x = offset x + column * scale x, likewise in y, z from the count).
Tl::Object PointCloudMessage(zArray2 heights, zArray2 intensities, const zPoint3d64f& offset,
                             const zPoint3d64f& scale, zAlloc alloc, const char* origin) {
  // Null heights count as points and give a cloud with zero rows and columns. Any type other than
  // 32-bit points or 16-bit heights throws.
  const zType type = heights ? zArray2_ItemType(heights) : zPoint3d32f_Type();
  if (type != zPoint3d32f_Type() && type != z16s_Type())
    TL_THROW_TEXT(zERROR_TYPE, origin, "a point cloud is made of points or 16-bit heights");
  const zSize rows = heights ? zArray2_Rows(heights) : 0, cols = heights ? zArray2_Cols(heights) : 0;
  Tl::Object msg;
  // The constructor takes columns before rows. The intensity plane is created only when
  // intensities were given.
  TL_CHECK(TvPointCloudMsg_Construct(msg.Out(), cols, rows, intensities != nullptr, alloc), origin);
  const zSize count = rows * cols;
  // With no points there is nothing to copy, so the empty message is returned as built.
  if (count == 0) return msg;
  zPoint3d32f* out = TvPointCloudMsg_Points(msg.Get());
  // Only an exact zero offset with unit scale allows a block copy. Example: offset (10,0,0), scale
  // (0.5,1,1) and point (4,2,1) give (12,2,1) through the loop.
  const bool asTheyAre = offset.x == 0 && offset.y == 0 && offset.z == 0 && scale.x == 1 && scale.y == 1 && scale.z == 1;
  if (type == zPoint3d32f_Type()) {
    const auto* in = static_cast<const zPoint3d32f*>(zArray2_Data(heights));
    if (asTheyAre) {
      std::memcpy(out, in, count * sizeof(zPoint3d32f));
    } else {
      for (zSize i = 0; i < count; ++i)
        out[i] = {static_cast<float>(offset.x + in[i].x * scale.x), static_cast<float>(offset.y + in[i].y * scale.y),
                  static_cast<float>(offset.z + in[i].z * scale.z)};
    }
  } else {
    // Example: offset (0,0,100), scale (0.1,0.2,0.01) and height 250 at row 3, column 5 give the
    // point (0.5, 0.6, 102.5).
    const auto* in = static_cast<const z16s*>(zArray2_Data(heights));
    for (zSize r = 0; r < rows; ++r)
      for (zSize c = 0; c < cols; ++c) {
        const z16s h = in[r * cols + c];
        if (h == z16S_NULL) continue; // stays a null point
        out[r * cols + c] = {static_cast<float>(offset.x + static_cast<double>(c) * scale.x),
                             static_cast<float>(offset.y + static_cast<double>(r) * scale.y),
                             static_cast<float>(offset.z + h * scale.z)};
      }
  }
  // Copies count bytes, one per point. SendSurface has already checked that intensities are 8-bit
  // and shaped like heights.
  if (intensities) std::memcpy(TvPointCloudMsg_Intensity(msg.Get()), zArray2_Data(intensities), count);
  return msg;
}

} // namespace

// Looks up the output, which throws if it is unknown, and checks the arrays. Then it either
// converts the surface to a point cloud or sends it as a surface message, copied or shared.
void CommonTool::SendSurface(const std::string& name, const TvStamp* stamp, zArray2 heights, zArray2 intensities,
                             const zPoint3d64f& offset, const zPoint3d64f& scale, bool flag,
                             const zRect3d64f* region, int pixelFormat, SurfaceArrays arrays) {
  static constexpr const char* origin = "Nd::Tools::CommonTool::SendSurface";
  ToolOutputInfo& output = OutputByName(name, origin);
  CheckArray(heights, zKIND_ARRAY2, origin, "heights");
  CheckArray(intensities, zKIND_ARRAY2, origin, "intensities");
  // Null heights are treated as 16-bit, so an empty surface still has a valid item type.
  const zType type = heights ? zArray2_ItemType(heights) : z16s_Type();
  // Arrays of object handles are rejected, since CopyArray2 copies raw bytes.
  if (type->isObject) TL_THROW_TEXT(zERROR_TYPE, origin, "heights of object handles");
  if (intensities) {
    if (zArray2_ItemType(intensities) != z8u_Type()) TL_THROW_TEXT(zERROR_TYPE, origin, "intensities not 8-bit");
    // Intensities are allowed only together with heights of the same rows and columns.
    if (!heights || !SameShape(heights, intensities))
      TL_THROW_TEXT(zERROR_PARAMETER, origin, "intensities and heights differ in shape");
  }
  if (output.DataFormat() == TlPipe::PipeDataType::PointCloud) {
    // A point cloud output carries point cloud messages, whatever form the tool holds the surface in.
    Tl::Object cloud = PointCloudMessage(heights, intensities, offset, scale, allocator, origin);
    if (stamp) TL_CHECK(TvDataMsg_SetStamp(cloud.Get(), stamp), origin);
    TL_CHECK(TvDataMsg_SetBoundingBox(cloud.Get(), region), origin);
    // flag becomes send mode 1 when true and 0 when false.
    Send(output, std::move(cloud), flag ? 1 : 0);
    return;
  }
  Tl::Object msg;
  // A view lives only as long as the tool's buffer behind it, so it is copied whatever was asked.
  const bool share = arrays == SurfaceArrays::Shared && heights && !zArray2_IsView(heights) &&
                     !(intensities && zArray2_IsView(intensities));
  // The message is built on the tool's own arrays instead of copies, as the file's note on handing
  // arrays over describes.
  if (share) {
    TL_CHECK(TvSurfaceMsg_ConstructShared(msg.Out(), heights, intensities), origin);
  } else {
    // A new surface of the same item type, with width as columns and length as rows, is filled by
    // a byte copy.
    TL_CHECK(TvSurfaceMsg_Construct(msg.Out(), type, heights ? zArray2_Cols(heights) : 0,
                                    heights ? zArray2_Rows(heights) : 0, intensities != nullptr, allocator),
             origin);
    if (heights) CopyArray2(TvSurfaceMsg_PointsArray(msg.Get(), 0), heights);
    if (intensities) CopyArray2(TvSurfaceMsg_IntensityArray(msg.Get(), 0), intensities);
  }
  TL_CHECK(TvSurfaceMsg_SetOffset(msg.Get(), offset), origin);
  TL_CHECK(TvSurfaceMsg_SetScale(msg.Get(), scale), origin);
  TL_CHECK(TvSurfaceMsg_SetPixelFormat(msg.Get(), pixelFormat), origin);
  if (stamp) TL_CHECK(TvDataMsg_SetStamp(msg.Get(), stamp), origin);
  TL_CHECK(TvDataMsg_SetBoundingBox(msg.Get(), region), origin);
  Send(output, std::move(msg), flag ? 1 : 0);
}

// Same as the overload above, with no stamp set on the message.
void CommonTool::SendSurface(const std::string& name, zArray2 heights, zArray2 intensities, const zPoint3d64f& offset,
                             const zPoint3d64f& scale, bool flag, const zRect3d64f* region, int pixelFormat,
                             SurfaceArrays arrays) {
  SendSurface(name, nullptr, heights, intensities, offset, scale, flag, region, pixelFormat, arrays);
}

// Sends a uniform profile message holding copies of the points and intensities. Points must be
// 16-bit, intensities 8-bit and of the same length, and transform must be null.
void CommonTool::SendProfile(const std::string& name, zArray1 points, zArray1 intensities, const zPoint3d64f& offset,
                             const zPoint3d64f& scale, bool flag, const double* transform, const zRect3d64f* region) {
  static constexpr const char* origin = "Nd::Tools::CommonTool::SendProfile";
  ToolOutputInfo& output = OutputByName(name, origin);
  if (transform) TL_THROW_TEXT(zERROR_UNSUPPORTED, origin, "profile transforms are not supported");
  CheckArray(points, zKIND_ARRAY1, origin, "points");
  CheckArray(intensities, zKIND_ARRAY1, origin, "intensities");
  if (points && zArray1_ItemType(points) != z16s_Type()) TL_THROW_TEXT(zERROR_TYPE, origin, "points not 16-bit");
  if (intensities) {
    if (zArray1_ItemType(intensities) != z8u_Type()) TL_THROW_TEXT(zERROR_TYPE, origin, "intensities not 8-bit");
    if (!points || zArray1_Count(points) != zArray1_Count(intensities))
      TL_THROW_TEXT(zERROR_PARAMETER, origin, "intensities and points differ in length");
  }
  Tl::Object msg;
  // Null points give a profile of zero length.
  TL_CHECK(TvUniformProfileMsg_Construct(msg.Out(), points ? zArray1_Count(points) : 0, intensities != nullptr,
                                         allocator),
           origin);
  if (points) CopyArray1(TvUniformProfileMsg_PointsArray(msg.Get()), points);
  if (intensities) CopyArray1(TvUniformProfileMsg_IntensityArray(msg.Get()), intensities);
  TL_CHECK(TvUniformProfileMsg_SetOffset(msg.Get(), offset), origin);
  TL_CHECK(TvUniformProfileMsg_SetScale(msg.Get(), scale), origin);
  TL_CHECK(TvDataMsg_SetBoundingBox(msg.Get(), region), origin);
  Send(output, std::move(msg), flag ? 1 : 0);
}

void CommonTool::SendMeasurementMsg(const std::string& name, double value, const zPoint3d64f* position, bool flag,
                                    const TvStamp* stamp) {
  static constexpr const char* origin = "Nd::Tools::CommonTool::SendMeasurement";
  ToolOutputInfo& output = OutputByName(name, origin);
  Tl::Object msg;
  // A value equal to z64F_NULL is sent flagged as invalid. Any other value is sent as valid.
  TL_CHECK(TvMeasurementMsg_Construct(msg.Out(), value, value != z64F_NULL, allocator), origin);
  if (position) TL_CHECK(TvMeasurementMsg_SetPosition(msg.Get(), position), origin);
  if (stamp) TL_CHECK(TvDataMsg_SetStamp(msg.Get(), stamp), origin);
  Send(output, std::move(msg), flag ? 1 : 0);
}

void CommonTool::SendMeasurement(const std::string& name, double value, bool flag, const TvStamp* stamp) {
  SendMeasurementMsg(name, value, nullptr, flag, stamp);
}

void CommonTool::SendMeasurementInPosition(const std::string& name, double value, const zPoint3d64f& position,
                                           bool flag, const TvStamp* stamp) {
  SendMeasurementMsg(name, value, &position, flag, stamp);
}

// The string is sent without a position: all three coordinates are z64F_NULL.
void CommonTool::SendString(const std::string& name, const char* text, size_t length) {
  ToolOutputInfo& output = OutputByName(name, "Nd::Tools::CommonTool::SendString");
  SendString(output, text, length, zPoint3d64f{z64F_NULL, z64F_NULL, z64F_NULL});
}

// A null graphic sends a new empty graphic. Otherwise the caller's graphic is shared by reference,
// and the caller keeps its own reference. The last parameter is not used.
void CommonTool::RenderGraphics(const std::string& name, TpGraphic graphic, int renderMode, bool) {
  static constexpr const char* origin = "Nd::Tools::CommonTool::RenderGraphics";
  ToolOutputInfo& output = OutputByName(name, origin);
  if (graphic == nullptr) {
    // No graphic: the output's null value, an empty graphic.
    Tl::Object empty;
    TL_CHECK(TpGraphic_Construct(empty.Out(), allocator), origin);
    Send(output, std::move(empty), renderMode);
    return;
  }
  // Anything that is not a graphic throws before being sent.
  if (!TpGraphic_Is(graphic)) TL_THROW_TEXT(zERROR_TYPE, origin, "not a graphic");
  Send(output, Tl::Object::Share(graphic), renderMode);
}

// Sends a null message on every enabled output. Measurement outputs get an invalid measurement and
// rendering outputs an empty graphic. Other outputs get an empty message of their data format, and
// formats with no case here get nothing.
void CommonTool::SendAllNullOutputs() {
  static constexpr const char* origin = "Nd::Tools::CommonTool::SendAllNullOutputs";
  using TlPipe::PipeDataType;
  using TlPipe::Tools::OutputKind;
  for (size_t i = 0; i < OutputCount(); ++i) {
    ToolOutputInfo& output = OutputAt(i);
    if (!output.IsEnabled()) continue;
    Tl::Object msg;
    if (output.Kind() == OutputKind::Measurement) {
      TL_CHECK(TvMeasurementMsg_Construct(msg.Out(), z64F_NULL, 0, allocator), origin);
    } else if (output.Kind() == OutputKind::Rendering) {
      TL_CHECK(TpGraphic_Construct(msg.Out(), allocator), origin);
    } else {
      switch (output.DataFormat()) {
      case PipeDataType::UniformSurface:
        TL_CHECK(TvSurfaceMsg_Construct(msg.Out(), z16s_Type(), 0, 0, 0, allocator), origin);
        break;
      case PipeDataType::Profile:
        TL_CHECK(TvUniformProfileMsg_Construct(msg.Out(), 0, 0, allocator), origin);
        break;
      case PipeDataType::RawProfile:
        TL_CHECK(TvProfileMsg_Construct(msg.Out(), 0, 0, allocator), origin);
        break;
      case PipeDataType::PointCloud:
        TL_CHECK(TvPointCloudMsg_Construct(msg.Out(), 0, 0, 0, allocator), origin);
        break;
      case PipeDataType::Mesh:
        TL_CHECK(TvMeshMsg_Construct(msg.Out(), 0, 0, allocator), origin);
        break;
      case PipeDataType::String:
        TL_CHECK(TvStringMsg_Construct(msg.Out(), "", 0, allocator), origin);
        break;
      case PipeDataType::Measurement:
        TL_CHECK(TvMeasurementMsg_Construct(msg.Out(), z64F_NULL, 0, allocator), origin);
        break;
      default:
        continue; // no message kind of its own here (images)
      }
    }
    // Every null message goes out with send mode 0.
    Send(output, std::move(msg), 0);
  }
}

} // namespace Nd::Tools
