// A folder removed while a swapper keeps replacing one of its subfolders with a link to a canary folder:
// the removal opens every entry through its folder's handle and follows no reparse point, so the canary
// keeps every file. Wine makes no Windows links: there the swapper is a program of the system below it
// (perl, which every Debian system has), working on the system's names of the folders.
#include <gtest/gtest.h>
#include <process/ProgramRun.h>
#include <windows.h>
#include <zApi/zSystemPath.h>
#include <zApi/zWholeFile.h>
#include <zApi/zWinText.h>

#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The name the system below Wine gives `path`; empty outside Wine.
std::string UnixName(const fs::path& path) {
  using Function = char*(CDECL*)(LPCWSTR);
  const auto function = reinterpret_cast<Function>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!function) return {};
  char* name = function(path.wstring().c_str());
  if (!name) return {};
  std::string text = name;
  HeapFree(GetProcessHeap(), 0, name);
  return text;
}

// Runs `script` with perl until the file `stop` appears.
class Swapper {
public:
  Swapper(const fs::path& script, const std::vector<std::string>& args) {
    std::wstring line = L"perl";
    zApi::win::AppendArgument(line, zApi::win::Wide(UnixName(script)));
    for (const std::string& arg : args) zApi::win::AppendArgument(line, zApi::win::Wide(arg));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = CreateProcessW(L"Z:\\usr\\bin\\perl", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &process_) != 0;
  }
  ~Swapper() {
    if (!started_) return;
    WaitForSingleObject(process_.hProcess, INFINITE);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  bool Started() const { return started_; }

private:
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

constexpr const char* kSwap = R"(my ($folder, $canary, $stop) = @ARGV;
chdir $folder or die "chdir $folder: $!";
open(my $ready, '>', "$stop.ready") or die; close $ready;
until (-e $stop) {
  if (rename 'tool', 'real') {
    symlink $canary, 'tool';
    select(undef, undef, undef, 0.0002);
    unlink 'tool';
    rename 'real', 'tool';
    select(undef, undef, undef, 0.0002);
  } else {
    select(undef, undef, undef, 0.00005);
  }
}
)";

void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(zApi_RemoveTreeWin, ALinkSwappedInDuringTheRemovalIsNotFollowed) {
  const fs::path root = ZykTest::MakeTempFolder("zapi-swap");
  if (UnixName(root).empty()) GTEST_SKIP() << "makes its links through the system below Wine";
  constexpr int kFolders = 60;
  const fs::path canary = root / "canary";
  for (int i = 0; i < kFolders; ++i) Write(canary / ("s" + std::to_string(i)) / "f", "kept");
  const fs::path script = root / "swap.pl";
  Write(script, kSwap);
  for (int trial = 0; trial < 5; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const fs::path leftover = root / ("left" + std::to_string(trial));
    for (int i = 0; i < kFolders; ++i) Write(leftover / "1" / "tool" / ("s" + std::to_string(i)) / "f", "left");
    const fs::path stop = root / ("stop" + std::to_string(trial));
    {
      const Swapper swapper(script, {UnixName(leftover / "1"), UnixName(canary), UnixName(stop)});
      ASSERT_TRUE(swapper.Started()) << "perl";
      fs::path ready = stop;
      ready += ".ready";
      for (int wait = 0; wait < 6000 && !fs::exists(ready); ++wait) Sleep(10);
      zApi::RemoveTree(zApi::PathText(leftover));
      Write(stop, "");
    }
    for (int i = 0; i < kFolders; ++i) {
      std::ifstream in(canary / ("s" + std::to_string(i)) / "f", std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ASSERT_EQ(text, "kept") << "canary s" << i;
    }
    zApi::RemoveTree(zApi::PathText(leftover)); // what the swapper put back after the removal
  }
  zApi::RemoveTree(zApi::PathText(root));
}

// The handles this process has open, counted by trying the values the system gives them (multiples of
// four, the lowest free one first): Wine's GetProcessHandleCount answers 0.
DWORD OpenHandles() {
  DWORD count = 0, flags = 0;
  for (uintptr_t value = 4; value < 2048; value += 4) count += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) != 0;
  return count;
}

// A folder 70 levels deep (a package member), and one of 150: removed whole, each with at most 40
// handles open, folders far up opened again from the ones kept (where each level held its own, removal
// stopped at 64 levels, and the rest stayed).
TEST(zApi_RemoveTreeWin, ATreeOfAnyDepthGoesWithAFewHandles) {
  const fs::path root = ZykTest::MakeTempFolder("zapi-deep");
  for (const int levels : {70, 150}) {
    SCOPED_TRACE(levels);
    const fs::path top = root / ("left" + std::to_string(levels));
    std::wstring path = L"\\\\?\\" + fs::absolute(top).wstring();
    for (wchar_t& c : path)
      if (c == L'/') c = L'\\';
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
    unsigned long made = 0;
    for (int level = 1; level <= levels; ++level) {
      path += L"\\d";
      ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << level;
      ++made;
      if (level % 50 == 0 || level == levels) {
        const HANDLE file = CreateFileW((path + L"\\f").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
        ++made;
      }
    }
    struct Watch {
      DWORD before = 0, most = 0;
      unsigned long removed = 0;
    } watch;
    watch.before = OpenHandles();
    const auto sample = [](void* context, unsigned long removed) {
      auto& w = *static_cast<Watch*>(context);
      w.removed = removed;
      if (removed % 16 != 1) return;
      const DWORD count = OpenHandles();
      if (count > w.most) w.most = count;
    };
    zApi::RemovalLeft left;
    EXPECT_TRUE(zApi::RemoveOwnFolder(zApi::PathText(top), sample, &watch, &left)) << left.entry << ": " << left.error;
    EXPECT_EQ(GetFileAttributesW(fs::absolute(top).wstring().c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(watch.removed, made + 1);
    EXPECT_LE(watch.most, watch.before + 40) << "handles open during the removal";
  }
  zApi::RemoveTree(zApi::PathText(root));
}

} // namespace
