// Outputs written as they arrive: the step writer's files piece by piece and nothing left of an
// unfinished step, the writer thread's order, back-pressure and failures, input sets read ahead (and
// given back to be refilled), and the progress display, reading and writing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <sstream>

#include <Tl/Object.h>
#include <TlVision/TlVision.h>

#include "BackgroundWriter.h"
#include "HostError.h"
#include "InputPrefetch.h"
#include <host/HostTestSupport.h>
#include "OutputWriter.h"
#include "Progress.h"
#include "SurfaceMessages.h"
#include "SurfaceTiff.h"
#include "WorkerPool.h"
#include "WriteProgress.h"

namespace fs = std::filesystem;
using namespace TlPryx;
using namespace TlPryxTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

RecordedOutput Measurement(const std::string& output, size_t set, double value) {
  Tl::Object msg;
  EXPECT_EQ(TvMeasurementMsg_Construct(msg.Out(), value, 1, nullptr), zOK);
  return {output, TlPipe::Tools::OutputKind::Data, set, set, std::move(msg)};
}

RecordedOutput Text(const std::string& output, size_t set, const std::string& text) {
  Tl::Object msg;
  EXPECT_EQ(TvStringMsg_Construct(msg.Out(), text.data(), text.size(), nullptr), zOK);
  return {output, TlPipe::Tools::OutputKind::Data, set, set, std::move(msg)};
}

RecordedOutput Graphic(const std::string& output, size_t set) {
  Tl::Object msg;
  EXPECT_EQ(TpGraphic_Construct(msg.Out(), nullptr), zOK);
  return {output, TlPipe::Tools::OutputKind::Rendering, set, set, std::move(msg)};
}

RecordedOutput Surface(const std::string& output, size_t set, int16_t base) {
  SurfaceImage image;
  image.width = 3;
  image.length = 2;
  image.heights = {base, static_cast<int16_t>(base + 1), kNullHeight, 4, 5, 6};
  return {output, TlPipe::Tools::OutputKind::Data, set, set, MessageFromSurface(image, nullptr)};
}

} // namespace

// A measurement's line is written without a JSON value, and must read as the JSON library writes it:
// shortest exact doubles, integral ones with ".0", exponents, NaN and infinities as null.
TEST(TlPryx_StepOutputWriter, MeasurementLinesAreWhatTheJsonLibraryWrites) {
  struct Case {
    double value;
    bool valid;
    size_t set;
    bool withPosition;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {1.0, true, 0, false},           {-0.0, true, 7, false},        {0.1, false, 4000000000u, false},
      {1e15, true, 1, false},          {1e16, true, 1, false},         {1.5e-5, true, 2, false},
      {0.0001, true, 3, false},        {-123.456, true, 4, true},      {5e-324, true, 5, true},
      {1.7976931348623157e308, false, kOutsideInputSet, true},         {std::nan(""), false, 6, true},
      {inf, true, 8, false},           {-inf, true, 9, true},
  };
  for (const Case& c : cases) {
    Tl::Object msg;
    ASSERT_EQ(TvMeasurementMsg_Construct(msg.Out(), c.value, c.valid, nullptr), zOK);
    Json expected{
        {"set", c.set == kOutsideInputSet ? Json(nullptr) : Json(c.set)}, {"value", c.value}, {"valid", c.valid}};
    if (c.withPosition) {
      const zPoint3d64f position{c.value, -2.5, 1e-7};
      ASSERT_EQ(TvMeasurementMsg_SetPosition(msg.Get(), &position), zOK);
      expected["position"] = Json::array({position.x, position.y, position.z});
    }
    std::string line = "kept:";
    AppendMeasurementLine(line, msg.Get(), c.set);
    EXPECT_EQ(line, "kept:" + expected.dump() + "\n");
  }
}

