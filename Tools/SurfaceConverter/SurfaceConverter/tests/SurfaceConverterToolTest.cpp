// The converter driven through the host harness: both modes, the second input's switching and every
// refusal, each with what was (not) sent.
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <TlVision/TlVision.h>
#include <zApi/zType.h>

#include "SurfaceConverter.h"
#include "SurfaceMessages.h"
#include "ToolRunner.h"

namespace {

using TlPryx::SurfaceImage;
// The 16-bit null height, kept null through both modes.
constexpr int16_t N = z16S_NULL;

// The default offset and scale differ on every axis, so a test can tell whether they pass through
// unchanged. An empty `intensities` vector means the surface carries none.
SurfaceImage Surface(uint32_t width, uint32_t length, std::vector<int16_t> heights, std::vector<uint8_t> intensities,
                     std::array<double, 3> offset = {1.5, 2.5, 3.0}, std::array<double, 3> scale = {0.1, 0.2, 0.01}) {
  SurfaceImage s;
  s.width = width;
  s.length = length;
  s.heights = std::move(heights);
  s.intensities = std::move(intensities);
  s.offset = offset;
  s.scale = scale;
  return s;
}

// The tool with its mode in reach: the host refuses a mode that is not an option.
class ProbeConverter : public Nd::Tools::SurfaceConverter {
public:
  // Writes the mode straight into the parameter, past the host's option check. This is how a mode
  // of 7, or a mode the host does not see, reaches Execute.
  void SetModeUnchecked(int32_t mode) { params.mode = mode; }
};

struct Harness {
  // Init, then Mode through the host, then Start. The mode set here is the one the host uses to
  // enable or require IntensitySource.
  explicit Harness(int mode) : tool(std::make_shared<ProbeConverter>()), runner(tool) {
    runner.Init();
    runner.SetParam("Mode", mode);
    runner.Start();
  }
  // Answers the status of the tool's failure (1 when it ran) and keeps its text.
  int Run(std::vector<Tl::Object> primary, std::vector<Tl::Object> second = {}) {
    std::vector<TlPipe::Tools::MessageInput> set{{"SurfaceInput", std::move(primary)}};
    // IntensitySource gets a message only when `second` is non-empty. Cases without it send
    // nothing on that input at all.
    if (!second.empty()) set.push_back({"IntensitySource", std::move(second)});
    try {
      runner.ProcessInputSet(std::move(set));
    } catch (const TlPryx::ToolError& e) {
      text = e.what();
      return e.Status();
    }
    return 1;
  }
  // Only what went out on the "Surface" output.
  std::vector<const TlPryx::RecordedOutput*> Sent() const { return runner.RecordedOn("Surface"); }
  std::shared_ptr<ProbeConverter> tool;
  TlPryx::ToolRunner runner;
  std::string text;
};

Tl::Object Message(const SurfaceImage& s) { return TlPryx::MessageFromSurface(s, nullptr); }

// Mode 0 turns the intensities 200, 9, 0 into heights 200, N, 0. The null point stays null even
// though its intensity is 9, and the output carries no intensity.
TEST(SurfaceConverter_Tool, IntensityBecomesHeightsAndNullsStayNull) {
  Harness h(0);
  ASSERT_EQ(h.Run({Message(Surface(3, 1, {5, N, -7}, {200, 9, 0}))}), 1);
  ASSERT_EQ(h.Sent().size(), 1u);
  const SurfaceImage out = TlPryx::SurfaceFromMessage(h.Sent()[0]->message.Get());
  EXPECT_EQ(out.heights, (std::vector<int16_t>{200, N, 0}));
  EXPECT_FALSE(out.HasIntensity());
  EXPECT_EQ(out.offset, (std::array<double, 3>{1.5, 2.5, 3.0}));
  EXPECT_EQ(out.scale, (std::array<double, 3>{0.1, 0.2, 0.01}));
}

TEST(SurfaceConverter_Tool, HeightsKeptWithIntensityFromTheSecondStream) {
  Harness h(1);
  const SurfaceImage primary = Surface(3, 2, {1, 2, 3, 4, N, 6}, {9, 9, 9, 9, 9, 9});
  const SurfaceImage source = Surface(3, 2, {0, 10, 20, 30, 40, 50}, {});
  const Tl::Object input = Message(primary);
  // Sharing keeps `input` referenced, so its points array can still be compared with the output's
  // after the run.
  ASSERT_EQ(h.Run({Tl::Object::Share(input.Get())}, {Message(source)}), 1);
  ASSERT_EQ(h.Sent().size(), 1u);
  const SurfaceImage out = TlPryx::SurfaceFromMessage(h.Sent()[0]->message.Get());
  EXPECT_EQ(out.heights, primary.heights);
  // Shared with the input, not copied.
  EXPECT_EQ(TvSurfaceMsg_PointsArray(h.Sent()[0]->message.Get(), 0), TvSurfaceMsg_PointsArray(input.Get(), 0));
  // Only (0,0) and (0,1) have four source neighbours: R = 15 and 25 -> 0 and 255.
  EXPECT_EQ(out.intensities, (std::vector<uint8_t>{0, 255, 0, 0, 0, 0}));
}

// In mode 0, IntensitySource is optional and disabled. Mode 1 makes it required and enabled, and
// setting Mode back to 0 makes it optional again.
TEST(SurfaceConverter_Tool, SecondInputFollowsTheMode) {
  Harness h(0);
  const auto* source = h.runner.FindInput("IntensitySource");
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(source->IsOptional());
  EXPECT_FALSE(source->IsEnabled());
  h.runner.SetParam("Mode", 1);
  source = h.runner.FindInput("IntensitySource");
  EXPECT_FALSE(source->IsOptional());
  EXPECT_TRUE(source->IsEnabled());
  h.runner.SetParam("Mode", 0);
  EXPECT_TRUE(h.runner.FindInput("IntensitySource")->IsOptional());
}

// A 2 x 2 message with 32-bit signed heights, used to provoke the -996 refusals in either
// position.
Tl::Object WideHeights() {
  Tl::Object msg;
  EXPECT_EQ(TvSurfaceMsg_Construct(msg.Out(), z32s_Type(), 2, 2, 1, nullptr), zOK);
  return msg;
}

TEST(SurfaceConverter_Tool, RefusalsSendNothing) {
  const SurfaceImage plain = Surface(3, 2, {1, 2, 3, 4, 5, 6}, {});
  const SurfaceImage withIntensity = Surface(3, 2, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6});
  // Offsets that differ by only 1e-6 in y or x must still be refused with -996.
  SurfaceImage movedY = plain;
  movedY.offset[1] += 1e-6;
  SurfaceImage movedX = plain;
  movedX.offset[0] -= 1e-6;
  struct Case {
    const char* name;
    int mode; // the tool's; the host sees Mode 0 (second input optional) unless it is 1
    std::vector<Tl::Object> primary, second;
    int status;
    const char* text;
  };
  std::vector<Case> cases;
  cases.push_back({"no intensity", 0, {Message(plain)}, {}, -999, "Surface Converter: Intensity data is required."});
  // Where intensities come from, after the text above.
  cases.push_back({"no intensity: where they come from", 0, {Message(plain)}, {}, -999,
                   "Intensity data is required. The surface on SurfaceInput has none: give one that carries "
                   "intensities (an srf file that holds them, the surface data load tool with IntensityEnabled and "
                   "an IntensityFile image, or a surface TIFF with its 8-bit NAME.intensity.tif"});
  // Mode -1 lets the host see Mode 0, so no second stream is required or sent. The tool is then
  // switched to 1 and must refuse on its own with -999.
  cases.push_back({"no second stream", -1, {Message(withIntensity)}, {}, -999,
                   "Surface Converter: A secondary input stream is required."});
  cases.push_back({"offset y differs", 1, {Message(plain)}, {Message(movedY)}, -996,
                   "offset.x and offset.y need to be identical for the two streams."});
  cases.push_back({"offset x differs", 1, {Message(plain)}, {Message(movedX)}, -996, "offset.x and offset.y"});
  cases.push_back({"32-bit heights, mode 0", 0, {WideHeights()}, {}, -996, ""});
  cases.push_back({"32-bit heights, mode 1", 1, {WideHeights()}, {Message(plain)}, -996, ""});
  cases.push_back({"32-bit source", 1, {Message(plain)}, {WideHeights()}, -996, ""});
  cases.push_back({"unknown mode", 7, {Message(withIntensity)}, {}, -996, ""});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The host is started in mode 1 only when the case's mode is 1.
    Harness h(c.mode == 1 ? 1 : 0);
    // The tool's own mode is set afterwards: -1 becomes 1, and any other value is used as given.
    h.tool->SetModeUnchecked(c.mode == -1 ? 1 : c.mode);
    EXPECT_EQ(h.Run(std::move(c.primary), std::move(c.second)), c.status);
    // An empty `text` is found in any message, so those cases check only the status.
    EXPECT_NE(h.text.find(c.text), std::string::npos) << h.text;
    // Every refusal must leave the Surface output empty.
    EXPECT_TRUE(h.Sent().empty());
  }
}

} // namespace
