// The progress line fitted to the terminal's width: what gives way in which order, and no line that
// reaches the last column.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Progress.h"
#include "ProgressLine.h"

using namespace TlPryx;

namespace {

// Too long to show whole in 80 columns, so the cases below must cut it.
const std::string kLong = "a_step_named_as_long_as_a_user_might_name_it_in_a_job_file"; // 58 characters
// Three names, so the "and 1 more" and "and 2 more" endings are counted against this list.
const std::vector<std::string> kThree = {"Surface_6.png", "Surface_7.tif", "Surface_7.srf"};

// A writing-phase line at 85%; the 0.85 fraction drives the bar, with 20 cells giving 17 '#' and 3
// blanks.
ProgressLineParts Writing(const std::string& step, std::vector<std::string> files) {
  return {step, "8 input sets run, writing ", 0.85, "85%, 20 of 24 files", std::move(files)};
}

} // namespace

// Widths fall from 200: first the file names give way (two names, then one, then none), then the
// bar shrinks to 10 cells (8 '#', from 0.85*10 = 8.5) and disappears, and last the text is cut at
// a word; a -1 fraction never draws a bar.
TEST(TlPryx_ProgressLine, FileNamesThenTheStepThenTheBarGiveWay) {
  struct Case {
    const char* name;
    ProgressLineParts parts;
    size_t columns;
    std::string line;
  };
  // The long-step cases cut the name with "..." just enough to end one column short: 8 + 24 + 2 +
  // 26 + 19 = 79 for 80 columns; 0.999 of 20 cells gives 19, so the bar is full only at 1.
  const Case cases[] = {
      {"wide: all", Writing("load", kThree), 200,
       "tlpryx: load: 8 input sets run, writing [#################   ] 85%, 20 of 24 files: Surface_6.png, "
       "Surface_7.tif and 1 more"},
      {"one name", Writing("load", kThree), 120,
       "tlpryx: load: 8 input sets run, writing [#################   ] 85%, 20 of 24 files: Surface_6.png and 2 more"},
      {"no names", Writing("load", kThree), 100,
       "tlpryx: load: 8 input sets run, writing [#################   ] 85%, 20 of 24 files"},
      {"80 columns: a shorter bar", Writing("load", kThree), 80,
       "tlpryx: load: 8 input sets run, writing [########  ] 85%, 20 of 24 files"},
      {"no bar, to the last column but one", Writing("load", kThree), 60,
       "tlpryx: load: 8 input sets run, writing 85%, 20 of 24 files"},
      {"cut", Writing("load", kThree), 40, "tlpryx: load: 8 input sets run, writing"},
      {"a long step: no names, its name cut, no bar", Writing(kLong, kThree), 80,
       "tlpryx: a_step_named_as_long_...: 8 input sets run, writing 85%, 20 of 24 files"},
      {"a long step whose line fits", Writing(kLong, {}), 200,
       "tlpryx: " + kLong + ": 8 input sets run, writing [#################   ] 85%, 20 of 24 files"},
      {"a long step writing the outputs", {kLong, "1 input set run, writing ", -1, "the outputs", {}}, 80,
       "tlpryx: a_step_named_as_long_as_a_user...: 1 input set run, writing the outputs"},
      {"a long step reading", {kLong, "8 input sets, 12 sets/s, 40% read", -1, "", {}}, 80,
       "tlpryx: a_step_named_as_long_as_a_user_mi...: 8 input sets, 12 sets/s, 40% read"},
      {"a bar full only when all is done", {"s", "1 input set run, writing ", 0.999, "99%, 0 of 1 file", {"a.tif"}}, 100,
       "tlpryx: s: 1 input set run, writing [################### ] 99%, 0 of 1 file: a.tif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = FitProgressLine(c.parts, c.columns);
    EXPECT_EQ(line, c.line);
    // Every line is strictly shorter than the width, so it never reaches the last column.
    EXPECT_LT(line.size(), c.columns);
  }
}

// Names in other scripts are cut between characters, never inside one, and their bytes (no fewer than
// the columns they take) stay within the width.
TEST(TlPryx_ProgressLine, CutsFallBetweenCharacters) {
  const std::string step = "Δοκιμή 測定 Δοκιμή 測定 Δοκιμή 測定 Δοκιμή 測定"; // 83 bytes
  // Trying every width from 10 to 120 makes the cut fall at every byte offset of the multi-byte
  // name.
  for (size_t columns = 10; columns <= 120; ++columns) {
    SCOPED_TRACE(columns);
    for (const ProgressLineParts& parts : {Writing(step, {"Καμπύλη_測定.tif", "b.png"}),
                                           ProgressLineParts{step, "3 input sets, 1 sets/s", -1, "", {}}}) {
      const std::string line = FitProgressLine(parts, columns);
      EXPECT_LT(line.size(), columns);
      // Each character's bytes whole: a lead byte is followed by as many continuation bytes as it says.
      for (size_t i = 0; i < line.size();) {
        const auto lead = static_cast<unsigned char>(line[i]);
        // The lead byte gives the character's length: below 0x80 one byte, from 0xF0 four, from
        // 0xE0 three, otherwise two; the Greek letters here take two bytes and the CJK ones three.
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // A continuation byte (top bits 10) where a character should begin means a cut fell inside
        // a character.
        ASSERT_NE(lead & 0xC0, 0x80) << line;
        // The whole character must fit before the end of the line.
        ASSERT_LE(i + length, line.size()) << line;
        for (size_t k = 1; k < length; ++k) ASSERT_EQ(static_cast<unsigned char>(line[i + k]) & 0xC0, 0x80) << line;
        i += length;
      }
    }
  }
}

// The meter asks the width at each redraw: an 80-column terminal gets no redraw that fills a row, a
// narrowed one the narrower line.
TEST(TlPryx_Progress, RedrawsFitTheTerminalAsItIsNow) {
  std::ostringstream out;
  double now = 0;
  // The meter reads time and width through lambdas over these locals, so changing them between
  // calls changes what it sees.
  size_t columns = 80;
  {
    ProgressMeter meter(&out, ProgressDisplay::InPlace, [&now] { return now; }, [&columns] { return columns; });
    WriteProgress progress([&meter] { meter.Written(); });
    meter.StartStep(kLong);
    now = 1;
    meter.Update(8, [] { return 0.4; });
    progress.Expect({24, 2400});
    now = 2;
    meter.Writing(8, &progress);
    progress.Arrive({24, 2400});
    std::vector<std::unique_ptr<WriteProgress::File>> files;
    for (const std::string& name : kThree) files.push_back(progress.Begin(name, 100));
    now = 3;
    files[0]->Done();
    // The width drops to 50 before the second file finishes, so only the last redraw must fit 50
    // columns.
    columns = 50;
    now = 4;
    files[1]->Done();
  }
  const std::string text = out.str();
  std::vector<std::string> redraws;
  // Each redraw starts at a carriage return and runs to the next erase-to-end-of-line escape;
  // empty stretches, which are bare clears, are skipped.
  for (size_t at = 0; (at = text.find('\r', at)) != std::string::npos; ++at) {
    const size_t end = text.find("\x1b[K", at);
    if (end > at + 1) redraws.push_back(text.substr(at + 1, end - at - 1));
  }
  // Exactly four redraws with text are expected; the first three must fit 80 columns and the
  // fourth 50.
  ASSERT_EQ(redraws.size(), 4u) << text;
  for (size_t i = 0; i < redraws.size(); ++i) EXPECT_LT(redraws[i].size(), i < 3 ? 80u : 50u) << redraws[i];
  // At 50 columns the long step name is cut down to "a_step_na...".
  EXPECT_EQ(redraws[3].rfind("tlpryx: a_step_na...: 8 input sets run, writing ", 0), 0u) << redraws[3];
}
