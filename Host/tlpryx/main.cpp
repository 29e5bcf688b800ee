// tlpryx: the host stand-in. Loads tool libraries as the host does and shows or runs them.
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>
#include <zApi/zProgram.h>
#include <zApi/zSystemPath.h>

#include "HostError.h"
#include "JobFile.h"
#include "JobRunner.h"
#include "PluginLoader.h"
#include "ResultLines.h"
#include "ToolDescription.h"
#include "ToolRunner.h"
#include "os/HostOs.h"

namespace fs = std::filesystem;
using namespace TlPryx;

namespace {

// Printed for --help and appended to each argument error. The exit codes listed here are the ones
// main and Run return.
constexpr const char* kUsage =
    "usage: tlpryx info [--json] LIB\n"
    "         Shows the tool a library registers, its parameters (after Init) and its inputs and\n"
    "         outputs, as text (default) or as JSON (--json). LIB is a path, or a bare library name\n"
    "         (\"ZykAppTestTool\") looked up beside tlpryx.\n"
    "       tlpryx run JOB.json [--out DIR] [--quiet]\n"
    "         Runs a job; outputs go to DIR (default \"<job dir>/out/<job name>\"), one folder per step.\n"
    "         Progress goes to stderr (on a terminal one line updated in place, otherwise a line every\n"
    "         few seconds), with a summary per step; --quiet leaves out both. Tool log lines and\n"
    "         errors always go to stderr. On stdout: the output folder, then each file of strings or\n"
    "         measurements in it (step/output.jsonl) with its first values.\n"
    "Exit code 0 on success, 1 on any failure (with a message on stderr), 2 when a run's outputs were\n"
    "written but the earlier ones they replaced could not all be removed (a message says where they are).\n";

// Throws when the platform cannot give the folder, with errno's text as the reason.
fs::path ExecutableDir() {
  const fs::path folder = Os::ProgramFolder();
  if (folder.empty()) throw HostError(std::string("cannot find the folder of tlpryx: ") + std::strerror(errno));
  return folder;
}

// A path when it names an existing file or has a '/', a bare library name otherwise.
fs::path LibraryArgument(const std::string& lib) {
  std::error_code error;
  const fs::path path = zApi::SystemPath(lib);
  // A name holding any path separator is always a path; any other name is a path only when a
  // regular file of that name exists. The error_code form keeps a failed check from throwing.
  if (lib.find_first_of(Os::kPathSeparators) != std::string::npos || fs::is_regular_file(path, error)) return path;
  // Otherwise the bare name is looked up from the current folder and the folder of tlpryx.
  return ResolveToolLibrary(lib, fs::current_path(), ExecutableDir());
}

int Info(const std::vector<std::string>& args) {
  bool json = false;
  std::string lib;
  // --json may come before or after the library. A second non-option argument or any unknown
  // option is an error.
  for (const std::string& arg : args) {
    if (arg == "--json") json = true;
    else if (!arg.empty() && arg[0] == '-') throw HostError("unknown option " + Quoted(arg) + "\n" + kUsage);
    else if (lib.empty()) lib = arg;
    else throw HostError(std::string("info takes one library\n") + kUsage);
  }
  if (lib.empty()) throw HostError(std::string("info needs a library\n") + kUsage);

  const auto library = PluginLibrary::Load(LibraryArgument(lib));
  const auto& tool = library->Tool();
  Json description;
  {
    // The runner lives only in this block, so the tool is destroyed before anything is printed.
    // Init runs first so that the parameters appear in the description.
    ToolRunner runner(library->CreateTool(tool), RunnerOptions{tool.Type(), &std::cerr});
    runner.Init();
    description = DescribeTool(library->Lib(), tool, runner);
  }
  // Invalid UTF-8 in the description is replaced rather than making dump throw.
  if (json) std::cout << description.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
  else std::cout << FormatDescription(description);
  std::cout.flush();
  // A failed write to stdout makes the exit code 1.
  return std::cout ? 0 : 1;
}

int Run(const std::vector<std::string>& args) {
  Os::KeepLargeBuffers();
  std::string jobFile;
  fs::path outDir;
  bool quiet = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--quiet") {
      quiet = true;
    } else if (args[i] == "--out") {
      // --out must be followed by a non-empty folder; the ++i below consumes it so it is not taken
      // as the job file.
      if (i + 1 == args.size() || args[i + 1].empty()) throw HostError(std::string("--out needs a folder\n") + kUsage);
      outDir = zApi::SystemPath(args[++i]);
    } else if (!args[i].empty() && args[i][0] == '-') {
      throw HostError("unknown option " + Quoted(args[i]) + "\n" + kUsage);
    } else if (jobFile.empty()) {
      jobFile = args[i];
    } else {
      throw HostError(std::string("run takes one job file\n") + kUsage);
    }
  }
  if (jobFile.empty()) throw HostError(std::string("run needs a job file\n") + kUsage);

  const JobSpec job = LoadJob(zApi::SystemPath(jobFile));
  RunOptions options{outDir, ExecutableDir(), &std::cerr};
  // --quiet wins. Otherwise a terminal on stderr gets one line updated in place, and anything else
  // gets periodic lines.
  options.display = quiet                  ? ProgressDisplay::Quiet
                    : Os::ErrorIsTerminal() ? ProgressDisplay::InPlace
                                              : ProgressDisplay::Lines;
  const JobResult result = RunJob(job, options);
  std::cout << "outputs written to " << zApi::PathText(result.outDir) << "\n";
  // The answer itself: strings and measurements, from their files in that folder.
  for (const std::string& line : ResultLines(result)) std::cout << "  " << line << "\n";
  std::cout.flush();
  // A non-empty leftover path means the new outputs are complete but older ones remain; that gives
  // exit code 2 rather than 1.
  if (!result.leftover.empty()) {
    std::cerr << "tlpryx: the outputs are in " << Quoted(zApi::PathText(result.outDir))
              << ", but the earlier ones could not all be removed (another program may hold one of their files "
                 "open): what is left of them is in "
              << Quoted(zApi::PathText(result.leftover)) << ", to be removed (the next run there removes it too)\n";
    return 2;
  }
  return std::cout ? 0 : 1;
}