TEST(TlPryx_StepOutputWriter, TextFilesGrowPieceByPieceIntoTheirWholeForm) {
  const std::pair<FileMode, int> writers[] = {{FileMode::Atomic, 0}, {FileMode::Staged, 0}, {FileMode::Staged, 2}};
  for (const auto& [mode, encoders] : writers) {
    SCOPED_TRACE((mode == FileMode::Atomic ? "atomic, " : "staged, ") + std::to_string(encoders) + " encoders");
    TempDir dir;
    StepOutputWriter writer(dir.Path(), mode, static_cast<size_t>(encoders));
    // More lines than one block of the text files holds.
    for (size_t set = 0; set < 3000; ++set) writer.Write(Measurement("B-x", set, static_cast<double>(set)));
    writer.Write(Text("B", 0, "first"));
    writer.Write(Graphic("Render", 0));
    writer.Write(Surface("Surface", 1, 10));
    writer.Write(Graphic("Render", 1));
    writer.Write(Text("B", 2, "second"));
    const WrittenOutputs written = writer.Finish();

    // Files of their own as they came, then .jsonl and .json by output id.
    EXPECT_THAT(written.files, ElementsAre("Surface_0.tif", "Surface_0.png", "Surface_0.srf", "B.jsonl", "B-x.jsonl",
                                          "Render.json"));
    EXPECT_EQ(ReadText(dir / "B.jsonl"), "{\"set\":0,\"text\":\"first\"}\n{\"set\":2,\"text\":\"second\"}\n");
    const std::string lines = ReadText(dir / "B-x.jsonl");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3000);
    EXPECT_THAT(lines, HasSubstr("{\"set\":2999,\"value\":2999.0,\"valid\":true}\n"));
    EXPECT_EQ(ReadText(dir / "Render.json"),
              "[\n  {\"set\":0,\"pointSets\":[],\"polylines\":[],\"labels\":[]},\n"
              "  {\"set\":1,\"pointSets\":[],\"polylines\":[],\"labels\":[]}\n]\n");
    EXPECT_EQ(ReadSurfaceTiff(dir / "Surface_0.tif").heights[1], 11);
    EXPECT_EQ(writer.Counts(), (OutputCounts{{"graphic", 2}, {"measurement", 3000}, {"string", 2}, {"surface", 1}}));
    // Nothing but the outputs: no temporary files.
    EXPECT_EQ(ListNames(dir.Path()).size(), 6u);
  }
}

TEST(TlPryx_StepOutputWriter, UnfinishedStepLeavesOnlyItsWholeFiles) {
  for (FileMode mode : {FileMode::Atomic, FileMode::Staged}) {
    TempDir dir;
    {
      StepOutputWriter writer(dir.Path(), mode);
      writer.Write(Measurement("Sum", 0, 1));
      writer.Write(Graphic("Render", 0));
      writer.Write(Surface("Surface", 0, 1));
      EXPECT_THROW(writer.Write(Measurement("../up", 1, 2)), HostError); // an id that cannot name a file
    } // no Finish: the run failed
    // The surface's files were whole when written; the text files never were.
    EXPECT_THAT(ListNames(dir.Path()), ElementsAre("Surface_0.png", "Surface_0.srf", "Surface_0.tif"));
  }
}

TEST(TlPryx_BackgroundWriter, WritesEverythingInOrderHoweverLittleMayWait) {
  for (const bool batched : {false, true})
  for (size_t maxPending : {size_t{1}, size_t{64} << 20}) {
    SCOPED_TRACE(std::to_string(maxPending) + (batched ? ", a set at a time" : ", one by one"));
    TempDir dir;
    StepOutputWriter writer(dir.Path(), FileMode::Staged);
    BackgroundWriter background(writer, maxPending);
    std::vector<RecordedOutput> sent;
    for (size_t set = 0; set < 500; ++set) {
      sent.push_back(Measurement("Sum", set, static_cast<double>(set)));
      if (set % 100 == 0) sent.push_back(Surface("Surface", set, static_cast<int16_t>(set)));
      if (batched) {
        background.Write(sent);
        EXPECT_TRUE(sent.empty());
      } else {
        for (RecordedOutput& one : sent) background.Write(std::move(one));
        sent.clear();
      }
    }
    const WrittenOutputs written = background.Finish();
    EXPECT_EQ(written.files.size(), 5u * 3 + 1);
    std::istringstream lines(ReadText(dir / "Sum.jsonl"));
    std::string line;
    for (size_t set = 0; set < 500; ++set) {
      ASSERT_TRUE(std::getline(lines, line));
      EXPECT_EQ(Json::parse(line)["set"], set);
    }
    EXPECT_EQ(ReadSurfaceTiff(dir / "Surface_4.tif").heights[0], 400);
  }
}

