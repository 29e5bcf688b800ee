/*
 * Runs the process. It installs a log handler and starts the platform library, then parses the
 * flags into values of fixed capacity and picks one of three modes by which values are set: a
 * config run, manifest extraction from an archive, or library injection into an archive. --config
 * wins over the other two. The archive path loses its trailing separators before it is used. Help
 * and flag errors return before the log handler is removed and the library is reset.
 */
#include "CommandLine.h"

#include <Tl/Object.h>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <zApi/zLog.h>
#include <zOrvex/zFsLib.h>

#include "ManifestModes.h"
#include "Output.h"
#include "ZykUtilConfig.h"

namespace TlZykUtil {

namespace {

constexpr const char* kUsage =
    "Usage: \n"
    "       TlZykUtil.exe --file <libFilePath> --archive <archiveFilePath>\n"
    "       TlZykUtil.exe --manifest <outManifestFileName> --archive <archiveFilePath>\n"
    "       TlZykUtil.exe --config <configFileName> [--platform <platform>]\n"
    "           <configFileName> - Should be in same directory as application i.e sample_config.xml\n"
    "           <platform> - Platform to build for. Options are ['linux_arm7', 'linux_arm64', 'win', 'all']. "
    "Default is 'all'.\n"
    "\n"
    "If archive and file are explicitly specified, archive will be overwritten\n";

void Usage() { std::cout << kUsage << std::flush; }

// One command-line value with the capacity of its buffer (terminating zero included).
struct Value {
  const char* flag;
  size_t capacity;
  std::string text;
};

struct Values {
  Value archive{"--archive", 512, {}};
  Value manifest{"--manifest", 512, {}};
  Value config{"--config", 512, {}};
  Value file{"--file", 512, {}};
  Value platform{"--platform", 32, {}};

  // An unknown flag answers null, and Parse then skips it silently. Example: "--foo bar" skips
  // both words, because "bar" is checked on its own turn and matches no flag.
  Value* Find(std::string_view flag) {
    for (Value* v : {&archive, &manifest, &config, &file, &platform})
      if (flag == v->flag) return v;
    return nullptr;
  }
};

// A folder named with a trailing separator ("C:\\Host\\", "/srv/host/") is the folder itself; a root
// ("/", "C:\\") keeps its own.
std::string WithoutTrailingSeparators(std::string path) {
  const auto separator = [](char c) { return c == '/' || c == '\\'; };
  while (path.size() > 1 && separator(path.back()) && !(path.size() == 3 && path[1] == ':')) path.pop_back();
  return path;
}

bool ValidPlatform(const std::string& p) {
  // The comparison is case-sensitive, so only these five exact spellings pass.
  return p == "all" || p == "tlmax" || p == "linux_arm7" || p == "linux_arm64" || p == "win";
}

// Flags to values; -1 to go on, else the exit code of a command-line error or of help.
int Parse(int argc, char** argv, Values& values) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      Usage();
      return 0;
    }
    // Any argument that starts with '-', known flag or not, must be followed by a word that does
    // not start with '-'. So a value beginning with '-' can never be given: "--platform -x" is
    // refused.
    if (!arg.empty() && arg[0] == '-' && (i == argc - 1 || argv[i + 1][0] == '-')) {
      Err("ERROR: No arguments specified with flag '" + std::string(arg) + "'");
      Usage();
      return 1;
    }
    if (Value* value = values.Find(arg)) {
      // This read cannot go past argv, because the check above guarantees that a word follows any
      // argument starting with '-', and every flag Find knows starts with "--".
      const std::string_view text = argv[++i];
      // A cut path would name another file, so an over-long value is refused.
      if (text.size() >= value->capacity) {
        Err("ERROR: Value of flag '" + std::string(arg) + "' is longer than " + std::to_string(value->capacity - 1) +
            " characters.");
        Usage();
        return 1;
      }
      // A repeated flag keeps its last value.
      value->text = text;
    }
  }
  return -1;
}

} // namespace

void TlZykUtil_LogHandler(void*, const char* line) {
  // Through the program's own stream, which writes to a console as text of any script.
  Out(line ? line : "");
}

int TlZykUtil_Main(int argc, char** argv) {
  // The handler is installed before the library starts, so log lines from start-up already reach
  // the output.
  zLog_AddHandler(TlZykUtil_LogHandler, nullptr);
  Tl::Object library;
  const zStatus status = zFsLib_Construct(library.Out(), nullptr);
  if (status != zOK) {
    Err("TlZykUtil: Failed to start the platform library. Status: " + std::to_string(status));
    return 1;
  }
  if (argc < 2) {
    Usage();
    return 1;
  }
  Values values;
  // Parse answers 0 after help and 1 after a flag error; both end the run here.
  if (const int code = Parse(argc, argv, values); code >= 0) return code;
  values.archive.text = WithoutTrailingSeparators(values.archive.text);

  int result = 1;
  // Mode precedence: --config alone decides. Without it, --archive needs --manifest (checked
  // first) or --file. Any other combination is an error.
  if (!values.config.text.empty()) {
    if (values.platform.text.empty()) values.platform.text = "all";
    if (!ValidPlatform(values.platform.text)) {
      Err("ERROR: Platform must be specified ['linux_arm7', 'linux_arm64', 'TlMax', 'win', 'all'].\n");
      Usage();
      return 1;
    }
    result = TlZykUtil_Run(values.platform.text, values.config.text);
  } else if (!values.archive.text.empty() && !values.manifest.text.empty()) {
    result = extractManifest(values.archive.text, values.manifest.text);
  } else if (!values.archive.text.empty() && !values.file.text.empty()) {
    result = injectLibToArchiveFile(values.file.text, values.archive.text);
  } else {
    Err("ERROR: No flags specified.\n");
    Usage();
    return 1;
  }
  // The handler is removed and the library is reset only on paths that reach this point, after a
  // mode ran.
  zLog_RemoveHandler(TlZykUtil_LogHandler, nullptr);
  library.Reset();
  return result;
}

} // namespace TlZykUtil
