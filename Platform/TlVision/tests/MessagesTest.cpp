/*
 * Checks through GoogleTest that the TlVision message kinds (surface, raw and uniform profile,
 * point cloud, mesh, measurement and string) build with the expected shapes, data types and
 * starting values. Each test builds messages into Tl::Object holders through their Out() slots and
 * reads them back with the C accessors. Refusals are checked by status and by the handle left
 * behind, and shared surfaces by reference counts. The null and wrong-kind tests pin down what
 * every accessor answers, so a change to the accessors' guards shows up here.
 */
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <Tl/Object.h>
#include <TlVision/PipeDataType.h>
#include <TlVision/TlVision.h>
#include <zApi/zArray.h>
#include <zApi/zString.h>
#include <zApi/zType.h>

namespace {

// The stamp is a wire record: frame index, status word at byte 4, then time and encoder.
static_assert(offsetof(TvStamp, status) == 4);
static_assert(offsetof(TvStamp, time) == 8);
static_assert(offsetof(TvStamp, encoder) == 16);
static_assert(sizeof(TvStamp) == 24);
// Pins the gate mask to bits 0, 4 and 15 exactly.
static_assert(TV_STAMP_GATE_BITS == (1u << 0 | 1u << 4 | 1u << 15));

// Builds a 16-bit surface; EXPECT_EQ rather than ASSERT lets the calling test go on, reading
// through an empty handle if construction failed.
Tl::Object Surface(zSize width, zSize length, bool intensity) {
  Tl::Object msg;
  EXPECT_EQ(TvSurfaceMsg_Construct(msg.Out(), z16s_Type(), width, length, intensity, nullptr), zOK);
  return msg;
}

TEST(TlVision_Messages, SurfaceHasRowsByColumnsArrays) {
  Tl::Object msg = Surface(5, 3, true);
  EXPECT_TRUE(TvSurfaceMsg_Is(msg.Get()));
  EXPECT_EQ(TvSurfaceMsg_Width(msg.Get()), 5u);
  EXPECT_EQ(TvSurfaceMsg_Length(msg.Get()), 3u);
  EXPECT_EQ(TvSurfaceMsg_PointType(msg.Get()), z16s_Type());
  // Layer 0 holds the heights as rows by columns: width 5 and length 3 give 3 rows of 5 columns.
  zArray2 heights = TvSurfaceMsg_PointsArray(msg.Get(), 0);
  EXPECT_EQ(zArray2_Rows(heights), 3u);
  EXPECT_EQ(zArray2_Cols(heights), 5u);
  EXPECT_TRUE(TvSurfaceMsg_HasIntensity(msg.Get()));
  // Intensity is 8-bit unsigned even though the points are 16-bit signed.
  EXPECT_EQ(zArray2_ItemType(TvSurfaceMsg_IntensityArray(msg.Get(), 0)), z8u_Type());
  // Asking for layer 1 answers null rather than failing.
  EXPECT_EQ(TvSurfaceMsg_PointsArray(msg.Get(), 1), nullptr) << "only layer 0 exists";
  EXPECT_EQ(TvDataMsg_DataType(msg.Get()), static_cast<z32s>(TlPipe::PipeDataType::UniformSurface));

  // Offset and scale are plain value setters, read back field by field below.
  TvSurfaceMsg_SetOffset(msg.Get(), {1, 2, 3});
  TvSurfaceMsg_SetScale(msg.Get(), {0.1, 0.2, 0.001});
  EXPECT_EQ(TvSurfaceMsg_Offset(msg.Get()).y, 2);
  EXPECT_EQ(TvSurfaceMsg_Scale(msg.Get()).z, 0.001);
}

TEST(TlVision_Messages, SurfaceWithoutIntensityAnswersNoArray) {
  Tl::Object msg = Surface(2, 2, false);
  EXPECT_FALSE(TvSurfaceMsg_HasIntensity(msg.Get()));
  EXPECT_EQ(TvSurfaceMsg_IntensityArray(msg.Get(), 0), nullptr);
}

// A surface over arrays the sender made: the message holds those arrays, not copies, and keeps them
// alive after the sender lets go.
TEST(TlVision_Messages, SharedSurfaceHoldsTheSendersArrays) {
  // Declared outside the inner block so the message outlives the sender's own handles.
  Tl::Object msg;
  {
    Tl::Object heights, intensity;
    ASSERT_EQ(zArray2_Construct(heights.Out(), z16s_Type(), 3, 5, nullptr), zOK);
    ASSERT_EQ(zArray2_Construct(intensity.Out(), z8u_Type(), 3, 5, nullptr), zOK);
    *static_cast<z16s*>(zArray2_Item(heights.Get(), 2, 4)) = -7;
    ASSERT_EQ(TvSurfaceMsg_ConstructShared(msg.Out(), heights.Get(), intensity.Get()), zOK);
    EXPECT_EQ(TvSurfaceMsg_PointsArray(msg.Get(), 0), heights.Get());
    EXPECT_EQ(TvSurfaceMsg_IntensityArray(msg.Get(), 0), intensity.Get());
    // Two references: the test's handle and the one the message took.
    EXPECT_EQ(zObject_RefCount(heights.Get()), 2);
  }
  EXPECT_EQ(TvSurfaceMsg_Width(msg.Get()), 5u);
  EXPECT_EQ(TvSurfaceMsg_Length(msg.Get()), 3u);
  EXPECT_TRUE(TvSurfaceMsg_HasIntensity(msg.Get()));
  // After the block only the message's reference is left.
  EXPECT_EQ(zObject_RefCount(TvSurfaceMsg_PointsArray(msg.Get(), 0)), 1);
  // The -7 written at row 2, column 4 before construction is still there, so the array was held,
  // not copied.
  EXPECT_EQ(*static_cast<z16s*>(zArray2_Item(TvSurfaceMsg_PointsArray(msg.Get(), 0), 2, 4)), -7);

  Tl::Object without;
  // A shared surface may come with no intensity; the heights are taken from the first message.
  ASSERT_EQ(TvSurfaceMsg_ConstructShared(without.Out(), TvSurfaceMsg_PointsArray(msg.Get(), 0), nullptr), zOK);
  EXPECT_FALSE(TvSurfaceMsg_HasIntensity(without.Get()));
}

TEST(TlVision_Messages, SharedSurfaceRefusesWhatCannotBeHeld) {
  // sixteenBit and wide fail as intensities only, the first by item type and the second by shape
  // (2×4 against heights of 2×3).
  Tl::Object heights, sixteenBit, wide, handles, view, list;
  ASSERT_EQ(zArray2_Construct(heights.Out(), z16s_Type(), 2, 3, nullptr), zOK);
  ASSERT_EQ(zArray2_Construct(sixteenBit.Out(), z16s_Type(), 2, 3, nullptr), zOK);
  ASSERT_EQ(zArray2_Construct(wide.Out(), z8u_Type(), 2, 4, nullptr), zOK);
  ASSERT_EQ(zArray2_Construct(handles.Out(), zObject_ItemType(), 2, 3, nullptr), zOK);
  // A one-dimensional list, refused even though it holds the same six 16-bit items.
  ASSERT_EQ(zArrayList_Construct(list.Out(), z16s_Type(), 6, nullptr), zOK);
  std::vector<z16s> outside(6);
  ASSERT_EQ(zArray2_Construct(view.Out(), z16s_Type(), 0, 0, nullptr), zOK);
  // The array is built empty and then pointed at the vector's six items, making it the view case
  // below.
  ASSERT_EQ(zArray2_Attach(view.Get(), outside.data(), 2, 3), zOK);
  const struct {
    const char* what;
    zArray2 points, intensity;
  } cases[] = {
      {"no heights", nullptr, nullptr},
      {"heights of handles", handles.Get(), nullptr},
      {"heights that are a view of the sender's memory", view.Get(), nullptr},
      {"heights that are a list", list.Get(), nullptr},
      {"intensities not 8-bit", heights.Get(), sixteenBit.Get()},
      {"intensities of another shape", heights.Get(), wide.Get()},
  };
  for (const auto& c : cases) {
    // Seeded with a non-null value, so the null check after each refusal proves the constructor
    // clears the handle on failure.
    TvSurfaceMsg msg = reinterpret_cast<TvSurfaceMsg>(0x1);
    EXPECT_EQ(TvSurfaceMsg_ConstructShared(&msg, c.points, c.intensity), zERROR_PARAMETER) << c.what;
    EXPECT_EQ(msg, nullptr) << c.what;
  }
  // Still 1, so none of the refused constructions kept a reference to the heights they were given.
  EXPECT_EQ(zObject_RefCount(heights.Get()), 1);
}

TEST(TlVision_Messages, SurfaceConstructRefusals) {
  TvSurfaceMsg msg = reinterpret_cast<TvSurfaceMsg>(0x1);
  // Object-handle items are refused as point type, as are a null type and a null out-pointer
  // below.
  EXPECT_EQ(TvSurfaceMsg_Construct(&msg, zObject_ItemType(), 2, 2, 0, nullptr), zERROR_PARAMETER);
  EXPECT_EQ(msg, nullptr);
  EXPECT_EQ(TvSurfaceMsg_Construct(&msg, nullptr, 2, 2, 0, nullptr), zERROR_PARAMETER);
  EXPECT_EQ(TvSurfaceMsg_Construct(nullptr, z16s_Type(), 2, 2, 0, nullptr), zERROR_PARAMETER);
  // An absurd size fails as a status, with nothing leaked and no handle written.
  EXPECT_NE(TvSurfaceMsg_Construct(&msg, z16s_Type(), static_cast<zSize>(-1) / 2, 3, 1, nullptr), zOK);
  // The refused oversized surface also leaves the handle null.
  EXPECT_EQ(msg, nullptr);
}

TEST(TlVision_Messages, RawProfileStartsNull) {
  Tl::Object msg;
  // Three points with intensity; every point starts at z16S_NULL in both coordinates and every
  // intensity at 0.
  ASSERT_EQ(TvProfileMsg_Construct(msg.Out(), 3, 1, nullptr), zOK);
  EXPECT_TRUE(TvProfileMsg_Is(msg.Get()));
  EXPECT_FALSE(TvSurfaceMsg_Is(msg.Get()));
  ASSERT_EQ(TvProfileMsg_PointCount(msg.Get()), 3u);
  for (zSize i = 0; i < 3; ++i) {
    EXPECT_EQ(TvProfileMsg_Points(msg.Get())[i].x, z16S_NULL);
    EXPECT_EQ(TvProfileMsg_Points(msg.Get())[i].y, z16S_NULL);
    EXPECT_EQ(TvProfileMsg_Intensity(msg.Get())[i], 0);
  }
  EXPECT_TRUE(TvProfileMsg_HasIntensity(msg.Get()));
  EXPECT_EQ(TvDataMsg_DataType(msg.Get()), static_cast<z32s>(TlPipe::PipeDataType::RawProfile));

  Tl::Object none;
  // A zero count succeeds but answers null for both buffers.
  ASSERT_EQ(TvProfileMsg_Construct(none.Out(), 0, 0, nullptr), zOK);
  EXPECT_EQ(TvProfileMsg_Points(none.Get()), nullptr);
  EXPECT_EQ(TvProfileMsg_Intensity(none.Get()), nullptr);
  // An oversized profile count is reported as a memory failure, not as zERROR_PARAMETER as the
  // point cloud reports it.
  EXPECT_EQ(TvProfileMsg_Construct(none.Out(), static_cast<zSize>(-1) / 2, 0, nullptr), zERROR_MEMORY);
}

TEST(TlVision_Messages, DataFieldsAndBoundingBox) {
  Tl::Object msg;
  ASSERT_EQ(TvProfileMsg_Construct(msg.Out(), 1, 0, nullptr), zOK);
  // The stamp sets frame index 7, the gate bits, time 2048 and encoder -5.
  const TvStamp stamp{7, TV_STAMP_GATE_BITS, 0, 2048, -5};
  ASSERT_EQ(TvDataMsg_SetStamp(msg.Get(), &stamp), zOK);
  EXPECT_EQ(TvDataMsg_Time(msg.Get()), 2048u);
  EXPECT_EQ(TvDataMsg_Encoder(msg.Get()), -5);
  // SetTime changes only the time: the frame index read below is still 7.
  TvDataMsg_SetTime(msg.Get(), 4096);
  EXPECT_EQ(TvDataMsg_Stamp(msg.Get())->time, 4096u);
  EXPECT_EQ(TvDataMsg_Stamp(msg.Get())->frameIndex, 7u);

  zRect3d64f box{};
  EXPECT_FALSE(TvDataMsg_HasBoundingBox(msg.Get()));
  // Without a box the getter answers zFAIL.
  EXPECT_EQ(TvDataMsg_BoundingBox(msg.Get(), &box), zFAIL);
  const zRect3d64f set{6, 0, 0, 8, 1, 1};
  ASSERT_EQ(TvDataMsg_SetBoundingBox(msg.Get(), &set), zOK);
  ASSERT_EQ(TvDataMsg_BoundingBox(msg.Get(), &box), zOK);
  EXPECT_EQ(box.x, 6);
  EXPECT_EQ(box.width, 8);
  // Passing null clears the box again.
  ASSERT_EQ(TvDataMsg_SetBoundingBox(msg.Get(), nullptr), zOK);
  EXPECT_FALSE(TvDataMsg_HasBoundingBox(msg.Get()));
}

TEST(TlVision_Messages, MeasurementAndString) {
  Tl::Object m;
  // Value 2.5 with the validity flag set; the position stays unset until SetPosition.
  ASSERT_EQ(TvMeasurementMsg_Construct(m.Out(), 2.5, 1, nullptr), zOK);
  EXPECT_EQ(TvMeasurementMsg_Value(m.Get()), 2.5);
  EXPECT_TRUE(TvMeasurementMsg_IsValid(m.Get()));
  zPoint3d64f p{};
  EXPECT_EQ(TvMeasurementMsg_Position(m.Get(), &p), zFAIL);
  const zPoint3d64f at{1, 2, 3};
  TvMeasurementMsg_SetPosition(m.Get(), &at);
  ASSERT_EQ(TvMeasurementMsg_Position(m.Get(), &p), zOK);
  EXPECT_EQ(p.z, 3);

  Tl::Object s;
  ASSERT_EQ(TvStringMsg_Construct(s.Out(), "abcdef", 3, nullptr), zOK);
  EXPECT_STREQ(TvStringMsg_Text(s.Get()), "abc");
  // A length of (zSize)-1 measures the text up to its terminator: 6 for "abcdef".
  ASSERT_EQ(TvStringMsg_Construct(s.Out(), "abcdef", static_cast<zSize>(-1), nullptr), zOK);
  EXPECT_EQ(TvStringMsg_Length(s.Get()), 6u);
  const char withZero[] = {'a', '\0', 'b'};
  // With an explicit length the embedded zero is kept, so the length is 3, not 1.
  ASSERT_EQ(TvStringMsg_Construct(s.Out(), withZero, 3, nullptr), zOK);
  EXPECT_EQ(TvStringMsg_Length(s.Get()), 3u) << "a counted text keeps its bytes";
  // Null text with a non-zero length is refused.
  EXPECT_EQ(TvStringMsg_Construct(s.Out(), nullptr, 4, nullptr), zERROR_PARAMETER);
}

TEST(TlVision_Messages, UniformProfile) {
  Tl::Object msg;
  // Four points with intensity, both kept as one-dimensional arrays.
  ASSERT_EQ(TvUniformProfileMsg_Construct(msg.Out(), 4, 1, nullptr), zOK);
  EXPECT_EQ(TvUniformProfileMsg_Count(msg.Get()), 4u);
  EXPECT_EQ(zArray1_ItemType(TvUniformProfileMsg_PointsArray(msg.Get())), z16s_Type());
  EXPECT_EQ(zArray1_Count(TvUniformProfileMsg_IntensityArray(msg.Get())), 4u);
  EXPECT_EQ(TvDataMsg_DataType(msg.Get()), static_cast<z32s>(TlPipe::PipeDataType::Profile));
}

// Every accessor, given a null handle or a handle of another kind, answers 0/null or a failure status.
TEST(TlVision_Messages, AccessorsAreNullAndTypeSafe) {
  Tl::Object other;
  ASSERT_EQ(zString_Construct(other.Out(), "x", nullptr), zOK);
  Tl::Object measurement;
  ASSERT_EQ(TvMeasurementMsg_Construct(measurement.Out(), 1, 1, nullptr), zOK);
  // Runs every accessor once with a null handle and once with a string object.
  for (zObject h : {static_cast<zObject>(nullptr), other.Get()}) {
    SCOPED_TRACE(h ? "other kind" : "null");
    // Setters and the out-parameter getters answer zFAIL for null and zERROR_TYPE for a handle of
    // another kind.
    const zStatus setter = h ? zERROR_TYPE : zFAIL;
    zRect3d64f box{};
    zPoint3d64f p{};
    TvStamp stamp{};
    EXPECT_FALSE(TvDataMsg_Is(h));
    EXPECT_EQ(TvDataMsg_DataType(h), 0);
    EXPECT_EQ(TvDataMsg_Time(h), 0u);
    EXPECT_EQ(TvDataMsg_Encoder(h), 0);
    EXPECT_EQ(TvDataMsg_Stamp(h), nullptr);
    EXPECT_EQ(TvDataMsg_SetStamp(h, &stamp), setter);
    EXPECT_EQ(TvDataMsg_SetTime(h, 1), setter);
    EXPECT_FALSE(TvDataMsg_HasBoundingBox(h));
    EXPECT_EQ(TvDataMsg_BoundingBox(h, &box), setter);
    EXPECT_EQ(TvDataMsg_SetBoundingBox(h, &box), setter);
    EXPECT_FALSE(TvProfileMsg_Is(h));
    EXPECT_EQ(TvProfileMsg_PointCount(h), 0u);
    EXPECT_EQ(TvProfileMsg_Points(h), nullptr);
    EXPECT_EQ(TvProfileMsg_Intensity(h), nullptr);
    EXPECT_EQ(TvProfileMsg_SetScale(h, p), setter);
    EXPECT_EQ(TvSurfaceMsg_Width(h), 0u);
    EXPECT_EQ(TvSurfaceMsg_Length(h), 0u);
    EXPECT_EQ(TvSurfaceMsg_PointType(h), nullptr);
    EXPECT_EQ(TvSurfaceMsg_PointsArray(h, 0), nullptr);
    EXPECT_EQ(TvSurfaceMsg_IntensityArray(h, 0), nullptr);
    EXPECT_FALSE(TvSurfaceMsg_HasIntensity(h));
    EXPECT_EQ(TvSurfaceMsg_Offset(h).x, 0);
    EXPECT_EQ(TvSurfaceMsg_SetOffset(h, p), setter);
    EXPECT_EQ(TvUniformProfileMsg_PointsArray(h), nullptr);
    // A measurement value read from a bad handle is z64F_NULL, not 0.
    EXPECT_EQ(TvMeasurementMsg_Value(h), z64F_NULL);
    EXPECT_FALSE(TvMeasurementMsg_IsValid(h));
    EXPECT_EQ(TvMeasurementMsg_Position(h, &p), setter);
    // The text getter answers an empty string, never null.
    EXPECT_STREQ(TvStringMsg_Text(h), "");
    EXPECT_EQ(TvStringMsg_Length(h), 0u);
  }
  // A measurement is a data message but none of the other kinds.
  EXPECT_TRUE(TvDataMsg_Is(measurement.Get()));
  // Surface getters answer 0 and setters zERROR_TYPE on a measurement.
  EXPECT_EQ(TvSurfaceMsg_Width(measurement.Get()), 0u);
  EXPECT_EQ(TvSurfaceMsg_SetScale(measurement.Get(), {}), zERROR_TYPE);
  EXPECT_STREQ(TvStringMsg_Text(measurement.Get()), "");
}

// Every kind answers to its own test and no other, and its data-message fields (kept in the common
// base) are read and written through the base's accessors; an object of another library that claims
// the data-message kind is none of them.
TEST(TlVision_Messages, EachKindIsItselfAndADataMessage) {
  using KindTest = zBool (*)(zObject);
  // The order of these tests must match the construction order below: message m may pass only test
  // m.
  const KindTest kinds[] = {TvProfileMsg_Is,    TvUniformProfileMsg_Is, TvSurfaceMsg_Is, TvPointCloudMsg_Is,
                        TvMeshMsg_Is,       TvMeasurementMsg_Is,    TvStringMsg_Is};
  std::vector<Tl::Object> messages(std::size(kinds));
  ASSERT_EQ(TvProfileMsg_Construct(messages[0].Out(), 3, true, nullptr), zOK);
  ASSERT_EQ(TvUniformProfileMsg_Construct(messages[1].Out(), 3, false, nullptr), zOK);
  ASSERT_EQ(TvSurfaceMsg_Construct(messages[2].Out(), z16s_Type(), 2, 2, false, nullptr), zOK);
  ASSERT_EQ(TvPointCloudMsg_Construct(messages[3].Out(), 2, 2, false, nullptr), zOK);
  ASSERT_EQ(TvMeshMsg_Construct(messages[4].Out(), 3, 1, nullptr), zOK);
  ASSERT_EQ(TvMeasurementMsg_Construct(messages[5].Out(), 1.0, true, nullptr), zOK);
  ASSERT_EQ(TvStringMsg_Construct(messages[6].Out(), "x", 1, nullptr), zOK);
  for (size_t m = 0; m < messages.size(); ++m) {
    SCOPED_TRACE(m);
    const zObject msg = messages[m].Get();
    // For each message only the kind test with the same index may answer true.
    for (size_t k = 0; k < std::size(kinds); ++k) EXPECT_EQ(kinds[k](msg) != 0, k == m) << "test " << k;
    EXPECT_TRUE(TvDataMsg_Is(msg));
    // Times 40, 41, … differ per message so a shared or misplaced stamp would be caught.
    EXPECT_EQ(TvDataMsg_SetTime(msg, 40 + m), zOK);
    EXPECT_EQ(TvDataMsg_Time(msg), 40 + m);
    // The stamp is read through the base for every kind, including measurement and string.
    ASSERT_NE(TvDataMsg_Stamp(msg), nullptr);
    EXPECT_EQ(TvDataMsg_Stamp(msg)->time, 40 + m);
  }
  EXPECT_EQ(TvProfileMsg_PointCount(messages[0].Get()), 3u);
  // A uniform profile answers 0 to the raw-profile count because that accessor rejects it.
  EXPECT_EQ(TvProfileMsg_PointCount(messages[1].Get()), 0u); // a uniform profile is no raw profile

  // A bare object tagged with the data-message kind but not built by a TvSomething constructor.
  struct Foreign final : zObjectStruct {
    Foreign() : zObjectStruct(zKIND_DATAMSG) {}
  };
  Foreign foreign;
  // The kind tag alone does not pass TvDataMsg_Is, and the stamp getter answers null for it.
  EXPECT_FALSE(TvDataMsg_Is(&foreign));
  EXPECT_EQ(TvDataMsg_Stamp(&foreign), nullptr);
  for (const KindTest kind : kinds) EXPECT_FALSE(kind(&foreign));
}

} // namespace

