// Ports of the trees, output switches and runs.
#include <gtest/gtest.h>
#include <zApi/zString.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>
#include <topo/TopoTestHooks.h>

namespace {

// Tests the ports an element shows once a built-in tree is created: how many inputs each tree
// declares and their data type, which outputs the global-params switches select, and how Run
// checks its inputs and hands out results. OutputIds walks the output ports in index order, so
// comparing with an expected list also checks their order. Run inputs are text objects from Text,
// and the results come from a test hook that queues them.
std::vector<std::string> OutputIds(ZykElement* e) {
  std::vector<std::string> out;
  for (int i = 0; i < ZykElement_OutputCount(e); ++i) {
    ZykPortInfo info{};
    EXPECT_EQ(ZykElement_OutputInfo(e, i, &info), zOK);
    out.push_back(info.id);
  }
  return out;
}

// Wraps s in a new zString; the caller owns the returned reference and must destroy it.
zObject Text(const char* s) {
  zString str = nullptr;
  EXPECT_EQ(zString_Construct(&str, s, nullptr), zOK);
  return str;
}

} // namespace

TEST(ZykTopo_Ports, TreesDeclareTheirInputs) {
  struct Case {
    int command;
    int inputs;
    int dataType;
  } cases[] = {{7052, 0, 0}, {7017, 1, 16}, {7016, 1, 14}, {7058, 1, 14}};
  for (const Case& c : cases) {
    ZykTopoTest::ScopedElement e;
    EXPECT_EQ(ZykElement_InputCount(e.get()), 0) << "no tree, no inputs";
    ASSERT_EQ(ZykElement_CreateBuildInTree(e.get(), c.command), zOK);
    ASSERT_EQ(ZykElement_InputCount(e.get()), c.inputs);
    if (c.inputs == 1) {
      ZykPortInfo info{};
      ASSERT_EQ(ZykElement_InputInfo(e.get(), 0, &info), zOK);
      EXPECT_EQ(info.dataType, c.dataType);
    }
    // The index equal to the count is one past the end and answers zERROR_RANGE, even with a null
    // info pointer.
    EXPECT_EQ(ZykElement_InputInfo(e.get(), c.inputs, nullptr), zERROR_RANGE);
  }
}

TEST(ZykTopo_Ports, SwitchesSelectTheOutputsOfTheTree) {
  ZykTopoTest::ScopedElement e;
  ASSERT_EQ(ZykElement_CreateBuildInTree(e.get(), 7052), zOK);
  EXPECT_EQ(OutputIds(e.get()), (std::vector<std::string>{"Mesh"}));
  ASSERT_EQ(ZykGlobalParams_SetMeshOutputUsed(e.gp(), 0), zOK);
  ASSERT_EQ(ZykGlobalParams_SetUseArrayedHeightmap(e.gp(), 1), zOK);
  ASSERT_EQ(ZykGlobalParams_SetPointCloudOutputUsed(e.gp(), 1), zOK);
  ASSERT_EQ(ZykGlobalParams_SetSurfaceOutputDiffUsed(e.gp(), 1), zOK);
  // With mesh off and three switches on, exactly two ids come back, in this order.
  EXPECT_EQ(OutputIds(e.get()), (std::vector<std::string>{"PointCloud", "ArrayedHeightMap"}))
      << "the simulator has no difference surface";
  ASSERT_EQ(ZykElement_CreateBuildInTree(e.get(), 7016), zOK);
  // The side rotation tree sends both surfaces by default and its twelve placements always.
  std::vector<std::string> placements;
  for (const char* sensor : {"Sensor1", "Sensor2"})
    for (const char* value : {"X", "Y", "Z", "A", "B", "C"}) placements.push_back(std::string(sensor) + value);
  std::vector<std::string> expected = {"Surface", "DifferenceSurface"};
  expected.insert(expected.end(), placements.begin(), placements.end());
  EXPECT_EQ(OutputIds(e.get()), expected);
  ASSERT_EQ(ZykGlobalParams_SetSurfaceOutputDiffUsed(e.gp(), 0), zOK);
  // Switching the difference surface off removes only the entry at index 1; the twelve placements
  // stay.
  expected.erase(expected.begin() + 1);
  EXPECT_EQ(OutputIds(e.get()), expected);
}

TEST(ZykTopo_Ports, RunChecksItsInputsAndHandsOutItsResults) {
  ZykTopoTest::ScopedElement e;
  // Run needs a tree first; once there is one, a null array or a null entry answers
  // zERROR_PARAMETER.
  EXPECT_EQ(ZykElement_Run(e.get(), nullptr, 0), zERROR_NOT_READY);
  ASSERT_EQ(ZykElement_CreateBuildInTree(e.get(), 7058), zOK);
  EXPECT_EQ(ZykElement_Run(e.get(), nullptr, 0), zERROR_PARAMETER);
  zObject missing[1] = {nullptr};
  EXPECT_EQ(ZykElement_Run(e.get(), missing, 1), zERROR_PARAMETER);
  zObject input = Text("surface");
  // The hook queues a result under the id Surface for the next run to hand out.
  ZykTopoTest::QueueResult(e.get(), "Surface", Text("result"));
  ASSERT_EQ(ZykElement_Run(e.get(), &input, 1), zOK);
  ASSERT_EQ(ZykElement_ResultCount(e.get()), 1);
  const char* id = nullptr;
  zObject message = nullptr;
  ASSERT_EQ(ZykElement_Result(e.get(), 0, &id, &message), zOK);
  EXPECT_STREQ(id, "Surface");
  EXPECT_STREQ(zString_Text(message), "result");
  EXPECT_EQ(zObject_RefCount(message), 2) << "the caller got a reference of its own";
  zObject_Destroy(message);
  ASSERT_EQ(ZykElement_Run(e.get(), &input, 1), zOK);
  // Nothing was queued for this second run, so it leaves no results and index 0 is out of range.
  EXPECT_EQ(ZykElement_ResultCount(e.get()), 0) << "each run replaces the results";
  EXPECT_EQ(ZykElement_Result(e.get(), 0, &id, &message), zERROR_RANGE);
  zObject_Destroy(input);
}
