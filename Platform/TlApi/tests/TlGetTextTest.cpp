// The text catalogue: identity without a translation, lookups by domain and context, stable answers.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>

using namespace Tl::TlGetText;
using Tl::Testing::CatalogueFiller;

TEST(TlApi_TlGetText, WithoutATranslationTheMsgidItselfIsAnswered) {
  const char* msgid = "Running Mode";
  // EXPECT_EQ on two const char* compares addresses, so the untranslated answer must be the
  // caller's own pointer, not an equal copy.
  EXPECT_EQ(DGetText("nd", msgid), msgid);
  EXPECT_EQ(DPGetText("nd", "MmtTitle", msgid), msgid);
  EXPECT_EQ(DGetText(nullptr, msgid), msgid);
  // A null msgid answers an empty string. EXPECT_STREQ treats null and "" as different, so a null
  // answer would fail here.
  EXPECT_STREQ(DGetText("nd", nullptr), "");
  EXPECT_STREQ(DPGetText("nd", "MmtTitle", nullptr), "");
}

TEST(TlApi_TlGetText, LookupsMatchDomainContextAndMsgid) {
  CatalogueFiller catalogue;
  // The three-argument Add has no context, which DGetText reads; the four-argument Add sets a
  // context, which DPGetText reads.
  catalogue.Add("nd", "Width", "Breite")
      .Add("nd", "MmtTitle", "Width", "Messbreite")
      .Add("BE", "beApp", "Width (X)", "Breite (X)");
  struct Case {
    const char* domain;
    const char* context; // null: DGetText
    const char* msgid;
    const char* expected;
  };
  const Case cases[] = {
      {"nd", nullptr, "Width", "Breite"},
      {"nd", "MmtTitle", "Width", "Messbreite"},
      {"nd", "ToolDataTitle", "Width", "Width"},
      {"nd", "", "Width", "Width"},      // an empty context is a context, not the plain domain
      {"other", nullptr, "Width", "Width"},
      {"BE", "beApp", "Width (X)", "Breite (X)"},
      {"BE", nullptr, "Width (X)", "Width (X)"},
      {"nd", nullptr, "width", "width"}, // case matters
  };
  for (const Case& c : cases) {
    // The trace labels each failure by domain, context and msgid, with "-" for no context. For
    // example, "nd|-|Width".
    SCOPED_TRACE(std::string(c.domain) + "|" + (c.context ? c.context : "-") + "|" + c.msgid);
    const char* answer = c.context != nullptr ? DPGetText(c.domain, c.context, c.msgid) : DGetText(c.domain, c.msgid);
    EXPECT_STREQ(answer, c.expected);
  }
  // A null context is the plain domain.
  EXPECT_STREQ(DPGetText("nd", nullptr, "Width"), "Breite");
}

TEST(TlApi_TlGetText, AnsweredTextsStayValidAfterReplacementAndClearing) {
  const char* first = nullptr;
  const char* second = nullptr;
  {
    CatalogueFiller catalogue;
    catalogue.Add("nd", "Gain", "Verstaerkung");
    first = DGetText("nd", "Gain");
    catalogue.Add("nd", "Gain", std::string(200, 'g')); // a longer text replaces it
    second = DGetText("nd", "Gain");
    EXPECT_EQ(std::string(second), std::string(200, 'g'));
  }
  // The filler cleared the catalogue at its end; earlier answers still read as they did.
  EXPECT_STREQ(DGetText("nd", "Gain"), "Gain");
  // Both pointers were taken before the replacement and before the filler cleared the catalogue,
  // and both must still read their old texts.
  EXPECT_STREQ(first, "Verstaerkung");
  EXPECT_EQ(std::string(second), std::string(200, 'g'));
}

// Four threads each add and read back 200 entries at the same time, giving 800 distinct msgids in
// the "nd" domain.
TEST(TlApi_TlGetText, ConcurrentFillingAndLookupsAgree) {
  CatalogueFiller catalogue;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) {
        const std::string msgid = "Label " + std::to_string(t) + "." + std::to_string(i);
        const std::string text = "Text " + std::to_string(t) + "." + std::to_string(i);
        // A null context stores the entry where DGetText reads it, as the null-context lookup in
        // the previous test also shows.
        AddTranslation("nd", nullptr, msgid.c_str(), text.c_str());
        EXPECT_EQ(std::string(DGetText("nd", msgid.c_str())), text);
        // An untranslated msgid must keep answering itself while other threads are adding entries.
        EXPECT_STREQ(DGetText("nd", "Untranslated"), "Untranslated");
      }
    });
  for (auto& thread : threads) thread.join();
  // The last entry of thread 3 (i = 199) must still answer after all the joins, so none of the
  // concurrent additions may have been lost.
  EXPECT_STREQ(DGetText("nd", "Label 3.199"), "Text 3.199");
}
