// Windows: CreateProcessW with a command line quoted as the C runtime splits it back into argv, the
// standard output on NUL, only its own streams inherited, and the exit code of the finished process.
#include "ProcessRunner.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>
#include <windows.h>
#include <zApi/zWinText.h>

namespace TlZykUtil {

const char* const kProgramSuffix = ".exe";

namespace {

struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : h(other.h) { other.h = nullptr; }
  ~Handle() {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

// The handles a child is given, and no other: inheritance is on for the handles in this list only
// (PROC_THREAD_ATTRIBUTE_HANDLE_LIST), so that the child does not get every inheritable handle this
// process holds (a folder held open among them). A stream handle that is not inheritable is passed
// as an inheritable copy, which goes when the list goes.
class HandleList {
public:
  HandleList() = default;
  HandleList(const HandleList&) = delete;
  HandleList& operator=(const HandleList&) = delete;
  ~HandleList() {
    if (attributes_) DeleteProcThreadAttributeList(attributes_);
  }
  // `handle` as the child gets it; itself when there is none to give.
  HANDLE Pass(HANDLE handle) {
    if (!handle || handle == INVALID_HANDLE_VALUE) return handle;
    DWORD flags = 0;
    if (!GetHandleInformation(handle, &flags)) return handle;
    if (!(flags & HANDLE_FLAG_INHERIT)) {
      Handle copy;
      if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy.h, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return handle;
      handle = copy.h;
      copies_.push_back(std::move(copy));
    }
    for (HANDLE listed : list_)
      if (listed == handle) return handle; // the same one once only
    list_.push_back(handle);
    return handle;
  }
  // The attribute list for STARTUPINFOEXW; null with the system's reason when it cannot be made.
  LPPROC_THREAD_ATTRIBUTE_LIST Attributes(DWORD& error) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (size == 0 || !InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
      error = GetLastError();
      return nullptr;
    }
    attributes_ = attributes;
    if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, list_.data(),
                                   list_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      error = GetLastError();
      return nullptr;
    }
    return attributes;
  }

private:
  std::vector<Handle> copies_;
  std::vector<HANDLE> list_;
  std::vector<unsigned char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST attributes_ = nullptr;
};

} // namespace

int RunProcess(const std::string& program, const std::vector<std::string>& args, std::string& failure) {
  failure.clear();
  try {
    // Never looked up: Windows would search the current folder first and run a program planted there.
    if (program.find_first_of("/\\") == std::string::npos) {
      failure = "it is named without its folder";
      return -1;
    }
    if (zApi::win::Wide(program).empty()) {
      failure = "its name is not UTF-8";
      return -1;
    }
    // The system starts no program by a path of 260 characters or more.
    const std::wstring file = zApi::win::WithinMaxPath(program);
    if (file.empty()) {
      failure = "its path is too long";
      errno = ENAMETOOLONG;
      return -1;
    }
    std::wstring line;
    for (const std::string& arg : args) {
      const std::wstring wide = zApi::win::Wide(arg);
      if (wide.empty() && !arg.empty()) {
        failure = "an argument is not UTF-8";
        return -1;
      }
      zApi::win::AppendArgument(line, wide);
    }
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle null;
    null.h = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    if (null.h == INVALID_HANDLE_VALUE) {
      failure = "cannot open NUL for its output: " + zApi::win::ErrorText(GetLastError());
      return -1;
    }
    HandleList passed;
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = passed.Pass(GetStdHandle(STD_INPUT_HANDLE));
    startup.StartupInfo.hStdOutput = passed.Pass(null.h);
    startup.StartupInfo.hStdError = passed.Pass(GetStdHandle(STD_ERROR_HANDLE));
    DWORD unprepared = 0;
    startup.lpAttributeList = passed.Attributes(unprepared);
    if (!startup.lpAttributeList) {
      failure = "cannot prepare its start: " + zApi::win::ErrorText(unprepared);
      return -1;
    }
    // Killed with the injector: the child runs in a job that ends when its last handle, ours, closes.
    Handle job;
    job.h = CreateJobObjectW(nullptr, nullptr);
    if (job.h) {
      JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
      limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
      if (!SetInformationJobObject(job.h, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job.h);
        job.h = nullptr;
      }
    }
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(file.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT,
                        nullptr, nullptr, &startup.StartupInfo, &process)) {
      const DWORD refused = GetLastError();
      failure = zApi::win::ErrorText(refused);
      errno = zApi::win::ErrnoOf(refused);
      return -1;
    }
    Handle thread, child;
    thread.h = process.hThread;
    child.h = process.hProcess;
    // Without a job (a system that refuses nesting one) the child still runs, as it would elsewhere.
    if (job.h) AssignProcessToJobObject(job.h, child.h);
    ResumeThread(thread.h);
    DWORD code = 0;
    if (WaitForSingleObject(child.h, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(child.h, &code)) {
      failure = "cannot wait for it: " + zApi::win::ErrorText(GetLastError());
      return -1;
    }
    if (code <= INT_MAX) return static_cast<int>(code);
    // An exception code, such as the loader's when a library the program needs cannot be loaded.
    char status[16];
    std::snprintf(status, sizeof status, "0x%08lX", static_cast<unsigned long>(code));
    failure = std::string("it ended with the status ") + status;
    return -1;
  } catch (...) {
    failure = "out of memory";
    return -1;
  }
}

} // namespace TlZykUtil
