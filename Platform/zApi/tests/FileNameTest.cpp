// Names Windows cannot hold as plain files, refused on every system: packages made anywhere reach it.
#include <gtest/gtest.h>
#include <string>
#include <zApi/zFileName.h>

#include "CaseTwins.h"

namespace {

TEST(zApi_FileName, NamesWindowsCannotHold) {
  struct Case {
    const char* name;
    const char* problem; // part of the reason; null: the name is kept
  } cases[] = {
      {"lib.so", nullptr},
      {"TlPryx.exe", nullptr},
      {"ZYKA~I3T.DLL", nullptr}, // a short name is a name; which file it names is the system's to say
      {"Prüfung Δοκιμή 測定.txt", nullptr},
      {"NULL", nullptr},
      {"CONSOLE.txt", nullptr},
      {"COM10", nullptr},
      {"com.txt", nullptr},
      {"xNUL", nullptr},
      {".hidden", nullptr},
      {".", nullptr},
      {"..", nullptr},
      {"CON", "device name"},
      {"nul", "device name"},
      {"COM1", "device name"},
      {"lpt9.dat", "device name"},
      {"Aux.xml", "device name"},
      {"CON .txt", "device name"},
      {"com\xC2\xB9", "device name"},
      {"CONIN$", "device name"},
      {"zyk_manifest.xml.", "ending in a dot or a space"},
      {"zyk_manifest.xml ", "ending in a dot or a space"},
      {"tlpryx.exe. . ", "ending in a dot or a space"},
      {".. ", "ending in a dot or a space"},
      {"...", "ending in a dot or a space"},
      {"PRN ", "ending in a dot or a space"},
      {"tlpryx.exe::$DATA", "':'"},
      {"libok2.so:zykevil", "':'"},
      {"C:", "':'"},
      {"a<b", "forbids"},
      {"a>b", "forbids"},
      {"a\"b", "forbids"},
      {"a|b", "forbids"},
      {"a?b", "forbids"},
      {"a*b", "forbids"},
      {"a\tb", "control character"},
      {"", "empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const char* problem = zApi::FileNameProblem(c.name);
    if (!c.problem) {
      EXPECT_EQ(problem, nullptr) << problem;
      continue;
    }
    ASSERT_NE(problem, nullptr);
    EXPECT_NE(std::string(problem).find(c.problem), std::string::npos) << problem;
  }
}

TEST(zApi_FileName, EveryNameOfAPathCounts) {
  EXPECT_EQ(zApi::PathNameProblem("bin/win64/TlPryx.exe"), nullptr);
  EXPECT_EQ(zApi::PathNameProblem("bin\\.\\win64\\TlPryx.exe"), nullptr);
  EXPECT_EQ(zApi::PathNameProblem("a//b/"), nullptr); // empty steps are the caller's to judge
  for (const char* path : {"lib/CON", "lib\\NUL", "bin/win64/tlpryx.exe.", ".. /.. /canary/x", "bin/win64/a.dll:s",
                           "lib. /a.so", "bin\\win64\\tlpryx.exe::$DATA"}) {
    SCOPED_TRACE(path);
    EXPECT_NE(zApi::PathNameProblem(path), nullptr);
  }
}

} // namespace

// Two names fold alike exactly when Windows takes them for one file, with the same answer on every
// system (win/CaseTwinsWinTest.cpp asks the file system itself).
TEST(zApi_FileName, NamesFoldAsWindowsComparesThem) {
  for (const ZapiTests::CaseTwins& c : ZapiTests::kCaseTwins) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(zApi::FoldedName(c.a) == zApi::FoldedName(c.b), c.oneFile);
  }
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"lib/x", "LIB/x", true},
      {"zyk\xFF.dll", "ZYK\xFF.DLL", true}, // no UTF-8: its ASCII letters still fold
      {"a\xF0\x9F\x98\x80", "A\xF0\x9F\x98\x80", true},
      {"a\xED\xA0\x80", "A\xED\xA0\x80", true}, // an encoded surrogate is no UTF-8 either
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(zApi::FoldedName(c.a) == zApi::FoldedName(c.b), c.same);
  }
  EXPECT_EQ(zApi::FoldedName("lib/Zyk.dll"), "LIB/ZYK.DLL");
  EXPECT_EQ(zApi::FoldedName("\u03c3\u03c2\u0131\u017f\u00df\u00b5"), "\u03a3\u03c2\u0131\u017f\u00df\u00b5");
  EXPECT_EQ(zApi::FoldedName("\u0101\u0130\u0149\uff41"), "\u0100\u0130\u0149\uff21"); // ŉ has no upper case of one letter
}