TEST(TlPryx_BackgroundWriter, FailedWriteReachesTheSenderAndStopsWriting) {
  for (size_t encoders : {0, 2}) {
  SCOPED_TRACE(encoders);
  TempDir dir;
  StepOutputWriter writer(dir / "gone", FileMode::Staged, encoders); // no such folder: every file fails
  BackgroundWriter background(writer, 1);
  std::string failure;
  size_t accepted = 0;
  try {
    for (; accepted < 100; ++accepted) background.Write(Surface("Surface", accepted, 1));
    background.Finish();
  } catch (const HostError& e) {
    failure = e.what();
  }
  EXPECT_THAT(failure, HasSubstr("No such file or directory"));
  EXPECT_LT(accepted, 100u); // the sender heard of it before the end: the queue holds few messages
  EXPECT_THROW(background.Write(Surface("Surface", 100, 1)), HostError);
  EXPECT_THROW(background.Finish(), HostError);
  }
}

TEST(TlPryx_BackgroundWriter, EndingWithoutFinishDropsWhatWaits) {
  TempDir dir;
  {
    StepOutputWriter writer(dir.Path(), FileMode::Staged);
    BackgroundWriter background(writer);
    for (size_t set = 0; set < 50; ++set) background.Write(Surface("Surface", set, 1));
  }
  // Whatever was written is whole; the text of an unfinished step is not there at all.
  for (const std::string& name : ListNames(dir.Path())) EXPECT_THAT(name, testing::StartsWith("Surface_"));
}

// Jobs run side by side, every one of them; the first failure stops the pool and reaches the
// submitter; a pool that goes away lets its running jobs end.
TEST(TlPryx_WorkerPool, RunsEveryJobAndReportsTheFirstFailure) {
  for (size_t threads : {0, 1, 3}) {
    SCOPED_TRACE(threads);
    std::atomic<int> ran{0};
    {
      WorkerPool pool(threads, 2);
      for (int i = 0; i < 200; ++i) pool.Submit([&] { ++ran; });
      pool.Wait();
      EXPECT_EQ(ran.load(), 200);

      std::string failure;
      try {
        for (int i = 0; i < 200; ++i)
          pool.Submit([&, i] {
            if (i == 10) throw HostError("job 10 failed");
            ++ran;
          });
        pool.Wait();
      } catch (const HostError& e) {
        failure = e.what();
      }
      EXPECT_EQ(failure, "job 10 failed");
      EXPECT_THROW(pool.Submit([] {}), HostError); // stopped
      EXPECT_THROW(pool.Wait(), HostError);
    }
    EXPECT_GE(ran.load(), 210);
  }
}

namespace {

struct FakeClock {
  double now = 0;
  ProgressMeter::Clock Get() {
    return [this] { return now; };
  }
};

// A terminal wide enough for every line of a case that is not about the width.
ProgressMeter::Columns Wide() {
  return [] { return size_t{400}; };
}

} // namespace

