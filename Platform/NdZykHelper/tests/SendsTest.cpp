/*
 * Checks the CommonTool send helpers against a RecordingHost, whose Last(id) returns the newest
 * message sent on an output. SetUp declares one output of each kind: surface, profile,
 * measurement, rendering and string. The tests pin down when SendSurface copies arrays and when it
 * shares the tool's own arrays, and how it builds point cloud messages from points or height maps.
 * They also show the inputs it refuses before anything is sent, that profiles are copied, that
 * graphics go out by reference, and that SendAllNullOutputs sends an empty message on each enabled
 * output.
 */
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>
#include <pipe/RecordingHost.h>
#include <tl/TlTestSupport.h>
#include <Tl/Object.h>
#include <TlVision/TlVision.h>
#include <zApi/zArray.h>
#include <zApi/zType.h>

#include "NdProbeTool.h"

namespace {

using TlPipe::PipeDataType;

class NdZykHelper_Sends : public ::testing::Test {
protected:
  void SetUp() override {
    tool.Init(host);
    tool.AddOutput("Surface").SetDataFormat(PipeDataType::UniformSurface);
    tool.AddOutput("Profile").SetDataFormat(PipeDataType::Profile);
    tool.AddMeasurementOutput("Count");
    tool.AddRenderingOutput("Render");
    tool.AddOutput("Text").SetDataFormat(PipeDataType::String);
  }

  // A view over the tool's own buffer, as the tools send their algorithm arrays.
  Tl::Object View2(std::vector<z16s>& buffer, zSize rows, zSize cols) {
    // An empty array attached to the vector's storage, so it is a view: the vector must outlive
    // it, and writes to the vector show through it.
    Tl::Object view;
    EXPECT_EQ(zArray2_Construct(view.Out(), z16s_Type(), 0, 0, nullptr), zOK);
    EXPECT_EQ(zArray2_Attach(view.Get(), buffer.data(), rows, cols), zOK);
    return view;
  }

  // Sends `heights` and `intensities` with the placement, stamp and box that ExpectPlacement checks.
  void SendPlaced(zArray2 heights, zArray2 intensities, Nd::Tools::SurfaceArrays arrays) {
    // The last stamp field, 77, comes back as the encoder, and the region's last field, 6, as the
    // box height; ExpectPlacement reads both, along with x of the offset (-1) and y of the scale
    // (0.05).
    const TvStamp stamp{3, 0x8000, 0, 1024, 77};
    const zRect3d64f region{1, 2, 3, 4, 5, 6};
    tool.SendSurface("Surface", &stamp, heights, intensities, {-1, -2, 0.5}, {0.02, 0.05, 0.001}, false, &region, 1,
                     arrays);
  }
  static void ExpectPlacement(zObject sent) {
    EXPECT_EQ(TvSurfaceMsg_Offset(sent).x, -1);
    EXPECT_EQ(TvSurfaceMsg_Scale(sent).y, 0.05);
    EXPECT_EQ(TvSurfaceMsg_PixelFormat(sent), 1);
    EXPECT_EQ(TvDataMsg_Stamp(sent)->encoder, 77);
    zRect3d64f box{};
    ASSERT_EQ(TvDataMsg_BoundingBox(sent, &box), zOK);
    EXPECT_EQ(box.height, 6);
  }

