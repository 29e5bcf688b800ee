/*
 * Tests zLog handlers: zLogf formats a line and hands it to each registered pair of function and
 * receiver, or to stderr, with a newline, when no handler is registered. A pair registered twice
 * gets each line once, and removing a pair that is not registered answers zERROR_NOT_FOUND.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zApi/zLog.h>

namespace {

// Because the receiver is part of the pair, the same function with two vectors counts as two
// handlers.
void Collect(void* receiver, const char* line) { static_cast<std::vector<std::string>*>(receiver)->push_back(line); }

TEST(zApi_Log, LinesGoToEveryHandlerUntilRemoved) {
  std::vector<std::string> first, second;
  ASSERT_EQ(zLog_AddHandler(&Collect, &first), zOK);
  ASSERT_EQ(zLog_AddHandler(&Collect, &second), zOK);
  ASSERT_EQ(zLog_AddHandler(&Collect, &second), zOK); // once is enough
  zLogf("File not found: %s", "C:/a.tif");
  ASSERT_EQ(zLog_RemoveHandler(&Collect, &second), zOK);
  zLogf("Folder %s created.", "/x");
  ASSERT_EQ(zLog_RemoveHandler(&Collect, &first), zOK);
  EXPECT_EQ(first, (std::vector<std::string>{"File not found: C:/a.tif", "Folder /x created."}));
  EXPECT_EQ(second, (std::vector<std::string>{"File not found: C:/a.tif"}));
  EXPECT_EQ(zLog_RemoveHandler(&Collect, &first), zERROR_NOT_FOUND);
  EXPECT_EQ(zLog_AddHandler(nullptr, nullptr), zERROR_PARAMETER);
}

TEST(zApi_Log, LongLinesAreNotCut) {
  std::vector<std::string> lines;
  ASSERT_EQ(zLog_AddHandler(&Collect, &lines), zOK);
  const std::string longText(10000, 'q');
  zLogf("%s!", longText.c_str());
  // The handler is removed before the ASSERT, so a failure cannot leave it registered for later
  // tests.
  zLog_RemoveHandler(&Collect, &lines);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], longText + "!");
}

// This test needs the earlier tests to have removed all their handlers.
TEST(zApi_Log, WithoutHandlersLinesGoToStderr) {
  testing::internal::CaptureStderr();
  zLogf("Checking existence of %s", "a.tif");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Checking existence of a.tif\n");
}

void RemoveSelf(void* receiver, const char* line) {
  static_cast<std::vector<std::string>*>(receiver)->push_back(line);
  zLog_RemoveHandler(&RemoveSelf, receiver);
  zLogf("from inside a handler"); // no deadlock; goes to whoever is left
}

TEST(zApi_Log, HandlersMayLogAndRemoveThemselves) {
  std::vector<std::string> once, all;
  ASSERT_EQ(zLog_AddHandler(&RemoveSelf, &once), zOK);
  ASSERT_EQ(zLog_AddHandler(&Collect, &all), zOK);
  zLogf("one");
  zLogf("two");
  zLog_RemoveHandler(&Collect, &all);
  EXPECT_EQ(once, (std::vector<std::string>{"one"}));
  // The nested line comes first: RemoveSelf was called with "one" before Collect was, and the line
  // it logged from inside reached Collect at once. After removing itself, RemoveSelf receives
  // nothing more.
  EXPECT_EQ(all, (std::vector<std::string>{"from inside a handler", "one", "two"}));
}

} // namespace
