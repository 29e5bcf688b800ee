/*
 * Checks the path rules the injector uses to keep archive names and resolved files inside a base
 * folder. The fixture builds a base folder holding a file, an empty folder and, where the system
 * allows it, four symbolic links: one to a file inside, one to a file outside, one to the parent
 * folder and one dangling. `ResolveFileInside` must find an existing file inside the base.
 * `ResolveTargetInside` may also name paths that do not exist yet, and it is called both with the
 * base folder and through a reused `zApi::PathsInside` resolver. Cases that go through links are
 * skipped when the links could not be made.
 */
#include <PathSafety.h>
#include <ZykFixtures.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <zApi/zSystemPath.h>

namespace fs = std::filesystem;

namespace {

TEST(TlZykUtil_PathSafety, PlainRelativePaths) {
  struct Case {
    const char* path;
    bool plain;
  } cases[] = {{"lib/a.so", true},     {"a..b/c", true},  {"./a", true},       {"", false},
               {"/etc/passwd", false}, {"\\x", false},    {"C:/x", false},     {"c:x", false},
               {"..", false},          {"a/../b", false}, {"a\\..\\b", false}, {"a/..", false}};
  // A ".." counts only as a whole step, so "a..b/c" passes. Absolute names, drive letters with or
  // without a slash, and any ".." step with either separator are refused.
  for (const Case& c : cases) EXPECT_EQ(TlZykUtil::IsPlainRelative(c.path), c.plain) << c.path;
  EXPECT_EQ(TlZykUtil::WithSlashes("bin\\win64\\a.dll"), "bin/win64/a.dll");
}

// A resolved path as the system writes it: Windows gives its own separator, a backslash.
std::string Native(const std::string& path) { return zApi::PathText(zApi::SystemPath(path).make_preferred()); }

class TlZykUtil_PathResolve : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = ZykFixtures::MakeTempFolder("zykpath");
    base_ = root_ + "/base";
    ZykFixtures::WriteFile(base_ + "/lib/a.so", "a");
    ZykFixtures::WriteFile(root_ + "/outside.txt", "o");
    fs::create_directories(zApi::SystemPath(base_ + "/dir"));
    std::error_code ec;
    // Each link is made only if the one before succeeded, so `links_` is true only when all four
    // exist.
    fs::create_symlink(zApi::SystemPath(base_ + "/lib/a.so"), zApi::SystemPath(base_ + "/inlink"), ec);
    if (!ec) fs::create_symlink(zApi::SystemPath(root_ + "/outside.txt"), zApi::SystemPath(base_ + "/outlink"), ec);
    if (!ec) fs::create_directory_symlink(zApi::SystemPath(root_), zApi::SystemPath(base_ + "/updir"), ec);
    if (!ec) fs::create_symlink(zApi::SystemPath(root_ + "/gone"), zApi::SystemPath(base_ + "/dangling"), ec);
    links_ = !ec;
    // Where links need no privilege, failing to make them is a test failure rather than a reason
    // to skip.
    if (!ZykFixtures::kLinksNeedPrivilege) {
      ASSERT_TRUE(links_) << ec.message();
    }
  }
  void TearDown() override { fs::remove_all(zApi::SystemPath(root_)); }
  // Windows makes symbolic links only with a privilege: without one the cases through links are left
  // out there, the others still run.
  bool Skipped(const std::string& relative) const {
    if (links_) return false;
    // `rfind(link, 0) == 0` is a prefix test, so "updir/outside.txt" is skipped along with
    // "updir".
    for (const char* link : {"inlink", "outlink", "updir", "dangling"})
      if (relative.rfind(link, 0) == 0) return true;
    return false;
  }
  std::string root_, base_;
  bool links_ = false;
};

TEST_F(TlZykUtil_PathResolve, SourcesAreFilesInside) {
  struct Case {
    const char* relative;
    bool inside;
  } cases[] = {{"lib/a.so", true}, {"inlink", true},      {"outlink", false},        {"updir/outside.txt", false},
               {"dir", false},     {"missing.so", false}, {"../outside.txt", false}, {"dangling", false}};
  for (const Case& c : cases) {
    if (Skipped(c.relative)) continue;
    const auto real = TlZykUtil::ResolveFileInside(base_, c.relative);
    EXPECT_EQ(real.has_value(), c.inside) << c.relative;
    if (real) {
      EXPECT_EQ(Native(*real), Native(base_ + "/lib/a.so"));
    }
  }
}

TEST_F(TlZykUtil_PathResolve, TargetsStayInside) {
  struct Case {
    const char* relative;
    const char* resolved; // null: refused
  } cases[] = {{"new/deeper/file.dll", "/new/deeper/file.dll"},
               {"lib/a.so", "/lib/a.so"},
               {"inlink", "/lib/a.so"},
               {"outlink", nullptr},
               {"updir/x", nullptr},
               {"dangling", nullptr},
               {"dangling/x", nullptr},
               {".", nullptr},
               {"dir/../../x", nullptr},
               {"lib/a.so/below", "/lib/a.so/below"},
               {"new/deeper/other.dll", "/new/deeper/other.dll"},
               {"lib//./a.so", "/lib/a.so"}};
  // One by one, and all through one resolver (twice over, the second time from the folders it found).
  zApi::PathsInside resolver(base_);
  // Pass 0 calls with the base string. Passes 1 and 2 share one resolver, so pass 2 runs on
  // whatever the resolver kept from pass 1 and must give the same verdicts.
  for (int pass = 0; pass < 3; ++pass)
    for (const Case& c : cases) {
      if (Skipped(c.relative)) continue;
      const auto real = pass == 0 ? TlZykUtil::ResolveTargetInside(base_, c.relative)
                                  : TlZykUtil::ResolveTargetInside(resolver, c.relative);
      EXPECT_EQ(real.has_value(), c.resolved != nullptr) << c.relative << " pass " << pass;
      if (real && c.resolved) {
        EXPECT_EQ(Native(*real), Native(base_ + c.resolved)) << c.relative << " pass " << pass;
      }
    }
  // A folder that is not there refuses every path below it.
  zApi::PathsInside nowhere(base_ + "/missing-folder");
  std::string real;
  EXPECT_EQ(nowhere.Resolve("a/b", real), zERROR_NOT_FOUND);
  // A second path under the same missing folder must also be refused by the same resolver.
  EXPECT_EQ(nowhere.Resolve("a/c", real), zERROR_NOT_FOUND);
}

} // namespace
