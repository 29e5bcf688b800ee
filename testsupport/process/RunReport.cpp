/*
 * Keeps the latest program runs in process-wide state under one mutex and prints them beneath a
 * failed GoogleTest assertion. RunProgram hands each run to RecordRun, which keeps the newest
 * eight and counts the ones pushed out. TakeRunReport empties that state and formats it. The
 * listener calls TakeRunReport at every test start, discarding earlier runs, and on each failed
 * part result, so only the first failure after the runs shows them.
 */
#include "RunReport.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <mutex>
#include <sstream>

namespace ZykTest {
namespace {

// What a report holds at most: the newest runs, the end of each stream (where a failure is told).
constexpr size_t kRunsKept = 8;
// Streams longer than this show only their last 16 KiB.
constexpr size_t kStreamTail = 16 * 1024;

// A function-local static is built on first use, so RecordRun does not depend on the order of
// static initialisation across files.
std::mutex& Guard() {
  static std::mutex guard;
  return guard;
}

// `dropped` counts the runs pushed out of `runs` since the last report.
struct Kept {
  std::deque<RunRecord> runs;
  size_t dropped = 0;
};

Kept& Runs() {
  static Kept kept;
  return kept;
}

void PutStream(std::ostringstream& report, const char* name, const std::string& text) {
  report << "  " << name;
  if (text.empty()) {
    report << ": nothing\n";
    return;
  }
  // A 20000-byte stream is shown as "(its last 16384 of 20000 bytes)". The tail can begin in the
  // middle of a line.
  if (text.size() > kStreamTail)
    report << " (its last " << kStreamTail << " of " << text.size() << " bytes)";
  report << ":\n";
  std::istringstream lines(text.size() > kStreamTail ? text.substr(text.size() - kStreamTail) : text);
  for (std::string line; std::getline(lines, line);) {
    // The '\r' of a "\r\n" line ending is removed so that report lines end alike.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    report << "    | " << line << "\n";
  }
}

// Shows the runs under a failed assertion, the first failure after them; runs of passing tests go
// with the next test's start.
class RunReporter : public ::testing::EmptyTestEventListener {
  // The report is taken and thrown away, so runs of a passing test never show.
  void OnTestStart(const ::testing::TestInfo&) override { TakeRunReport(); }
  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    if (!result.failed()) return;
    const std::string report = TakeRunReport();
    if (report.empty()) return;
    // Written straight to stdout. Because the listener sits behind GoogleTest's printer, this
    // lands after the failure text.
    std::fwrite(report.data(), 1, report.size(), stdout);
    std::fflush(stdout);
  }
};

// Registered before main runs, behind GoogleTest's own printer, in every test program that runs programs.
[[maybe_unused]] const bool kRegistered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new RunReporter);
  // The value only forces the listener to be appended during static initialisation. GoogleTest's
  // listener list takes ownership of it.
  return true;
}();

} // namespace

void RecordRun(RunRecord record) {
  const std::lock_guard<std::mutex> lock(Guard());
  Kept& kept = Runs();
  kept.runs.push_back(std::move(record));
  // The ninth run pushes out the oldest and sets `dropped` to 1.
  if (kept.runs.size() > kRunsKept) {
    kept.runs.pop_front();
    ++kept.dropped;
  }
}

std::string TakeRunReport() {
  Kept kept;
  {
    const std::lock_guard<std::mutex> lock(Guard());
    // Swapped out under the lock and formatted without it. Runs() is left empty, with `dropped` at
    // zero.
    std::swap(kept, Runs());
  }
  if (kept.runs.empty()) return {};
  std::ostringstream report;
  report << "The programs this test ran";
  if (kept.dropped) report << " (the " << kept.dropped << " before these not shown)";
  report << ":\n";
  for (const RunRecord& r : kept.runs) {
    report << "- " << Utf8(r.program);
    for (const std::string& arg : r.args) report << " \"" << arg << "\"";
    report << "\n";
    if (!r.workingFolder.empty()) report << "  in " << Utf8(r.workingFolder) << "\n";
    for (const auto& [key, value] : r.env) report << "  with " << key << "=" << value << "\n";
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(r.took).count();
    report << "  ";
    // A run that timed out is reported as such, even though its exitCode is -1.
    if (r.run.timedOut) report << "ended by the test's bound";
    else if (!r.refused.empty()) report << "not started: " << r.refused;
    else report << "exit status " << r.run.exitCode;
    // Tenths are truncated: 2345 ms prints "2.3 s".
    report << " after " << ms / 1000 << "." << (ms % 1000) / 100 << " s\n";
    PutStream(report, "standard output", r.run.out);
    PutStream(report, "standard error", r.run.err);
  }
  return report.str();
}

} // namespace ZykTest