TEST(TlPryx_Progress, LogGetsALineEveryFewSeconds) {
  std::ostringstream out;
  FakeClock clock;
  ProgressMeter meter(&out, ProgressDisplay::Lines, clock.Get());
  meter.StartStep("sort");
  for (size_t sets = 1; sets <= 100; ++sets) {
    clock.now = static_cast<double>(sets) * 0.1; // 10 s in all
    meter.Update(sets, [&] { return sets / 200.0; });
  }
  EXPECT_EQ(out.str(), "tlpryx: sort: 50 input sets, 10 sets/s, 25% read\n"
                       "tlpryx: sort: 100 input sets, 10 sets/s, 50% read\n");
}

TEST(TlPryx_Progress, TerminalLineIsRedrawnInPlaceAndClearedForWholeLines) {
  std::ostringstream out;
  FakeClock clock;
  {
    ProgressMeter meter(&out, ProgressDisplay::InPlace, clock.Get(), Wide());
    meter.StartStep("gen");
    clock.now = 1;
    meter.Update(4, [] { return -1.0; }); // the share is not known
    clock.now = 1.1;
    meter.Update(5, {}); // too soon
    meter.LineStream() << "[warning] Tool: half a line, ";
    meter.LineStream() << "then its end\n";
    meter.Update(6, {}); // redrawn below the log line
  } // the line is cleared when the run ends
  EXPECT_EQ(out.str(), "\rtlpryx: gen: 4 input sets, 4 sets/s\x1b[K"
                       "\r\x1b[K[warning] Tool: half a line, then its end\n"
                       "\rtlpryx: gen: 6 input sets, 5 sets/s\x1b[K"
                       "\r\x1b[K");
}

// One large set: the terminal line says the outputs are being written once the set has run, and the
// rate is the time a set takes where fewer than one a second go.
TEST(TlPryx_Progress, WritingIsShownAndSlowSetsAreTimed) {
  std::ostringstream out;
  FakeClock clock;
  {
    ProgressMeter meter(&out, ProgressDisplay::InPlace, clock.Get(), Wide());
    meter.StartStep("load");
    clock.now = 2.5;
    meter.Update(1, [] { return 1.0; });
    meter.Writing(1);
    meter.Summary({"load", 1, {{"surface", 1}}, 7.25, 2.5, 4.5, 0.0});
  }
  EXPECT_EQ(out.str(), "\rtlpryx: load: 1 input set, 2.50 s a set, 100% read\x1b[K"
                       "\rtlpryx: load: 1 input set run, writing the outputs\x1b[K"
                       "\r\x1b[Ktlpryx: load: 1 input set in 7.25 s, 7.25 s a set; outputs: 1 surface; tool 2.50 s, "
                       "writing 4.50 s, waiting for input 0.00 s\n");
  std::ostringstream lines;
  ProgressMeter log(&lines, ProgressDisplay::Lines, clock.Get());
  log.StartStep("load");
  log.Writing(1); // a log gets the summary only
  EXPECT_EQ(lines.str(), "");
}

