/*
 * Tests the C text functions that copy, append, format and compare NUL-terminated text into caller
 * buffers whose size counts the terminator, and the zString object. A refused copy, append or
 * format returns a status and leaves empty text. The Buffer helper shows that such a call wrote a
 * zero at the start and nothing after it. Comparisons answer -1, 0 or 1, and null reads as empty
 * text.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <zApi/zString.h>

namespace {

// A buffer pre-filled with 'x' beyond its zero, to see whether a refused call wrote a cut copy.
struct Buffer {
  // capacity 'x' bytes end in a zero of their own, so the buffer reads as a string even if the
  // call writes nothing.
  explicit Buffer(zSize capacity) : bytes(capacity + 1, 'x') { bytes[capacity] = '\0'; }
  char* data() { return bytes.data(); }
  // True when every byte from `from` up to the final zero is still 'x'. find_first_not_of then
  // stops at that zero, at size()-1; UntouchedAfter(1) allows only byte 0 to change.
  bool UntouchedAfter(zSize from) const { return bytes.find_first_not_of('x', from) == bytes.size() - 1; }
  std::string bytes;
};

struct CopyCase {
  const char* src;
  zSize capacity;
  zStatus status;
  const char* result;
};

TEST(zApi_Strings, CopyRefusesWhatDoesNotFitAndLeavesEmptyText) {
  // The capacity counts the zero: "abc" needs 4 bytes, so "abcd" in 4 is refused.
  const CopyCase cases[] = {
      {"abc", 4, zOK, "abc"},              // text plus its zero fills the buffer exactly
      {"abcd", 4, zERROR_BUFFER_SIZE, ""}, // one character too many
      {"", 1, zOK, ""},
      {"a", 1, zERROR_BUFFER_SIZE, ""},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.src);
    Buffer buffer(c.capacity);
    EXPECT_EQ(zStrCopy(buffer.data(), c.capacity, c.src), c.status);
    EXPECT_STREQ(buffer.data(), c.result);
    if (c.status != zOK) {
      EXPECT_TRUE(buffer.UntouchedAfter(1)) << buffer.bytes;
    }
  }
}

// A null source still empties the destination; a null destination or zero capacity is refused.
TEST(zApi_Strings, CopyMissingArgumentsAreParameterErrors) {
  char buffer[8] = "keep";
  EXPECT_EQ(zStrCopy(buffer, sizeof buffer, nullptr), zERROR_PARAMETER);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(zStrCopy(nullptr, 8, "a"), zERROR_PARAMETER);
  EXPECT_EQ(zStrCopy(buffer, 0, "a"), zERROR_PARAMETER);
}

// CopyN copies the lesser of the length and the source's own length; 4 of "abcdef" needs 5 bytes.
TEST(zApi_Strings, CopyNTakesAtMostLengthCharacters) {
  char buffer[4];
  EXPECT_EQ(zStrCopyN(buffer, sizeof buffer, "abcdef", 3), zOK);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(zStrCopyN(buffer, sizeof buffer, "ab", 10), zOK); // stops at the source's end
  EXPECT_STREQ(buffer, "ab");
  EXPECT_EQ(zStrCopyN(buffer, sizeof buffer, "abcdef", 4), zERROR_BUFFER_SIZE);
  EXPECT_STREQ(buffer, "");
}

// A refused append empties the whole buffer, losing the text already there. A destination with no
// zero within its size is refused and gets a zero at byte 0.
TEST(zApi_Strings, AppendWholeOrRefused) {
  char buffer[8] = "abc";
  EXPECT_EQ(zStrAppend(buffer, sizeof buffer, "defg"), zOK); // 7 characters and the zero
  EXPECT_STREQ(buffer, "abcdefg");
  EXPECT_EQ(zStrAppend(buffer, sizeof buffer, "h"), zERROR_BUFFER_SIZE);
  EXPECT_STREQ(buffer, "");
  char unterminated[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(zStrAppend(unterminated, sizeof unterminated, ""), zERROR_PARAMETER);
  EXPECT_EQ(unterminated[0], '\0');
}

// "ab-12" is 5 characters and needs 6 bytes.
TEST(zApi_Strings, PrintfRefusesWithoutWritingACutCopy) {
  Buffer fits(6);
  EXPECT_EQ(zStrPrintf(fits.data(), 6, "%s-%d", "ab", 12), zOK);
  EXPECT_STREQ(fits.data(), "ab-12");

  Buffer tooSmall(5);
  EXPECT_EQ(zStrPrintf(tooSmall.data(), 5, "%s-%d", "ab", 12), zERROR_BUFFER_SIZE);
  EXPECT_STREQ(tooSmall.data(), "");
  EXPECT_TRUE(tooSmall.UntouchedAfter(1)) << tooSmall.bytes;

  // The suffix format of the barcode tool's learning log, into 63 characters.
  char suffix[64];
  EXPECT_EQ(zStrPrintf(suffix, 63, " (%d)", 7), zOK);
  EXPECT_STREQ(suffix, " (7)");
}

struct CompareCase {
  const char* a;
  const char* b;
  int exact;
  int lower;
};

TEST(zApi_Strings, ComparisonsAnswerSignsAndReadNullAsEmpty) {
  // Exact comparison is by byte, so uppercase sorts first and "[x]" follows "[X]". The last case
  // shows CompareLower does not fold bytes above 0x7F.
  const CompareCase cases[] = {
      {"abc", "abc", 0, 0},   {"Resource", "resource", -1, 0}, {"abc", "abd", -1, -1},
      {"b", "A", 1, 1},       {"ab", "abc", -1, -1},           {"[x]", "[X]", 1, 0},
      {nullptr, "", 0, 0},    {nullptr, "a", -1, -1},          {"\xc3\x84", "\xc3\xa4", -1, -1},
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " / " + (c.b ? c.b : "(null)"));
    EXPECT_EQ(zStrCompare(c.a, c.b), c.exact);
    EXPECT_EQ(zStrCompareLower(c.a, c.b), c.lower);
    EXPECT_EQ(zStrEquals(c.a, c.b), c.exact == 0 ? 1 : 0);
  }
  // CompareN looks at the first n characters only; at n=2, '1' against '0' answers 1.
  EXPECT_EQ(zStrCompareN("14-abc", "14-xyz", 3), 0);
  EXPECT_EQ(zStrCompareN("14-abc", "0-abc", 2), 1);
  EXPECT_EQ(zStrLength(nullptr), 0u);
  EXPECT_EQ(zStrLength("abc"), 3u);
}

TEST(zApi_Strings, StringObjectsKeepTheirText) {
  char source[] = "first";
  zString str = nullptr;
  ASSERT_EQ(zString_Construct(&str, source, nullptr), zOK);
  source[0] = 'F'; // the object holds its own copy
  EXPECT_STREQ(zString_Text(str), "first");
  EXPECT_EQ(zObject_Kind(str), zKIND_STRING);
  EXPECT_EQ(zObject_Destroy(str), zOK);

  EXPECT_STREQ(zString_Text(nullptr), "");
  EXPECT_EQ(zString_Construct(nullptr, "x", nullptr), zERROR_PARAMETER);
  ASSERT_EQ(zString_Construct(&str, nullptr, nullptr), zOK);
  EXPECT_STREQ(zString_Text(str), "");
  zObject_Destroy(str);
}

} // namespace
