// Version parts, the firmware and dependency marks, and duplicate names.
#include <gtest/gtest.h>

#include "Rules.h"

namespace {

using namespace TlAddOn;

// Builds a tool row with both conflict marks at "0", so each test sees only the marks the checked
// call sets. The ID is stored as decimal text.
ToolItem Tool(int id, const std::string& name, const std::string& version, bool checked = true) {
  ToolItem t;
  t.checked = checked;
  t.col[kToolName] = name;
  t.col[kToolVersion] = version;
  t.col[kToolId] = std::to_string(id);
  t.col[kToolExtVerCnflt] = "0";
  t.col[kToolFwVerCnflt] = "0";
  return t;
}

// A dependency row is linked to the tool with the same ID, which is how GetDependencyVersion finds
// it.
DependencyItem Dep(int id, const std::string& name, const std::string& version) {
  DependencyItem d;
  d.col[kDepId] = std::to_string(id);
  d.col[kDepName] = name;
  d.col[kDepVersion] = version;
  return d;
}

// Each dot-separated part becomes its leading digits. A part with none becomes 0, "*" gives no
// parts, and a value too large for an int is clamped to 2147483647. Parsing ends after a part with
// no digits, so ".5" gives only {0}.
TEST(TlAddOn_Rules, SplitVersion) {
  struct Case {
    std::string version;
    std::vector<int> parts;
  } cases[] = {
      {"14.2.3", {14, 2, 3}}, {"1.2.3.4.5", {1, 2, 3, 4, 5}}, {"5", {5}}, {"?", {0}}, {"", {0}}, {"*", {}},
      {"1.x", {1, 0}}, {"1.2b", {1, 2}}, {".5", {0}}, {"99999999999.1", {2147483647, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitVersion(c.version), c.parts) << c.version;
}

// "*" clears the firmware mark. Single-part "5" and unparsable "?" are marked 1. A two-part
// version keeps its existing mark.
TEST(TlAddOn_Rules, VersionFormatMarks) {
  std::vector<ToolItem> tools{Tool(1, "a", "*"), Tool(2, "b", "5"), Tool(3, "c", "?"), Tool(4, "d", "1.2")};
  tools[0].col[kToolFwVerCnflt] = "1";
  tools[3].col[kToolFwVerCnflt] = "1"; // a two-part version keeps its mark
  CheckVersionFormat(tools);
  EXPECT_EQ(tools[0].col[kToolFwVerCnflt], "0");
  EXPECT_EQ(tools[1].col[kToolFwVerCnflt], "1");
  EXPECT_EQ(tools[2].col[kToolFwVerCnflt], "1");
  EXPECT_EQ(tools[3].col[kToolFwVerCnflt], "1");
}

TEST(TlAddOn_Rules, FirmwareVersionMarks) {
  struct Case {
    std::string firmware;
    std::string package;
    std::string mark;
  } cases[] = {
      {"1.2.3.4", "1.2", "0"},       {"1.2.3.4", "1.3", "1"}, {"1.2.3.4", "1.2.3.4.5", "0"},
      {"1.2.3.4", "2.2.3.4", "1"},   {"14.2.3", "14.2.3", "0"}, {"14.2.3", "14.2.4", "1"},
      {"1.2.3.4.5.6.7.8.9.10", "1.2.3.4.5.6.7.8.9.11", "0"}, // a tenth firmware part is not kept
      {"", "9.9", "0"},                                       // nothing loaded: no marks
  };
  for (const Case& c : cases) {
    FirmwareVersion firmware;
    if (!c.firmware.empty()) firmware.Set(c.firmware);
    std::vector<ToolItem> tools{Tool(1, "t", c.package)};
    const bool conflict = CheckFirmwareVersion(tools, firmware, false);
    EXPECT_EQ(tools[0].col[kToolFwVerCnflt], c.mark) << c.firmware << " / " << c.package;
    EXPECT_EQ(conflict, c.mark == "1") << c.firmware << " / " << c.package;
  }
}

// With the run flag, unchecked rows are neither compared nor marked.
TEST(TlAddOn_Rules, FirmwareCheckForRunLooksAtCheckedRowsOnly) {
  FirmwareVersion firmware;
  firmware.Set("14.2.3");
  std::vector<ToolItem> tools{Tool(1, "a", "13.0", false), Tool(2, "b", "14.2")};
  EXPECT_FALSE(CheckFirmwareVersion(tools, firmware, true));
  EXPECT_EQ(tools[0].col[kToolFwVerCnflt], "0");
  tools[0].checked = true;
  EXPECT_TRUE(CheckFirmwareVersion(tools, firmware, true));
  EXPECT_EQ(tools[0].col[kToolFwVerCnflt], "1");
}

// The reference dependency is that of the selected ID, or ID 1 when the selection is 0. Any
// dependency with a different version is marked conflicted and verified. A tool with no dependency
// at all is also marked against a non-empty reference.
TEST(TlAddOn_Rules, DependencyDisplayTakesTheSelectedToolAsReference) {
  std::vector<ToolItem> tools{Tool(1, "a", "1.0"), Tool(2, "b", "1.0"), Tool(3, "c", "1.0")};
  std::vector<DependencyItem> deps{Dep(1, "libcv.so", "2.0"), Dep(2, "libzz.so", "2.1")};
  // No selection: the tool with ID 1 is the reference, whatever the library names.
  CheckExtDependencyConflictsDisplay(tools, deps, 0);
  EXPECT_EQ(deps[0].col[kDepConflict], "0");
  EXPECT_EQ(deps[1].col[kDepConflict], "1");
  EXPECT_EQ(deps[1].col[kDepVerified], "1");
  EXPECT_EQ(tools[0].col[kToolExtVerCnflt], "0");
  EXPECT_EQ(tools[1].col[kToolExtVerCnflt], "1");
  EXPECT_EQ(tools[2].col[kToolExtVerCnflt], "1"); // no dependency differs from a non-empty reference
  CheckExtDependencyConflictsDisplay(tools, deps, 2);
  EXPECT_EQ(deps[0].col[kDepConflict], "1");
  EXPECT_EQ(deps[1].col[kDepConflict], "0");
  EXPECT_EQ(tools[0].col[kToolExtVerCnflt], "1");
  EXPECT_EQ(tools[1].col[kToolExtVerCnflt], "0");
  // The lookup is by the ID text; an unknown ID gives an empty string.
  EXPECT_EQ(GetDependencyVersion(deps, "2"), "2.1");
  EXPECT_EQ(GetDependencyVersion(deps, "3"), "");
}

// Only checked tools' dependency versions are compared, never the library names. For example,
// {false, true, true} compares 2.1 with 2.0 and reports a conflict.
TEST(TlAddOn_Rules, DependencyConflictForRun) {
  struct Case {
    std::vector<bool> checked;
    bool conflict;
  } cases[] = {{{true, true, true}, true}, {{true, false, true}, false}, {{false, true, true}, true}, {{false, true, false}, false},
               {{false, false, false}, false}};
  for (const Case& c : cases) {
    std::vector<ToolItem> tools{Tool(1, "a", "1.0", c.checked[0]), Tool(2, "b", "1.0", c.checked[1]),
                                Tool(3, "c", "1.0", c.checked[2])};
    const std::vector<DependencyItem> deps{Dep(1, "libcv.so", "2.0"), Dep(2, "other.so", "2.1"), Dep(3, "x.so", "2.0")};
    EXPECT_EQ(CheckExtDependencyConflictsForRun(tools, deps), c.conflict);
  }
  EXPECT_FALSE(CheckExtDependencyConflictsForRun({Tool(1, "a", "1")}, {}));
}

// Returns the first repeated name among checked rows. The comparison is case-sensitive, and
// unchecked rows are ignored.
TEST(TlAddOn_Rules, DuplicateNamesAmongCheckedRows) {
  EXPECT_EQ(CheckDuplicateToolNames({Tool(1, "Sort", "1.0"), Tool(2, "Ocr", "1.0"), Tool(3, "Sort", "1.1")}), "Sort");
  EXPECT_FALSE(CheckDuplicateToolNames({Tool(1, "Sort", "1.0"), Tool(2, "Sort", "1.0", false)}));
  EXPECT_FALSE(CheckDuplicateToolNames({Tool(1, "Sort", "1.0"), Tool(2, "sort", "1.0")}));
}

// Keeps the text after the last '/' or '\'; dots in folder names play no part.
TEST(TlAddOn_Rules, PackageFileName) {
  EXPECT_EQ(PackageFileName("/a/b/Tool.tar"), "Tool.tar");
  EXPECT_EQ(PackageFileName("C:\\pk\\Tool.tar"), "Tool.tar");
  EXPECT_EQ(PackageFileName("/a/v1.2/Tool"), "Tool");
  EXPECT_EQ(PackageFileName("Tool.tar"), "Tool.tar");
}

} // namespace