// While the outputs are written, the terminal line is a bar of the rows written, the files done of
// those known and the files being written, redrawn no more often than the reading line; a log gets
// none of it.
TEST(TlPryx_Progress, WritingShowsABarOfTheRowsAndTheFilesBeingWritten) {
  std::ostringstream out;
  FakeClock clock;
  {
    ProgressMeter meter(&out, ProgressDisplay::InPlace, clock.Get(), Wide());
    WriteProgress progress([&meter] { meter.Written(); });
    meter.StartStep("load");
    progress.Expect({3, 300}); // a surface's three files, queued
    clock.now = 3;
    meter.Writing(1, &progress);
    progress.Arrive({3, 300});
    clock.now = 3.1; // too soon for the three files begun
    const auto tif = progress.Begin("Surface_0.tif", 100);
    const auto png = progress.Begin("Surface_0.png", 100);
    const auto srf = progress.Begin("Surface_0.srf", 100);
    clock.now = 3.6;
    tif->Rows(50);
    clock.now = 3.7;
    png->Rows(60); // too soon
    clock.now = 4;
    tif->Done();
    clock.now = 4.1;
    png->Done(); // too soon
    clock.now = 5;
    srf->Rows(99);
    clock.now = 6;
    srf->Done();
    meter.Summary({"load", 1, {{"surface", 1}}, 6.0, 3.0, 3.0, 0.0});
  }
  EXPECT_EQ(out.str(), "\rtlpryx: load: 1 input set run, writing [                    ] 0%, 0 of 3 files\x1b[K"
                       "\rtlpryx: load: 1 input set run, writing [###                 ] 16%, 0 of 3 files: "
                       "Surface_0.tif, Surface_0.png and 1 more\x1b[K"
                       "\rtlpryx: load: 1 input set run, writing [##########          ] 53%, 1 of 3 files: "
                       "Surface_0.png, Surface_0.srf\x1b[K"
                       "\rtlpryx: load: 1 input set run, writing [################### ] 99%, 2 of 3 files: "
                       "Surface_0.srf\x1b[K"
                       "\rtlpryx: load: 1 input set run, writing [####################] 100%, 3 of 3 files\x1b[K"
                       "\r\x1b[Ktlpryx: load: 1 input set in 6.00 s, 6.00 s a set; outputs: 1 surface; tool 3.00 s, "
                       "writing 3.00 s, waiting for input 0.00 s\n");
  std::ostringstream lines;
  ProgressMeter log(&lines, ProgressDisplay::Lines, clock.Get());
  WriteProgress progress([&log] { log.Written(); });
  log.StartStep("load");
  progress.Expect({1, 1});
  log.Writing(1, &progress);
  clock.now = 100;
  progress.Arrive({1, 1});
  progress.Begin("Cloud_0.ply", 1)->Done();
  EXPECT_EQ(lines.str(), "");
}

