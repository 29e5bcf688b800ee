/*
 * ProgressMeter writes to one stream under one mutex. StartStep sets the step and when the first
 * line is due. Update shows the counts when a line is due: on a terminal it redraws every 0.25 s,
 * and in a log it prints a line every 5 s. Writing and Written show the writing state, but only on
 * a terminal. Summary ends the writing state and prints the totals. Line clears the in-place line
 * before printing, and LineBuffer splits streamed text into whole lines that it passes to Line.
 */
#include "Progress.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace TlPryx {
namespace {

constexpr double kInPlaceInterval = 0.25; // seconds between redraws of the terminal line
constexpr double kLinesInterval = 5.0;    // seconds between lines in a log

std::string Fixed(double value, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

// Sets a second; below one a second (large surfaces), the time a set takes, which "0 sets/s" would hide.
std::string Rate(size_t sets, double seconds) {
  // For example, 3 sets in 6 s gives a rate of 0.5, shown as "2.00 s a set". With 0 sets the
  // result is "0 sets/s".
  if (seconds <= 0) return "- sets/s";
  const double rate = static_cast<double>(sets) / seconds;
  if (sets > 0 && rate < 1) return Fixed(seconds / static_cast<double>(sets), 2) + " s a set";
  return Fixed(rate, 0) + " sets/s";
}

std::string Sets(size_t sets) { return std::to_string(sets) + (sets == 1 ? " input set" : " input sets"); }

// The writing line's parts: a bar and "25%, 1 of 4 files", the share by rows (rounded down, so 100%
// only when all are written), then the files being written by name.
void WritingParts(const WriteProgress::State& state, ProgressLineParts& parts) {
  // The min caps rowsDone at rows. For example, 399 of 400 rows gives 0.9975, which the int cast
  // shows as 99%.
  const double share =
      state.rows == 0 ? 0.0 : static_cast<double>(std::min(state.rowsDone, state.rows)) / static_cast<double>(state.rows);
  parts.share = share;
  parts.tail = std::to_string(static_cast<int>(share * 100)) + "%, " + std::to_string(state.filesDone) + " of " +
               std::to_string(state.files) + (state.files == 1 ? " file" : " files");
  parts.files = state.writing;
}

} // namespace

ProgressMeter::ProgressMeter(std::ostream* out, ProgressDisplay display, Clock clock, Columns columns)
    : out_(out), display_(display), clock_(std::move(clock)),
      columns_(columns ? std::move(columns) : Columns(&ProgressColumns)) {}

// The stream is flushed before mutex_ is taken, because any text it passes on goes through Line,
// which locks mutex_ itself.
ProgressMeter::~ProgressMeter() {
  lineStream_.flush();
  std::lock_guard lock(mutex_);
  ClearInPlace();
}

double ProgressMeter::Now() const {
  if (clock_) return clock_();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void ProgressMeter::ClearInPlace() {
  if (!lineShown_) return;
  *out_ << "\r\x1b[K" << std::flush;
  lineShown_ = false;
}

void ProgressMeter::StartStep(const std::string& step) {
  std::lock_guard lock(mutex_);
  writing_ = nullptr;
  step_ = step;
  stepStart_ = Now();
  // The first progress line is due one interval after the step starts, so a step that is shorter
  // than that shows only its summary.
  nextShow_ = stepStart_ + (display_ == ProgressDisplay::InPlace ? kInPlaceInterval : kLinesInterval);
}

void ProgressMeter::Update(size_t sets, const std::function<double()>& shareRead) {
  if (!out_ || display_ == ProgressDisplay::Quiet) return;
  const double now = Now();
  std::lock_guard lock(mutex_);
  // For example, in Lines mode a step that starts at t=100 is due at 105, so an Update at t=103
  // shows nothing.
  if (now < nextShow_) return;
  ProgressLineParts parts{step_, Sets(sets) + ", " + Rate(sets, now - stepStart_), -1, "", {}};
  // shareRead is called only here, after the due-time check, so its cost is paid only when a line
  // is shown.
  const double share = shareRead ? shareRead() : -1;
  if (share >= 0) parts.head += ", " + Fixed(share * 100, 0) + "% read";
  if (display_ == ProgressDisplay::InPlace) {
    ShowInPlace(parts);
    nextShow_ = now + kInPlaceInterval;
  } else {
    *out_ << "tlpryx: " << step_ << ": " << parts.head << "\n" << std::flush;
    nextShow_ = now + kLinesInterval;
  }
}

void ProgressMeter::Writing(size_t sets, const WriteProgress* progress) {
  if (!out_ || display_ != ProgressDisplay::InPlace) return;
  const double now = Now();
  std::lock_guard lock(mutex_);
  writingSets_ = sets;
  writing_ = progress;
  ShowWriting();
  nextShow_ = now + kInPlaceInterval;
}

void ProgressMeter::Written() {
  // The unlocked read lets writer threads return without locking while nothing is being written.
  // The check is repeated under the lock because Summary may have cleared the pointer in between.
  if (writing_.load() == nullptr || !out_ || display_ != ProgressDisplay::InPlace) return;
  const double now = Now();
  std::lock_guard lock(mutex_);
  if (now < nextShow_ || writing_.load() == nullptr) return;
  ShowWriting();
  nextShow_ = now + kInPlaceInterval;
}

void ProgressMeter::ShowWriting() {
  const WriteProgress* progress = writing_.load();
  // Without a progress object, or before any file is counted, the line keeps saying "writing the
  // outputs".
  const WriteProgress::State state = progress ? progress->Now() : WriteProgress::State{};
  ProgressLineParts parts{step_, Sets(writingSets_) + " run, writing ", -1, "the outputs", {}};
  if (state.files > 0) WritingParts(state, parts);
  ShowInPlace(parts);
}

void ProgressMeter::ShowInPlace(const ProgressLineParts& parts) {
  *out_ << "\r" << FitProgressLine(parts, columns_()) << "\x1b[K" << std::flush;
  lineShown_ = true;
}

std::string ProgressMeter::FormatSummary(const StepSummary& s) {
  std::string outputs;
  for (const auto& [kind, count] : s.outputs) {
    if (count == 0) continue;
    outputs += (outputs.empty() ? "" : ", ") + std::to_string(count) + " " + kind;
  }
  return "tlpryx: " + s.step + ": " + Sets(s.inputSets) + " in " + Fixed(s.seconds, 2) + " s, " +
         Rate(s.inputSets, s.seconds) + "; outputs: " + (outputs.empty() ? "none" : outputs) + "; tool " +
         Fixed(s.toolSeconds, 2) + " s, writing " + Fixed(s.writeSeconds, 2) + " s, waiting for input " +
         Fixed(s.inputWaitSeconds, 2) + " s";
}

void ProgressMeter::Summary(const StepSummary& summary) {
  {
    std::lock_guard lock(mutex_);
    // The pointer is cleared even in quiet mode, so later Written calls return at once and the
    // WriteProgress is no longer read.
    writing_ = nullptr;
  }
  if (!out_ || display_ == ProgressDisplay::Quiet) return;
  Line(FormatSummary(summary));
}

void ProgressMeter::Line(const std::string& text) {
  if (!out_) return;
  std::lock_guard lock(mutex_);
  ClearInPlace();
  *out_ << text << "\n" << std::flush;
  // A due time of 0 makes the next Update or Written redraw at once, which restores the line that
  // was just cleared.
  if (display_ == ProgressDisplay::InPlace) nextShow_ = 0; // redraw the progress line at the next input set
}

ProgressMeter::LineBuffer::int_type ProgressMeter::LineBuffer::overflow(int_type c) {
  // EOF is answered with not_eof, so the stream does not take it as a failure.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char one = traits_type::to_char_type(c);
  xsputn(&one, 1);
  return c;
}

std::streamsize ProgressMeter::LineBuffer::xsputn(const char* text, std::streamsize count) {
  std::lock_guard lock(mutex_);
  pending_.append(text, static_cast<size_t>(count));
  // Each complete line goes to Line without its '\n', and any unfinished rest waits in pending_.
  // The lock order is this buffer's mutex first and then the meter's mutex.
  for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
    meter_.Line(pending_.substr(0, end));
    pending_.erase(0, end + 1);
  }
  return count;
}

} // namespace TlPryx
