// The injector on a firmware-sized container: a configuration run on a 256 MB container with 2,000
// entries and a script of 2,000 File elements, adding 10 packages of five 1 MB files, then removing
// them again; one package of many small files added and removed; a package removed from a host folder
// whose package list names 100,000 files; the imports of a program of many sections. Each run is the real program in its own process, timed and measured for peak resident
// memory (as a ratio to the container's size). A second group shows that adding an entry does not
// depend on what else the container holds.
#include <ProgramImports.h>
#include <Tl/Object.h>
#include <ZykFixtures.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zOrvex/zArchive.h>
#include <zOrvex/zFsLib.h>

namespace fs = std::filesystem;

namespace {

constexpr size_t kEntries = 2000;
constexpr size_t kContainerBytes = size_t{256} << 20;
constexpr size_t kPackages = 10;
constexpr size_t kFilesPerPackage = 5;
constexpr size_t kFileBytes = size_t{1} << 20;

// Bytes that differ from entry to entry, cheap to make.
std::string Filler(size_t size, size_t seed) {
  std::string bytes(size, '\0');
  uint64_t x = 0x9E3779B97F4A7C15ULL * (seed + 1);
  for (size_t i = 0; i < size; i += 8) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    for (size_t k = 0; k < 8 && i + k < size; ++k) bytes[i + k] = static_cast<char>(x >> (8 * k));
  }
  return bytes;
}

// The install folder with the firmware, the packages and both configurations, made once.
struct Setup {
  std::string root, app, firmware, added;
  size_t firmwareBytes = 0;

  Setup() {
    root = ZykFixtures::MakeTempFolder("injectorbench");
    app = root + "/TlAddOn";
    fs::create_directories(app);
    fs::copy_file(std::string(ZYK_BIN_DIR) + "/TlZykUtil", app + "/TlZykUtil");
    fs::copy_file(std::string(ZYK_BIN_DIR) + "/tar", app + "/tar");
    firmware = root + "/14.2.3.dat";
    added = root + "/Add-14.2.3.dat";

    std::string script = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Script>\n  <Version value=\"14.2.3\" />\n";
    ZykFixtures::Entries entries;
    for (size_t i = 0; i < kEntries; ++i) {
      const std::string name = "data/fw-" + std::to_string(i);
      script += "  <File name=\"/opt/fw/" + std::to_string(i) + "\" source=\"" + name +
                "\">\n    <Or>\n      <Eq property=\"Controller\" value=\"Vaskel\" />\n    </Or>\n  </File>\n";
      entries.emplace_back(name, Filler(kContainerBytes / kEntries, i));
    }
    ZykFixtures::WriteFirmware(firmware, script + "</Script>\n", entries);
    entries.clear();
    firmwareBytes = fs::file_size(firmware);

    std::string load, remove;
    for (size_t p = 0; p < kPackages; ++p) {
      const std::string name = "Bench" + std::to_string(p);
      std::string manifest =
          "<ZykAppPackage><BeVersion>*</BeVersion><ZykApp name=\"" + name + "\"><Platform name=\"linux_arm7\">";
      std::vector<ZykFixtures::TarMember> members;
      for (size_t f = 0; f < kFilesPerPackage; ++f) {
        const std::string file = "lib/lib" + name + "_" + std::to_string(f) + ".so";
        manifest += "<File type=\"ZykApp\"><Source>" + file + "</Source><Destination/></File>";
        members.push_back({file, Filler(kFileBytes, 1000 + p * kFilesPerPackage + f)});
      }
      members.insert(members.begin(), {"zyk_manifest.xml", manifest + "</Platform></ZykApp></ZykAppPackage>"});
      const std::string tar = root + "/" + name + ".tar";
      ZykFixtures::WriteTar(tar, members);
      load += "<ZykPkg>" + tar + "</ZykPkg>";
      remove += "<ZykPkg>" + name + "</ZykPkg>";
    }
    ZykFixtures::WriteFile(app + "/add.xml", "<UpdatePackageConfig><OutputPrefix>Add</OutputPrefix><StockPackages>"
                                             "<StockPackage>" +
                                                 firmware +
                                                 "</StockPackage></StockPackages>"
                                                 "<ZykPkgsToLoad>" +
                                                 load + "</ZykPkgsToLoad></UpdatePackageConfig>");
    ZykFixtures::WriteFile(app + "/remove.xml",
                           "<UpdatePackageConfig><OutputPrefix>Remove</OutputPrefix><StockPackages><StockPackage>" +
                               added + "</StockPackage></StockPackages><ZykPkgsToRemove>" + remove +
                               "</ZykPkgsToRemove></UpdatePackageConfig>");
  }
  ~Setup() { fs::remove_all(root); }
};