// What a step's writer reports while it writes, as the terminal shows it: every file of the surfaces
// and point clouds by name, the rows going up file by file, and in the end every file known done.
// The clock moves on at each look, so that every report is drawn.
TEST(TlPryx_Progress, WriterReportsEveryFileRowByRowUpToTheTotal) {
  for (size_t encoders : {0, 2}) {
    SCOPED_TRACE(encoders);
    TempDir dir;
    std::ostringstream out;
    std::atomic<int> ticks{0};
    ProgressMeter meter(&out, ProgressDisplay::InPlace, [&ticks] { return static_cast<double>(++ticks); }, Wide());
    WriteProgress progress([&meter] { meter.Written(); });
    meter.StartStep("load");
    {
      StepOutputWriter writer(dir.Path(), FileMode::Staged, encoders);
      writer.ReportTo(&progress);
      SurfaceImage big;
      big.width = 300;
      big.length = 400;
      for (size_t i = 0; i < big.PointCount(); ++i) {
        big.heights.push_back(static_cast<int16_t>(i % 1000));
        big.intensities.push_back(static_cast<uint8_t>(i % 251));
      }
      Tl::Object empty, cloud;
      ASSERT_EQ(TvPointCloudMsg_Construct(empty.Out(), 0, 0, 0, nullptr), zOK);
      ASSERT_EQ(TvPointCloudMsg_Construct(cloud.Out(), 2, 1, 0, nullptr), zOK);
      TvPointCloudMsg_Points(cloud.Get())[0] = {1.0f, 2.0f, 3.0f};
      std::vector<RecordedOutput> sent;
      sent.push_back(Measurement("Sum", 0, 1.0));
      sent.push_back({"Big", TlPipe::Tools::OutputKind::Data, 0, 0, MessageFromSurface(big, nullptr)});
      sent.push_back(Surface("Small", 0, 7));
      sent.push_back({"Cloud", TlPipe::Tools::OutputKind::Data, 0, 0, std::move(empty)}); // no file
      sent.push_back({"Cloud", TlPipe::Tools::OutputKind::Data, 0, 1, std::move(cloud)});
      // All queued before the writing is shown, as a step's outputs are once its tool has stopped.
      for (const RecordedOutput& one : sent) progress.Expect(WorkOf(one.message.Get()));
      meter.Writing(1, &progress);
      for (const RecordedOutput& one : sent) writer.Write(one);
      writer.Finish();
    }
    // The frames drawn: share, files done, files known, and what was being written.
    struct Frame {
      int percent;
      size_t done, files;
      std::string writing;
    };
    std::vector<Frame> frames;
    const std::string text = out.str();
    for (size_t at = 0; (at = text.find("writing [", at)) != std::string::npos; ++at) {
      Frame frame{};
      const size_t end = text.find('\x1b', at);
      char writing[256] = {};
      ASSERT_GE(std::sscanf(text.substr(at + 30, end - at - 30).c_str(), "%d%%, %zu of %zu files: %255[^\n]",
                            &frame.percent, &frame.done, &frame.files, writing),
                3)
          << text.substr(at, end - at);
      frame.writing = writing;
      frames.push_back(frame);
    }
    ASSERT_GE(frames.size(), 2u);
    std::set<std::string> named;
    size_t bigTiffFrames = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      if (i > 0) {
        EXPECT_GE(frames[i].percent, frames[i - 1].percent) << i;
        EXPECT_GE(frames[i].done, frames[i - 1].done) << i;
        EXPECT_EQ(frames[i].files, 9u) << i;
      }
      std::istringstream names(frames[i].writing);
      for (std::string name; std::getline(names, name, ',');) named.insert(name.substr(name.find_first_not_of(' ')));
      if (frames[i].writing.find("Big_0.tif") != std::string::npos) ++bigTiffFrames;
    }
    // Four files of the large surface, three of the small one, the cloud's and the empty cloud's.
    EXPECT_EQ(frames.back().percent, 100);
    EXPECT_EQ(frames.back().done, 9u);
    EXPECT_EQ(frames.back().files, 9u);
    EXPECT_TRUE(frames.back().writing.empty());
    for (const char* file : {"Big_0.tif", "Big_0.intensity.tif", "Big_0.png", "Big_0.srf", "Small_0.tif", "Small_0.png",
                             "Small_0.srf", "Cloud_1.ply"})
      EXPECT_TRUE(named.count(file) || std::any_of(named.begin(), named.end(), [&](const std::string& n) {
                    return n.rfind(file, 0) == 0; // "x and 2 more"
                  })) << file;
    EXPECT_GE(bigTiffFrames, 8u); // strip by strip (eight of 54 rows), not once at the end
    const WriteProgress::State state = progress.Now();
    EXPECT_EQ(state.rows, 4 * 400u + 3 * 2u + 2u);
    EXPECT_EQ(state.rowsDone, state.rows);
  }
}

TEST(TlPryx_Progress, QuietShowsOnlyWholeLines) {
  std::ostringstream out;
  FakeClock clock;
  ProgressMeter meter(&out, ProgressDisplay::Quiet, clock.Get());
  meter.StartStep("gen");
  clock.now = 100;
  meter.Update(10, [] { return 0.5; });
  meter.Summary({"gen", 10, {{"surface", 2}}, 1.0, 0.5, 0.25});
  meter.Line("tlpryx: gen: not written (no writer for the kind): Out: 1 other messages");
  EXPECT_EQ(out.str(), "tlpryx: gen: not written (no writer for the kind): Out: 1 other messages\n");
}

TEST(TlPryx_Progress, SummaryNamesSetsOutputsByKindAndTimes) {
  EXPECT_EQ(ProgressMeter::FormatSummary(
                {"sort", 11000, {{"measurement", 11000}, {"surface", 55}}, 2.0, 1.25, 0.5, 0.03}),
            "tlpryx: sort: 11000 input sets in 2.00 s, 5500 sets/s; outputs: 11000 measurement, 55 surface; "
            "tool 1.25 s, writing 0.50 s, waiting for input 0.03 s");
  EXPECT_EQ(ProgressMeter::FormatSummary({"empty", 0, {}, 0.0, 0.0, 0.0}),
            "tlpryx: empty: 0 input sets in 0.00 s, - sets/s; outputs: none; tool 0.00 s, writing 0.00 s, "
            "waiting for input 0.00 s");
  EXPECT_EQ(ProgressMeter::FormatSummary({"one", 1, {{"ply", 1}}, 0.5, 0.25, 0.125}),
            "tlpryx: one: 1 input set in 0.50 s, 2 sets/s; outputs: 1 ply; tool 0.25 s, writing 0.12 s, "
            "waiting for input 0.00 s");
}

