// What tlpryx shows while a job runs. On a terminal, one line updated in place (input sets done, rate,
// share of the input read; then, while the outputs are written, a bar of the rows written with the
// files done and those being written), fitted to the terminal's width; otherwise such a line every few seconds, so that a log stays
// short, and nothing of the writing. Each step ends with a summary line. Tool log lines and notices go out whole, below the progress line;
// quiet shows only those.
#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

#include "OutputWriter.h"
#include "ProgressLine.h"
#include "WriteProgress.h"

namespace TlPryx {

enum class ProgressDisplay { Quiet, Lines, InPlace };

struct StepSummary {
  std::string step;
  size_t inputSets = 0;
  OutputCounts outputs;
  double seconds = 0;      // from the tool's Start until every output is written
  double toolSeconds = 0;  // inside the tool
  double writeSeconds = 0; // writing its outputs
  double inputWaitSeconds = 0; // the tool's thread waiting for input sets to be read
};

class ProgressMeter {
public:
  using Clock = std::function<double()>; // seconds from any fixed point
  using Columns = std::function<size_t()>; // the terminal's width, asked at each redraw

  // `out` may be null: nothing is shown. Without `clock`, a steady clock; without `columns`, the width
  // of the terminal standard error shows (ProgressColumns).
  ProgressMeter(std::ostream* out, ProgressDisplay display, Clock clock = {}, Columns columns = {});
  ProgressMeter(const ProgressMeter&) = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;
  ~ProgressMeter();

  void StartStep(const std::string& step);
  // After each input set: `sets` done so far, `shareRead` of the input read (0..1, < 0 unknown, asked
  // only when a line is due).
  void Update(size_t sets, const std::function<double()>& shareRead);
  // The input sets are done and the outputs still being written (a large surface takes seconds): said
  // on the terminal line until the summary, with how far `progress` is when given (it must live until
  // the summary or the next step).
  void Writing(size_t sets, const WriteProgress* progress = nullptr);
  // The writer got further (from any thread): the terminal line shows it when a redraw is due.
  void Written();
  void Summary(const StepSummary& summary);
  // A whole line, without its '\n'.
  void Line(const std::string& text);
  // A stream whose lines go out through Line (for tool log records, from any thread).
  std::ostream& LineStream() { return lineStream_; }

  static std::string FormatSummary(const StepSummary& summary);

private:
  class LineBuffer : public std::streambuf {
  public:
    explicit LineBuffer(ProgressMeter& meter) : meter_(meter) {}

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;

  private:
    ProgressMeter& meter_;
    std::mutex mutex_;
    std::string pending_;
  };

  void ClearInPlace(); // with mutex_ held
  void ShowWriting();  // with mutex_ held
  void ShowInPlace(const ProgressLineParts& parts); // with mutex_ held
  double Now() const;

  std::ostream* out_;
  ProgressDisplay display_;
  Clock clock_;
  Columns columns_;
  std::mutex mutex_;
  std::string step_;
  double stepStart_ = 0;
  double nextShow_ = 0;
  bool lineShown_ = false; // an in-place line is on the terminal
  std::atomic<const WriteProgress*> writing_{nullptr}; // after Writing, until the summary
  size_t writingSets_ = 0;
  LineBuffer lineBuffer_{*this};
  std::ostream lineStream_{&lineBuffer_};
};

} // namespace TlPryx