TEST(TlVision_Messages, PointCloudsStartNullAndMeshesZero) {
  Tl::Object cloud;
  // A 3×2 cloud with intensity holds 6 points, all null points, and 6 zero intensities.
  ASSERT_EQ(TvPointCloudMsg_Construct(cloud.Out(), 3, 2, 1, nullptr), zOK);
  EXPECT_EQ(TvDataMsg_DataType(cloud.Get()), static_cast<z32s>(TlPipe::PipeDataType::PointCloud));
  EXPECT_EQ(TvPointCloudMsg_Width(cloud.Get()), 3u);
  EXPECT_EQ(TvPointCloudMsg_Length(cloud.Get()), 2u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_TRUE(TvPointCloud_IsNullPoint(&TvPointCloudMsg_Points(cloud.Get())[i]));
    EXPECT_EQ(TvPointCloudMsg_Intensity(cloud.Get())[i], 0);
  }
  const zPoint3d32f seen{0, 0, 0};
  // The origin is a real point, so the null point is something other than all zeros.
  EXPECT_FALSE(TvPointCloud_IsNullPoint(&seen));
  // A size whose point count does not fit is refused, and nothing is handed out.
  zObject huge = nullptr;
  // A width of the largest zSize makes the point count overflow; the constructor refuses it and
  // leaves the handle null.
  EXPECT_EQ(TvPointCloudMsg_Construct(&huge, static_cast<zSize>(-1), 2, 0, nullptr), zERROR_PARAMETER);
  EXPECT_EQ(huge, nullptr);

  Tl::Object mesh;
  ASSERT_EQ(TvMeshMsg_Construct(mesh.Out(), 4, 2, nullptr), zOK);
  EXPECT_EQ(TvDataMsg_DataType(mesh.Get()), static_cast<z32s>(TlPipe::PipeDataType::Mesh));
  EXPECT_EQ(TvMeshMsg_VertexCount(mesh.Get()), 4u);
  EXPECT_EQ(TvMeshMsg_TriangleCount(mesh.Get()), 2u);
  // Two triangles give 6 indices; the last, index 5, starts at 0.
  EXPECT_EQ(TvMeshMsg_Indices(mesh.Get())[5], 0u);
  // Each kind answers nothing for the other and for a null handle.
  EXPECT_FALSE(TvMeshMsg_Is(cloud.Get()));
  // Mesh and cloud accessors answer null for each other's messages.
  EXPECT_EQ(TvMeshMsg_Vertices(cloud.Get()), nullptr);
  EXPECT_EQ(TvPointCloudMsg_Points(mesh.Get()), nullptr);
  EXPECT_EQ(TvPointCloudMsg_Width(nullptr), 0u);
  EXPECT_EQ(TvMeshMsg_TriangleCount(nullptr), 0u);
  Tl::Object empty;
  // A mesh with no vertices or triangles is accepted, with null buffers.
  ASSERT_EQ(TvMeshMsg_Construct(empty.Out(), 0, 0, nullptr), zOK);
  EXPECT_EQ(TvMeshMsg_Vertices(empty.Get()), nullptr);
}