  Pipe::Testing::RecordingHost host;
  NdTest::ProbeTool tool;
};

TEST_F(NdZykHelper_Sends, SurfaceIsCopiedOutOfTheToolsBuffer) {
  // Six values in row-major order for a 2 by 3 view; the null height z16S_NULL must survive the
  // copy unchanged.
  std::vector<z16s> buffer = {1, 2, 3, z16S_NULL, 5, 6};
  Tl::Object view = View2(buffer, 2, 3);
  SendPlaced(view.Get(), nullptr, Nd::Tools::SurfaceArrays::Copied);
  // Overwriting the buffer after the send shows that the message holds its own copy.
  std::fill(buffer.begin(), buffer.end(), z16s{0}); // the tool reuses its buffer at once

  zObject sent = host.Last("Surface");
  ASSERT_TRUE(TvSurfaceMsg_Is(sent));
  // Width is the column count 3 and length the row count 2.
  EXPECT_EQ(TvSurfaceMsg_Width(sent), 3u);
  EXPECT_EQ(TvSurfaceMsg_Length(sent), 2u);
  const auto* h = static_cast<const z16s*>(zArray2_Data(TvSurfaceMsg_PointsArray(sent, 0)));
  EXPECT_EQ(std::vector<z16s>(h, h + 6), (std::vector<z16s>{1, 2, 3, z16S_NULL, 5, 6}));
  EXPECT_FALSE(TvSurfaceMsg_HasIntensity(sent));
  ExpectPlacement(sent);
}

TEST_F(NdZykHelper_Sends, SurfaceVariants) {
  // Without arrays: an empty surface, no box.
  tool.SendSurface("Surface", nullptr, nullptr, {0, 0, 0}, {1, 1, 1}, false, nullptr, 1);
  EXPECT_EQ(TvSurfaceMsg_Width(host.Last("Surface")), 0u);
  EXPECT_FALSE(TvDataMsg_HasBoundingBox(host.Last("Surface")));

  // With intensities of the same shape, copied too.
  Tl::Object heights, intensities;
  ASSERT_EQ(zArray2_Construct(heights.Out(), z16s_Type(), 2, 2, nullptr), zOK);
  ASSERT_EQ(zArray2_Construct(intensities.Out(), z8u_Type(), 2, 2, nullptr), zOK);
  *static_cast<z8u*>(zArray2_Item(intensities.Get(), 1, 1)) = 200;
  tool.SendSurface("Surface", heights.Get(), intensities.Get(), {0, 0, 0}, {1, 1, 1}, false, nullptr, 1);
  zArray2 sentIntensity = TvSurfaceMsg_IntensityArray(host.Last("Surface"), 0);
  // The message's intensity array is a different object holding the same values, so the pixel set
  // to 200 reads back as 200.
  ASSERT_NE(sentIntensity, intensities.Get());
  EXPECT_EQ(*static_cast<z8u*>(zArray2_Item(sentIntensity, 1, 1)), 200);
}

// Handed over, the tool's own arrays go out without a copy; a view of the tool's buffer is copied all
// the same, as the buffer is written again.
TEST_F(NdZykHelper_Sends, SharedSurfacesHoldTheToolsArraysAndViewsAreStillCopied) {
  using Arrays = Nd::Tools::SurfaceArrays;
  Tl::Object heights, intensities;
  ASSERT_EQ(zArray2_Construct(heights.Out(), z16s_Type(), 2, 3, nullptr), zOK);
  ASSERT_EQ(zArray2_Construct(intensities.Out(), z8u_Type(), 2, 3, nullptr), zOK);
  *static_cast<z16s*>(zArray2_Item(heights.Get(), 1, 2)) = 42;
  // Under SurfaceArrays::Shared, owned arrays go into the message as the very same objects.
  SendPlaced(heights.Get(), intensities.Get(), Arrays::Shared);
  zObject sent = host.Last("Surface");
  EXPECT_EQ(TvSurfaceMsg_PointsArray(sent, 0), heights.Get());
  EXPECT_EQ(TvSurfaceMsg_IntensityArray(sent, 0), intensities.Get());
  ExpectPlacement(sent);
  // The tool letting go leaves the surface to the host.
  heights = Tl::Object();
  EXPECT_EQ(*static_cast<z16s*>(zArray2_Item(TvSurfaceMsg_PointsArray(sent, 0), 1, 2)), 42);

  std::vector<z16s> buffer = {1, 2, 3, 4};
  Tl::Object view = View2(buffer, 2, 2);
  Tl::Object owned;
  ASSERT_EQ(zArray2_Construct(owned.Out(), z16s_Type(), 2, 2, nullptr), zOK);
  Tl::Object intensityView;
  std::vector<z8u> grey = {9, 9, 9, 9};
  ASSERT_EQ(zArray2_Construct(intensityView.Out(), z8u_Type(), 0, 0, nullptr), zOK);
  ASSERT_EQ(zArray2_Attach(intensityView.Get(), grey.data(), 2, 2), zOK);
  const struct {
    const char* what;
    zArray2 heights, intensities;
  } views[] = {{"heights a view", view.Get(), nullptr}, {"intensities a view", owned.Get(), intensityView.Get()}};
  for (const auto& c : views) {
    tool.SendSurface("Surface", c.heights, c.intensities, {0, 0, 0}, {1, 1, 1}, false, nullptr, 1, Arrays::Shared);
    zObject copy = host.Last("Surface");
    EXPECT_NE(TvSurfaceMsg_PointsArray(copy, 0), c.heights) << c.what;
    EXPECT_FALSE(zArray2_IsView(TvSurfaceMsg_PointsArray(copy, 0))) << c.what;
    if (c.intensities) {
      EXPECT_NE(TvSurfaceMsg_IntensityArray(copy, 0), c.intensities) << c.what;
    }
  }
  // The buffers are cleared after both sends, yet the first case's heights and the second case's
  // intensity still show the old values.
  std::fill(buffer.begin(), buffer.end(), z16s{0});
  std::fill(grey.begin(), grey.end(), z8u{0});
  const auto* h = static_cast<const z16s*>(zArray2_Data(TvSurfaceMsg_PointsArray(host.outputs.at(1).message.Get(), 0)));
  EXPECT_EQ(std::vector<z16s>(h, h + 4), (std::vector<z16s>{1, 2, 3, 4}));
  EXPECT_EQ(*static_cast<z8u*>(zArray2_Item(TvSurfaceMsg_IntensityArray(host.Last("Surface"), 0), 1, 1)), 9);

  // Without heights nothing is shared: an empty surface as before.
  tool.SendSurface("Surface", nullptr, nullptr, {0, 0, 0}, {1, 1, 1}, false, nullptr, 1, Arrays::Shared);
  EXPECT_EQ(TvSurfaceMsg_Width(host.Last("Surface")), 0u);
}

TEST_F(NdZykHelper_Sends, SurfaceRefusals) {
  Tl::Object heights, wide, wrongType;
  ASSERT_EQ(zArray2_Construct(heights.Out(), z16s_Type(), 2, 2, nullptr), zOK);
  ASSERT_EQ(zArray2_Construct(wide.Out(), z8u_Type(), 2, 3, nullptr), zOK);
  ASSERT_EQ(zArray2_Construct(wrongType.Out(), z16s_Type(), 2, 2, nullptr), zOK);
  const zPoint3d64f o{0, 0, 0}, s{1, 1, 1};
  // An unknown output id throws zERROR_NOT_FOUND.
  EXPECT_TL_THROW(tool.SendSurface("Missing", heights.Get(), nullptr, o, s, false, nullptr, 1), zERROR_NOT_FOUND,
                  "no output 'Missing'");
  // Intensities that are 2 by 3 against 2 by 2 heights fail on shape, 16-bit intensities fail on
  // type (they must be 8-bit), and intensities without heights also fail on shape.
  EXPECT_TL_THROW(tool.SendSurface("Surface", heights.Get(), wide.Get(), o, s, false, nullptr, 1), zERROR_PARAMETER,
                  "shape");
  EXPECT_TL_THROW(tool.SendSurface("Surface", heights.Get(), wrongType.Get(), o, s, false, nullptr, 1), zERROR_TYPE,
                  "8-bit");
  EXPECT_TL_THROW(tool.SendSurface("Surface", nullptr, wide.Get(), o, s, false, nullptr, 1), zERROR_PARAMETER, "shape");
  Tl::Object list;
  ASSERT_EQ(zArrayList_Construct(list.Out(), z16s_Type(), 1, nullptr), zOK);
  // An array list is not a 2-D array and is refused by type.
  EXPECT_TL_THROW(tool.SendSurface("Surface", list.Get(), nullptr, o, s, false, nullptr, 1), zERROR_TYPE, "array");
  // No refused call reached the host.
  EXPECT_EQ(host.outputs.size(), 0u);
}

// A point cloud output carries point cloud messages: the tool's points as they are (offset 0, scale 1)
// or placed by offset and scale, a height map as its points; null stays null in place.
TEST_F(NdZykHelper_Sends, SurfaceOnAPointCloudOutputIsAPointCloud) {
  // The same SendSurface call that gives a surface message on the surface output gives a point
  // cloud message on this point cloud output.
  tool.AddOutput("Cloud").SetDataFormat(PipeDataType::PointCloud);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Tl::Object points, intensities;
  ASSERT_EQ(zArray2_Construct(points.Out(), zPoint3d32f_Type(), 1, 3, nullptr), zOK);
  ASSERT_EQ(zArray2_Construct(intensities.Out(), z8u_Type(), 1, 3, nullptr), zOK);
  auto* p = static_cast<zPoint3d32f*>(zArray2_Data(points.Get()));
  // Tiny, huge and negative-zero values plus one all-NaN null point, so the bit-for-bit comparison
  // would catch any rounding or sign change.
  p[0] = {0.1f, -2.5f, 1e-7f};
  p[1] = {nan, nan, nan};
  p[2] = {1e6f, 3.0f, -0.0f};
  static_cast<z8u*>(zArray2_Data(intensities.Get()))[2] = 250;
  const TvStamp stamp{3, 0x8000, 0, 1024, 77};
  const zRect3d64f region{1, 2, 3, 4, 5, 6};
  // With offset 0 and scale 1 the points are sent unchanged; the stamp and region pass through as
  // they do for surfaces.
  tool.SendSurface("Cloud", &stamp, points.Get(), intensities.Get(), {0, 0, 0}, {1, 1, 1}, false, &region,
                   0x023000C0);
  zObject sent = host.Last("Cloud");
  ASSERT_TRUE(TvPointCloudMsg_Is(sent));
  ASSERT_EQ(TvPointCloudMsg_Width(sent), 3u);
  EXPECT_EQ(TvPointCloudMsg_Length(sent), 1u);
  EXPECT_EQ(std::memcmp(TvPointCloudMsg_Points(sent), p, 3 * sizeof(zPoint3d32f)), 0) << "copied bit for bit";
  // The NaN point stays a null point.
  EXPECT_TRUE(TvPointCloud_IsNullPoint(&TvPointCloudMsg_Points(sent)[1]));
  ASSERT_TRUE(TvPointCloudMsg_HasIntensity(sent));
  EXPECT_EQ(TvPointCloudMsg_Intensity(sent)[2], 250);
  EXPECT_EQ(TvDataMsg_Stamp(sent)->encoder, 77);
  zRect3d64f box{};
  ASSERT_EQ(TvDataMsg_BoundingBox(sent, &box), zOK);
  EXPECT_EQ(box.height, 6);

  // Points in other units: placed per axis.
  tool.SendSurface("Cloud", points.Get(), nullptr, {10, 20, 30}, {2, 0.5, -1}, false, nullptr, 0x023000C0);
  sent = host.Last("Cloud");
  EXPECT_FALSE(TvPointCloudMsg_HasIntensity(sent));
  EXPECT_FALSE(TvDataMsg_HasBoundingBox(sent));
  const zPoint3d32f placed = TvPointCloudMsg_Points(sent)[0];
  EXPECT_EQ(placed.x, static_cast<float>(10 + double(0.1f) * 2));
  EXPECT_EQ(placed.y, 18.75f);
  EXPECT_EQ(placed.z, static_cast<float>(30 - double(1e-7f)));
  EXPECT_TRUE(TvPointCloud_IsNullPoint(&TvPointCloudMsg_Points(sent)[1]));

  // A height map: each count at its grid position.
  Tl::Object heights;
  ASSERT_EQ(zArray2_Construct(heights.Out(), z16s_Type(), 2, 2, nullptr), zOK);
  auto* h = static_cast<z16s*>(zArray2_Data(heights.Get()));
  h[0] = 100, h[1] = z16S_NULL, h[2] = -4, h[3] = 0;
  // Cells become points at x = 1 + column * 0.5, y = 2 + row * 0.25 and z = 3 + count * 0.01, in
  // row-major order: cell 0 (100) gives x 1 and z 4, cell 2 (row 1, -4) gives y 2.25 and z 2.96,
  // cell 3 (column 1) gives x 1.5, and the null count in cell 1 becomes a null point.
  tool.SendSurface("Cloud", heights.Get(), nullptr, {1, 2, 3}, {0.5, 0.25, 0.01}, false, nullptr, 1);
  sent = host.Last("Cloud");
  ASSERT_EQ(TvPointCloudMsg_Width(sent) * TvPointCloudMsg_Length(sent), 4u);
  const zPoint3d32f* q = TvPointCloudMsg_Points(sent);
  EXPECT_TRUE(TvPointCloud_IsNullPoint(&q[1]));
  EXPECT_EQ(q[0].x, 1.0f);
  EXPECT_EQ(q[0].z, 4.0f);
  EXPECT_EQ(q[2].x, 1.0f);
  EXPECT_EQ(q[2].y, 2.25f);
  EXPECT_EQ(q[2].z, static_cast<float>(3 - 4 * 0.01));
  EXPECT_EQ(q[3].x, 1.5f);

  // Nothing loaded: an empty cloud. Items that are neither points nor counts: refused.
  tool.SendSurface("Cloud", nullptr, nullptr, {0, 0, 0}, {1, 1, 1}, false, nullptr, 1);
  EXPECT_TRUE(TvPointCloudMsg_Is(host.Last("Cloud")));
  EXPECT_EQ(TvPointCloudMsg_Width(host.Last("Cloud")), 0u);
  Tl::Object bytes;
  ASSERT_EQ(zArray2_Construct(bytes.Out(), z8u_Type(), 2, 2, nullptr), zOK);
  const size_t before = host.outputs.size();
  // Bytes are neither points nor height counts, so the cloud output refuses them and nothing is
  // sent.
  EXPECT_TL_THROW(tool.SendSurface("Cloud", bytes.Get(), nullptr, {0, 0, 0}, {1, 1, 1}, false, nullptr, 1),
                  zERROR_TYPE, "point cloud");
  EXPECT_EQ(host.outputs.size(), before);
}

TEST_F(NdZykHelper_Sends, ProfileIsCopied) {
  std::vector<z16s> row = {10, z16S_NULL, 30};
  Tl::Object view;
  // A 1-D view over the vector; the vector is changed after the send to show that the profile was
  // copied.
  ASSERT_EQ(zArray1_Construct(view.Out(), z16s_Type(), 0, nullptr), zOK);
  ASSERT_EQ(zArray1_Attach(view.Get(), row.data(), row.size()), zOK);
  // The scale x of 0.016 reads back from the message.
  tool.SendProfile("Profile", view.Get(), nullptr, {1, 0, 0}, {0.016, 1, 0.001}, false, nullptr, nullptr);
  row[0] = 0;
  zObject sent = host.Last("Profile");
  ASSERT_TRUE(TvUniformProfileMsg_Is(sent));
  const auto* p = static_cast<const z16s*>(zArray1_Data(TvUniformProfileMsg_PointsArray(sent)));
  EXPECT_EQ(std::vector<z16s>(p, p + 3), (std::vector<z16s>{10, z16S_NULL, 30}));
  EXPECT_EQ(TvUniformProfileMsg_Scale(sent).x, 0.016);
  // A transform is refused with zERROR_UNSUPPORTED even when it is the identity.
  const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_TL_THROW(tool.SendProfile("Profile", view.Get(), nullptr, {}, {}, false, identity, nullptr),
                  zERROR_UNSUPPORTED, "transform");
}

TEST_F(NdZykHelper_Sends, Measurements) {
  const TvStamp stamp{1, 0, 0, 5, 6};
  // The stamp's fourth field, 5, comes back as the message time; without a position none is set.
  tool.SendMeasurement("Count", 3.0, false, &stamp);
  EXPECT_EQ(TvMeasurementMsg_Value(host.Last("Count")), 3.0);
  EXPECT_TRUE(TvMeasurementMsg_IsValid(host.Last("Count")));
  EXPECT_EQ(TvDataMsg_Time(host.Last("Count")), 5u);
  EXPECT_FALSE(TvMeasurementMsg_HasPosition(host.Last("Count")));
  // z64F_NULL yields an invalid measurement, yet the position is still stored.
  tool.SendMeasurementInPosition("Count", z64F_NULL, {1, 2, 3}, false, nullptr);
  EXPECT_FALSE(TvMeasurementMsg_IsValid(host.Last("Count"))) << "the double null is no result";
  zPoint3d64f p{};
  ASSERT_EQ(TvMeasurementMsg_Position(host.Last("Count"), &p), zOK);
  EXPECT_EQ(p.x, 1);
}

TEST_F(NdZykHelper_Sends, GraphicsAreSharedNotTakenOver) {
  Tl::Object graphic;
  ASSERT_EQ(TpGraphic_Construct(graphic.Out(), nullptr), zOK);
  // The graphic itself is sent, not a copy, so the host's reference raises the count to 2 while
  // the test keeps its own.
  tool.RenderGraphics("Render", graphic.Get(), 1, false);
  EXPECT_EQ(host.Last("Render"), graphic.Get());
  EXPECT_EQ(zObject_RefCount(graphic.Get()), 2);
  Tl::Object notGraphic;
  ASSERT_EQ(TvMeasurementMsg_Construct(notGraphic.Out(), 1, 1, nullptr), zOK);
  // An object that is not a graphic throws zERROR_TYPE, while a null graphic sends a new, empty
  // graphic instead.
  EXPECT_TL_THROW(tool.RenderGraphics("Render", notGraphic.Get(), 1, false), zERROR_TYPE, "not a graphic");
  const size_t before = host.outputs.size();
  tool.RenderGraphics("Render", nullptr, 1, false);
  ASSERT_EQ(host.outputs.size(), before + 1);
  EXPECT_TRUE(TpGraphic_Is(host.outputs.back().message.Get())) << "no graphic: an empty one";
  EXPECT_EQ(TpGraphic_PolylineCount(host.outputs.back().message.Get()), 0u);
}

TEST_F(NdZykHelper_Sends, StringsByName) {
  tool.SendString("Text", "hello");
  EXPECT_STREQ(TvStringMsg_Text(host.Last("Text")), "hello");
  EXPECT_FALSE(TvStringMsg_HasPosition(host.Last("Text")));
}

TEST_F(NdZykHelper_Sends, AllNullOutputsSkipDisabledOnes) {
  // With Text disabled, four messages go out: an empty surface, an empty profile, an invalid
  // z64F_NULL measurement and an empty graphic.
  tool.FindOutputById("Text")->Enable(false);
  tool.SendAllNullOutputs();
  EXPECT_EQ(host.outputs.size(), 4u);
  EXPECT_EQ(TvSurfaceMsg_Width(host.Last("Surface")), 0u);
  EXPECT_TRUE(TvSurfaceMsg_Is(host.Last("Surface")));
  EXPECT_EQ(TvUniformProfileMsg_Count(host.Last("Profile")), 0u);
  EXPECT_EQ(TvMeasurementMsg_Value(host.Last("Count")), z64F_NULL);
  EXPECT_FALSE(TvMeasurementMsg_IsValid(host.Last("Count")));
  EXPECT_EQ(TpGraphic_PointSetCount(host.Last("Render")), 0u);
  EXPECT_TRUE(TpGraphic_Is(host.Last("Render")));
  EXPECT_EQ(host.CountOf("Text"), 0u);
}

} // namespace
