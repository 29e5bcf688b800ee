// Steady frames allocate nothing: once a scan has passed through the tool long enough to size every
// buffer, further frames that complete no surface (part ends and the re-runs they start included) reach
// the host's entry and leave it without a single call of operator new. Its own program, as the counter
// replaces the global operator new.
#include <memory>
#include <vector>
#include <alloc/AllocationCounter.h>
#include <gtest/gtest.h>
#include <pipe/RecordingHost.h>
#include <scansim/ScanSimulator.h>
#include <TlPipe/MessageInput.h>

#include "ProfileSort.h"

namespace {

using Nd::Tools::ProfileSort;

class CountedTool : public ProfileSort {
public:
  using ProfileSort::Params;
  ProfileSortParams& Params() { return params; }
};

struct Shape {
  const char* name;
  int32_t bins;
  int32_t points;
  bool intensities;
};

TEST(ProfileSort_SteadyFrames, AllocateNothingThroughTheHostsEntry) {
  const Shape shapes[] = {{"two exposures", 438, 1100, true}, {"no intensities", 438, 1100, false},
                          {"wide", 1500, 3000, true}};
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    ScanSim::ScanConfig c;
    c.seed = 11;
    c.pointsPerExposure = shape.points;
    c.bins = shape.bins;
    c.intensities = shape.intensities;
    c.noise = 0.004;
    c.outlierRate = 1.0 / 2000;
    c.leadRows = 20;
    c.partRows = 150;
    c.gapRows = 50;
    if (shape.bins != 438) {
      // X counts of 1 µm reach 32767 only 32.7 mm from the offset: the sensor's origin moves to the start.
      c.offset.x = c.xStart;
      c.partXStart = c.xStart + 1.0;
      c.partXEnd = c.xStart + shape.bins * c.xInterval - 1.0;
    }
    const ScanSim::ScanSimulator simulator(c);
    std::vector<TlPipe::Tools::MessageInput> inputs;
    ScanSim::SimFrame frame;
    for (size_t i = 0; i < simulator.FrameCount(); ++i) {
      simulator.MakeFrame(i, frame);
      inputs.push_back({"Input", simulator.Messages(frame)});
    }
    ASSERT_GE(inputs.size(), 400u);

    Pipe::Testing::RecordingHost host;
    host.only = {"Surface"};
    host.hold = 1;
    auto tool = std::make_shared<CountedTool>();
    tool->SetToolAllocator(nullptr);
    tool->Init(host);
    tool->BeginUpdateParams("test");
    auto& pre = tool->Params().preprocessingParams;
    pre.profileEndX = pre.profileStartX.Get() + shape.bins * pre.profileInterval.Get();
    pre.profileStitchCount = 600;
    tool->EndUpdateParams();
    tool->Start();
    size_t next = 0;
    // The allocations of one frame; a frame that completes a surface makes its outputs anew, by design.
    const auto step = [&](bool& completed) {
      const size_t surfaces = host.CountOf("Surface");
      const uint64_t before = ZykTest::Allocations();
      tool->ProcessInputSet(&inputs[next++ % inputs.size()], 1);
      completed = host.CountOf("Surface") != surfaces;
      return ZykTest::Allocations() - before;
    };
    bool completed = false;
    uint64_t warmUp = 0;
    for (int i = 0; i < 1300; ++i) warmUp += step(completed); // two surfaces: every buffer and kept message made
    ASSERT_GT(warmUp, 0u) << "the counter must see the buffers being made";
    uint64_t steady = 0;
    size_t completions = 0;
    for (int i = 0; i < 1300; ++i) {
      const uint64_t made = step(completed);
      if (completed) ++completions;
      else steady += made;
    }
    EXPECT_EQ(steady, 0u) << "allocations over the steady frames";
    EXPECT_EQ(completions, 2u);
    tool->Stop();
  }
}

} // namespace