TEST(TlPryx_InputPrefetch, GivesTheSetsInOrderThenTheReadersFailureInItsPlace) {
  for (size_t depth : {size_t{1}, size_t{32}}) {
    SCOPED_TRACE(depth);
    size_t made = 0;
    InputPrefetch prefetch(
        [&](InputPrefetch::InputSet& set) {
          if (made == 100) throw HostError("damaged at set 100");
          set.assign(1, TlPipe::Tools::MessageInput{"Input", {Measurement("m", made, static_cast<double>(made)).message}});
          ++made;
          return true;
        },
        [&] { return static_cast<double>(made) / 200; }, depth);
    InputPrefetch::InputSet set;
    for (size_t i = 0; i < 100; ++i) {
      ASSERT_TRUE(prefetch.Next(set));
      ASSERT_EQ(set.size(), 1u);
      EXPECT_EQ(TvMeasurementMsg_Value(set[0].messages[0].Get()), static_cast<double>(i));
    }
    EXPECT_THAT(HostErrorText([&] { prefetch.Next(set); }), HasSubstr("damaged at set 100"));
    EXPECT_GE(prefetch.ShareRead(), 0.0);
  }
}

// The sets the caller is done with come back to the reader, messages and all, and are refilled in
// order; what the caller holds is never touched by the reader.
TEST(TlPryx_InputPrefetch, SetsGivenBackAreRefilledByTheReader) {
  for (size_t depth : {size_t{1}, size_t{8}}) {
    SCOPED_TRACE(depth);
    size_t made = 0;
    size_t givenBack = 0;
    InputPrefetch prefetch(
        [&](InputPrefetch::InputSet& set) {
          if (made == 200) return false;
          if (!set.empty()) {
            ++givenBack;
            EXPECT_EQ(set[0].messages.size(), 1u);
          }
          set.resize(1);
          set[0].name = "Input";
          set[0].messages.assign(1, Measurement("m", made, static_cast<double>(made)).message);
          ++made;
          return true;
        },
        {}, depth);
    InputPrefetch::InputSet set;
    for (size_t i = 0; i < 200; ++i) {
      ASSERT_TRUE(prefetch.Next(set));
      ASSERT_EQ(set.size(), 1u);
      EXPECT_EQ(TvMeasurementMsg_Value(set[0].messages[0].Get()), static_cast<double>(i));
    }
    EXPECT_FALSE(prefetch.Next(set));
    EXPECT_GT(givenBack, 0u);
  }
}

TEST(TlPryx_InputPrefetch, EndsAndStopsEarly) {
  size_t made = 0;
  {
    InputPrefetch prefetch([&](InputPrefetch::InputSet& set) {
      set.clear();
      return made++ < 3;
    }, {}, 8);
    InputPrefetch::InputSet set;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(prefetch.Next(set));
    EXPECT_FALSE(prefetch.Next(set));
    EXPECT_FALSE(prefetch.Next(set)); // and stays at the end
    EXPECT_LT(prefetch.ShareRead(), 0.0); // no share known
  }
  // A consumer that stops early (a tool failed) does not wait for an endless reader.
  InputPrefetch endless([](InputPrefetch::InputSet& set) {
    set.clear();
    return true;
  }, {}, 4);
  InputPrefetch::InputSet set;
  EXPECT_TRUE(endless.Next(set));
}
