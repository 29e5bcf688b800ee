// The progress line tlpryx redraws in place, fitted to the terminal: a line as wide as the terminal
// wraps, and each redraw then leaves the first row of the last one behind.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace TlPryx {

// "tlpryx: STEP: " + head + "[#####     ] " + tail + ": FILE, FILE and N more".
struct ProgressLineParts {
  std::string step;
  std::string head;               // "8 input sets, 12 sets/s, 40% read", "8 input sets run, writing "
  double share = -1;              // of the bar filled (0..1); < 0: no bar
  std::string tail;               // "25%, 1 of 4 files", or nothing
  std::vector<std::string> files; // being written, in the order they began
};

// The line in at most `columns` - 1 columns, the last left free (a terminal that has filled its last
// column may wrap at the next character). What gives way first: the names of the files (two, one,
// none), then the step's name (cut to what fits, to no fewer than a few characters, ending in "..."),
// then the bar (half as long, then none); a line still too long is cut. Columns are counted as bytes
// of UTF-8, which no character takes fewer of; cuts fall between characters.
std::string FitProgressLine(const ProgressLineParts& parts, size_t columns);

// The terminal's width where standard error shows one: as the terminal or console says, else
// COLUMNS where it holds a number, else 80.
size_t ProgressColumns();

} // namespace TlPryx