// Ends a finished run at once: its outputs are written, synced and reported, and the tool libraries
// are unloaded. Static destructors have nothing left to save, and would join the platform's worker
// threads one by one. Under the sanitizers the process ends normally, so that leaks are checked.
[[noreturn]] void EndRun(int code) {
  // _Exit does not flush stdio buffers, so every stream is flushed here first.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
  std::exit(code);
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  std::exit(code);
#endif
#endif
  // Ends without running static destructors or atexit handlers.
  std::_Exit(code);
}

} // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = zApi::StartProgram(argc, argv);
  Os::BinaryStandardStreams();
  // No command at all is a usage error (stderr, exit 1); asking for help is not (stdout, exit 0).
  if (arguments.size() < 2 || arguments[1] == "--help" || arguments[1] == "-h") {
    (arguments.size() < 2 ? std::cerr : std::cout) << kUsage;
    return arguments.size() < 2 ? 1 : 0;
  }
  const std::string command = arguments[1];
  const std::vector<std::string> args(arguments.begin() + 2, arguments.end());
  try {
    if (command == "info") return Info(args);
    // A finished run always ends in EndRun and never returns here. An exception from Run is thrown
    // before EndRun is reached, so it is caught below and main returns 1.
    if (command == "run") EndRun(Run(args));
    // Reached only for a command other than info and run.
    throw HostError("unknown command " + Quoted(command) + "\n" + kUsage);
  } catch (const std::exception& e) {
    std::cerr << "tlpryx: " << e.what() << "\n";
    return 1;
  }
}