Setup& TheSetup() {
  static Setup setup;
  return setup;
}

struct Measured {
  double seconds = 0;
  double peakBytes = 0;
  int exitCode = -1;
};

// The injector is started by a helper forked while this process was still small: a program started
// from a large process would be charged that process's peak memory (it shares it until exec).
class Runner {
public:
  void Start() {
    int toHelper[2], fromHelper[2];
    if (::pipe(toHelper) != 0 || ::pipe(fromHelper) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      ::close(toHelper[1]);
      ::close(fromHelper[0]);
      Serve(toHelper[0], fromHelper[1]);
      ::_exit(0);
    }
    ::close(toHelper[0]);
    ::close(fromHelper[1]);
    request_ = toHelper[1];
    reply_ = fromHelper[0];
  }
  void Stop() {
    if (pid_ <= 0) return;
    ::close(request_);
    ::close(reply_);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // Runs `program --config <config> --platform all` in the helper.
  Measured Run(const std::string& program, const std::string& config) {
    const std::string request = program + '\n' + config + '\n';
    if (::write(request_, request.data(), request.size()) != static_cast<ssize_t>(request.size()))
      throw std::runtime_error("runner request");
    Measured m;
    if (::read(reply_, &m, sizeof m) != static_cast<ssize_t>(sizeof m)) throw std::runtime_error("runner reply");
    return m;
  }

private:
  static void Serve(int in, int out) {
    std::string pending;
    char chunk[4096];
    for (;;) {
      const size_t first = pending.find('\n');
      const size_t second = first == std::string::npos ? first : pending.find('\n', first + 1);
      if (second == std::string::npos) {
        const ssize_t n = ::read(in, chunk, sizeof chunk);
        if (n <= 0) return;
        pending.append(chunk, static_cast<size_t>(n));
        continue;
      }
      const std::string program = pending.substr(0, first);
      const std::string config = pending.substr(first + 1, second - first - 1);
      pending.erase(0, second + 1);
      const Measured m = Spawn(program, config);
      if (::write(out, &m, sizeof m) != static_cast<ssize_t>(sizeof m)) return;
    }
  }
  static Measured Spawn(std::string program, std::string config) {
    std::string flag = "--config", platformFlag = "--platform", platform = "all";
    char* argv[] = {program.data(), flag.data(), config.data(), platformFlag.data(), platform.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    Measured m;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return m;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
    m.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m;
  }

  pid_t pid_ = -1;
  int request_ = -1, reply_ = -1;
};

Runner& TheRunner() {
  static Runner runner;
  return runner;
}

// Runs the injector with `config`; its wall time and peak resident memory.
Measured RunInjector(const std::string& config) {
  const Measured m = TheRunner().Run(TheSetup().app + "/TlZykUtil", config);
  if (m.exitCode != 0) throw std::runtime_error("injector run failed: " + config);
  return m;
}

void Report(benchmark::State& state, const Measured& m, size_t containerBytes) {
  state.SetIterationTime(m.seconds);
  state.counters["peak_MB"] = m.peakBytes / (1 << 20);
  state.counters["container_MB"] = static_cast<double>(containerBytes) / (1 << 20);
  state.counters["peak_per_container"] = m.peakBytes / static_cast<double>(containerBytes);
}

void BM_ConfigRunAdd(benchmark::State& state) {
  try {
    Setup& s = TheSetup();
    for (auto _ : state) Report(state, RunInjector("add.xml"), s.firmwareBytes);
    // Checked once: every file went in (2,000 entries, script, package list, 50 files).
    if (ZykFixtures::ReadFirmware(s.added).size() != kEntries + 2 + kPackages * kFilesPerPackage)
      state.SkipWithError("wrong number of entries");
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void BM_ConfigRunRemove(benchmark::State& state) {
  try {
    Setup& s = TheSetup();
    if (!fs::exists(s.added)) RunInjector("add.xml");
    const size_t addedBytes = fs::file_size(s.added);
    for (auto _ : state) Report(state, RunInjector("remove.xml"), addedBytes);
    if (ZykFixtures::ReadFirmware(s.root + "/Remove-Add-14.2.3.dat").size() != kEntries + 2)
      state.SkipWithError("packages not removed");
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

// Adding (and deleting again) one 1 MB entry in a container of state.range(0) entries that hold
// 256 MB together: the time stays flat when the other entries are neither copied nor moved.
void BM_AddOneEntry(benchmark::State& state) {
  Tl::Object library, container;
  zFsLib_Construct(library.Out(), nullptr);
  zArchive_Construct(container.Out(), nullptr);
  const size_t entries = static_cast<size_t>(state.range(0));
  const std::string chunk = Filler(kContainerBytes / entries, 7);
  for (size_t i = 0; i < entries; ++i)
    zArchive_AddData(container.Get(), ("data/fw-" + std::to_string(i)).c_str(), chunk.data(), chunk.size());
  const std::string file = Filler(kFileBytes, 8);
  for (auto _ : state) {
    if (zArchive_AddData(container.Get(), "data/12345-new.so", file.data(), file.size()) != zOK ||
        zArchive_DeleteFile(container.Get(), "data/12345-new.so") != zOK)
      state.SkipWithError("add or delete failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

// A small container and one package of `files` small files, with the configurations that add the
// package to it and remove it again, made once; answers their tag.
std::string ManyFiles(size_t files) {
  Setup& s = TheSetup();
  const std::string tag = std::to_string(files);
  const std::string firmware = s.root + "/many-" + tag + ".dat";
  if (fs::exists(firmware)) return tag;
  ZykFixtures::WriteFirmware(firmware,
                             "<Script><Version value=\"14.2.3\"/><File name=\"/boot/kernel\" source=\"data/kernel\">"
                             "<Or><Eq property=\"Controller\" value=\"Vaskel\"/></Or></File></Script>",
                             {{"data/kernel", "kernel"}});
  std::string manifest = "<ZykAppPackage><BeVersion>*</BeVersion><ZykApp name=\"Many\"><Platform name=\"linux_arm7\">";
  std::vector<ZykFixtures::TarMember> members;
  for (size_t f = 0; f < files; ++f) {
    const std::string file = "lib/f" + std::to_string(f) + ".so";
    manifest += "<File type=\"ZykApp\"><Source>" + file + "</Source><Destination/></File>";
    members.push_back({file, Filler(64, f)});
  }
  members.insert(members.begin(), {"zyk_manifest.xml", manifest + "</Platform></ZykApp></ZykAppPackage>"});
  const std::string tar = s.root + "/many-" + tag + ".tar";
  ZykFixtures::WriteTar(tar, members);
  ZykFixtures::WriteFile(s.app + "/many-" + tag + ".xml",
                         "<UpdatePackageConfig><OutputPrefix>Many</OutputPrefix><StockPackages><StockPackage>" +
                             firmware + "</StockPackage></StockPackages><ZykPkgsToLoad><ZykPkg>" + tar +
                             "</ZykPkg></ZykPkgsToLoad></UpdatePackageConfig>");
  ZykFixtures::WriteFile(s.app + "/many-remove-" + tag + ".xml",
                         "<UpdatePackageConfig><OutputPrefix>Unmany</OutputPrefix><StockPackages><StockPackage>" +
                             s.root + "/Many-many-" + tag + ".dat</StockPackage></StockPackages><ZykPkgsToRemove>"
                             "<ZykPkg>Many</ZykPkg></ZykPkgsToRemove></UpdatePackageConfig>");
  return tag;
}

// One package of state.range(0) small files added to a small container: the time grows with the
// number of files, not with its square (each file once checked against what the target holds).
void BM_ManyFileEntries(benchmark::State& state) {
  try {
    Setup& s = TheSetup();
    const size_t files = static_cast<size_t>(state.range(0));
    const std::string tag = ManyFiles(files);
    for (auto _ : state) Report(state, RunInjector("many-" + tag + ".xml"), fs::file_size(s.root + "/many-" + tag + ".dat"));
    if (ZykFixtures::ReadFirmware(s.root + "/Many-many-" + tag + ".dat").size() != files + 3)
      state.SkipWithError("wrong number of entries");
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

// That package removed again: its script read and written once, not once a file.
void BM_ManyFileEntriesRemoved(benchmark::State& state) {
  try {
    Setup& s = TheSetup();
    const std::string tag = ManyFiles(static_cast<size_t>(state.range(0)));
    const std::string added = s.root + "/Many-many-" + tag + ".dat";
    if (!fs::exists(added)) RunInjector("many-" + tag + ".xml");
    for (auto _ : state) Report(state, RunInjector("many-remove-" + tag + ".xml"), fs::file_size(added));
    // The kernel, the script and the package list stay.
    if (ZykFixtures::ReadFirmware(s.root + "/Unmany-Many-many-" + tag + ".dat").size() != 3)
      state.SkipWithError("package not removed");
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

// One package whose state.range(0) File entries all name the same file: read and checked entry by
// entry, added once.
void BM_RepeatedFileEntries(benchmark::State& state) {
  try {
    Setup& s = TheSetup();
    const size_t entries = static_cast<size_t>(state.range(0));
    const std::string tag = std::to_string(entries);
    const std::string firmware = s.root + "/repeated-" + tag + ".dat";
    ZykFixtures::WriteFirmware(firmware,
                               "<Script><Version value=\"14.2.3\"/><File name=\"/boot/kernel\" source=\"data/kernel\">"
                               "<Or><Eq property=\"Controller\" value=\"Vaskel\"/></Or></File></Script>",
                               {{"data/kernel", "kernel"}});
    std::string manifest = "<ZykAppPackage><BeVersion>*</BeVersion><ZykApp name=\"Repeated\"><Platform name=\"linux_arm7\">";
    for (size_t f = 0; f < entries; ++f)
      manifest += "<File type=\"ZykApp\"><Source>lib/sub/libRepeated.so</Source><Destination/></File>";
    const std::string tar = s.root + "/repeated-" + tag + ".tar";
    ZykFixtures::WriteTar(tar, {{"zyk_manifest.xml", manifest + "</Platform></ZykApp></ZykAppPackage>"},
                                {"lib/sub/libRepeated.so", Filler(64, 1)}});
    ZykFixtures::WriteFile(s.app + "/repeated-" + tag + ".xml",
                           "<UpdatePackageConfig><OutputPrefix>Repeated</OutputPrefix><StockPackages><StockPackage>" +
                               firmware + "</StockPackage></StockPackages><ZykPkgsToLoad><ZykPkg>" + tar +
                               "</ZykPkg></ZykPkgsToLoad></UpdatePackageConfig>");
    for (auto _ : state) Report(state, RunInjector("repeated-" + tag + ".xml"), fs::file_size(firmware));
    if (ZykFixtures::ReadFirmware(s.root + "/Repeated-repeated-" + tag + ".dat").size() != 4)
      state.SkipWithError("wrong number of entries");
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

// A host folder whose package list names kListedFiles files of 1,000 packages, in 100 folders, all
// there, and one more package of one file; the configuration that removes that package. Made once.
constexpr size_t kListedFiles = 100000;

struct ListedHost {
  std::string folder, list;
};

const ListedHost& TheListedHost() {
  static const ListedHost host = [] {
    Setup& s = TheSetup();
    ListedHost h;
    h.folder = s.root + "/listed-host";
    ZykFixtures::WriteHostProgram(h.folder + "/bin/win64/TlPryx.exe");
    h.list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZykAppPackage><BeVersion>1.2.3.4</BeVersion><Platform>win</Platform>";
    for (size_t p = 0; p < 1000; ++p) {
      h.list += "<ZykApp name=\"Listed" + std::to_string(p) + "\">";
      for (size_t f = 0; f < kListedFiles / 1000; ++f) {
        const std::string file = "plugins/p" + std::to_string(p % 100) + "/f" + std::to_string(p) + "-" + std::to_string(f) + ".dll";
        ZykFixtures::WriteFile(h.folder + "/bin/win64/" + file, "");
        h.list += "<File type=\"ZykApp\"><Source>x.dll</Source><Destination>bin\\win64\\" + file + "</Destination></File>";
      }
      h.list += "</ZykApp>";
    }
    h.list += "<ZykApp name=\"One\"><File type=\"ZykApp\"><Source>one.dll</Source>"
              "<Destination>bin\\win64\\one.dll</Destination></File></ZykApp></ZykAppPackage>\n";
    ZykFixtures::WriteFile(s.app + "/listed-remove.xml",
                           "<UpdatePackageConfig><OutputPrefix>X</OutputPrefix><StockPackages><StockPackage>" + h.folder +
                               "</StockPackage></StockPackages><ZykPkgsToRemove><ZykPkg>One</ZykPkg></ZykPkgsToRemove>"
                               "</UpdatePackageConfig>");
    return h;
  }();
  return host;
}

// Removing a one-file package from a host folder whose package list names kListedFiles files: each
// listed file resolved once, through folders looked up once.
void BM_HostFolderRemovalWithLongList(benchmark::State& state) {
  try {
    const ListedHost& h = TheListedHost();
    for (auto _ : state) {
      ZykFixtures::WriteFile(h.folder + "/zykPackages.xml", h.list);
      ZykFixtures::WriteFile(h.folder + "/bin/win64/one.dll", "one");
      const Measured m = RunInjector("listed-remove.xml");
      state.SetIterationTime(m.seconds);
      state.counters["peak_MB"] = m.peakBytes / (1 << 20);
      if (ZykFixtures::Exists(h.folder + "/bin/win64/one.dll")) state.SkipWithError("package not removed");
    }
    state.counters["listed_files"] = static_cast<double>(kListedFiles);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

// Reading the imports of a program of 65,535 sections and 4,096 import entries, the most the reader
// takes: each read finds its section by a search, not by a walk of them all.
void BM_ImportsOfManySections(benchmark::State& state) {
  std::vector<std::string> imports;
  for (size_t i = 0; i < TlZykUtil::kMaxImportedNames; ++i) {
    std::string name = std::to_string(i); // appended, not prefixed: GCC 12 warns falsely on "m" + text
    imports.push_back(name.append(".dll"));
  }
  const std::string good = ZykFixtures::PeBytes(imports);
  // The program's own section last, after decoys that each map other addresses.
  const size_t pe = 0x80, table = pe + 24 + 240, count = 65535;
  std::string headers = good.substr(0, table);
  headers[pe + 6] = static_cast<char>(count & 0xFF);
  headers[pe + 7] = static_cast<char>(count >> 8);
  const std::string ownData = good.substr(ZykFixtures::kPeHeaderBytes);
  const size_t dataAt = table + count * 40;
  const auto u32 = [](std::string& b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  std::string sections;
  for (size_t i = 0; i + 1 < count; ++i) {
    std::string decoy(40, '\0');
    u32(decoy, 8, 0x200);
    u32(decoy, 12, static_cast<uint32_t>(0x10000000 + i * 0x1000));
    u32(decoy, 16, 0x200);
    u32(decoy, 20, static_cast<uint32_t>(dataAt));
    sections += decoy;
  }
  std::string own = good.substr(table, 40);
  u32(own, 20, static_cast<uint32_t>(dataAt));
  const std::string bytes = headers + sections + own + ownData;
  const std::span<const uint8_t> view(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (TlZykUtil::ReadImportedNames(view).size() != TlZykUtil::kMaxImportedNames) {
    state.SkipWithError("not every name read");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(TlZykUtil::ReadImportedNames(view));
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1 << 20);
}

} // namespace

BENCHMARK(BM_ImportsOfManySections)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostFolderRemovalWithLongList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RepeatedFileEntries)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ManyFileEntries)->Arg(500)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ManyFileEntriesRemoved)->Arg(500)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ConfigRunAdd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ConfigRunRemove)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AddOneEntry)->Arg(1)->Arg(2000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  TheRunner().Start();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TheRunner().Stop();
  return 0;
}
