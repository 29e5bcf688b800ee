// The surface hand-over: a host that lets each surface go before the next but one receives the same
// surfaces, byte for byte and with the same stamp and box, as a host that holds every one; the tool
// then refills the messages let go, and a surface the host still holds never changes afterwards.
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include <pipe/RecordingHost.h>
#include <scansim/ScanSimulator.h>
#include <TlPipe/MessageInput.h>
#include <TlVision/TlVision.h>
#include <zApi/zArray.h>

#include "ToolFixtures.h"

namespace {

// What a host can see of a surface message.
struct Seen {
  zObject handle;
  std::vector<uint8_t> bytes; // heights, then intensities
  TvStamp stamp;
  zRect3d64f box;
  bool hasBox;

  bool operator==(const Seen& o) const {
    return bytes == o.bytes && std::memcmp(&stamp, &o.stamp, sizeof stamp) == 0 && hasBox == o.hasBox &&
           (!hasBox || std::memcmp(&box, &o.box, sizeof box) == 0);
  }
};

Seen Look(zObject msg) {
  Seen s{msg, {}, *TvDataMsg_Stamp(msg), {}, TvDataMsg_HasBoundingBox(msg) != 0};
  if (s.hasBox) {
    EXPECT_EQ(TvDataMsg_BoundingBox(msg, &s.box), zOK);
  }
  for (zArray2 array : {TvSurfaceMsg_PointsArray(msg, 0), TvSurfaceMsg_IntensityArray(msg, 0)}) {
    if (!array) continue;
    const auto* data = static_cast<const uint8_t*>(zArray2_Data(array));
    s.bytes.insert(s.bytes.end(), data, data + zArray2_Rows(array) * zArray2_Cols(array) * zArray2_ItemType(array)->size);
  }
  return s;
}

struct Replayed {
  std::vector<Seen> arrived;          // each surface as it arrived
  std::vector<Tl::Object> heldAtEnd;  // the host's references left at the end
};

Replayed Replay(size_t hold) {
  ScanSim::ScanConfig c;
  c.seed = 5;
  c.pointsPerExposure = 600;
  c.bins = 438;
  c.leadRows = 10;
  c.partRows = 60;
  c.gapRows = 20;
  const ScanSim::ScanSimulator simulator(c);
  std::vector<TlPipe::Tools::MessageInput> inputs;
  for (std::vector<Tl::Object>& messages : ProfileSortTesting::ScanFrames(simulator))
    inputs.push_back({"Input", std::move(messages)});

  Replayed run;
  Pipe::Testing::RecordingHost host;
  host.only = {"Surface"};
  host.hold = hold;
  host.onOutput = [&](const Pipe::Testing::RecordedOutput& o) { run.arrived.push_back(Look(o.message.Get())); };
  auto tool = std::make_shared<ProfileSortTesting::ProbeProfileSort>();
  tool->SetToolAllocator(nullptr);
  tool->Init(host);
  tool->BeginUpdateParams("test");
  auto& pre = tool->Params().preprocessingParams;
  pre.profileEndX = pre.profileStartX.Get() + c.bins * pre.profileInterval.Get();
  pre.profileStitchCount = 70; // fixed-length surfaces that start at other places of the scan
  tool->EndUpdateParams();
  tool->Start();
  for (size_t i = 0; i < 5 * 70; ++i) tool->ProcessInputSet(&inputs[i % inputs.size()], 1);
  tool->Stop();
  for (const auto& o : host.outputs)
    if (o.message) run.heldAtEnd.push_back(o.message);
  return run;
}

TEST(ProfileSort_SurfaceHandOver, SurfacesLetGoAreRefilledAndHeldOnesNeverChange) {
  const Replayed all = Replay(Pipe::Testing::RecordingHost::kHoldAll);
  const Replayed one = Replay(1);
  ASSERT_EQ(all.arrived.size(), 5u);
  ASSERT_EQ(one.arrived.size(), all.arrived.size());
  for (size_t i = 0; i < all.arrived.size(); ++i) EXPECT_TRUE(one.arrived[i] == all.arrived[i]) << "surface " << i;
  // Holding one, the host has let the first go by the third, which comes in the same message.
  EXPECT_EQ(one.arrived[2].handle, one.arrived[0].handle);
  EXPECT_NE(one.arrived[1].handle, one.arrived[0].handle);
  // Holding all, every message is a new one and still holds what arrived in it.
  ASSERT_EQ(all.heldAtEnd.size(), all.arrived.size());
  for (size_t i = 0; i < all.arrived.size(); ++i) {
    EXPECT_TRUE(Look(all.heldAtEnd[i].Get()) == all.arrived[i]) << "surface " << i;
    for (size_t j = 0; j < i; ++j) EXPECT_NE(all.arrived[i].handle, all.arrived[j].handle);
  }
}

} // namespace
