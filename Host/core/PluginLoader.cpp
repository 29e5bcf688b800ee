/*
 * Loads a tool library in the order the entry points require: check the file, open it, resolve
 * three symbols, check the version string the library reports, hand it the host's version, then
 * have it create its plug-in library object, which the PluginLibrary owns beside the OS handle.
 * Tools and Tool read tool descriptions from that object. CreateTool wraps each new tool so that
 * it holds a reference to its PluginLibrary, and the library's code stays loaded while the tool
 * lives.
 */
#include "PluginLoader.h"

#include "os/HostOs.h"

#include <TlPipe/ToolPlugin.h>
#include <zApi/zSystemPath.h>

#include "HostError.h"

namespace TlPryx {
namespace {

using HostVersionFn = const char* (*)();
using SetHostInfoFn = int (*)(const std::string&);
using CreateFn = int (*)(void**);

std::string DlError(const char* fallback) { return Os::LibraryError(fallback); }

// A missing entry point throws a HostError that names the symbol and adds the OS error text, or
// "not found" when there is none.
void* Symbol(void* handle, const std::filesystem::path& file, const char* name) {
  void* symbol = Os::LibrarySymbol(handle, name);
  if (!symbol)
    throw HostError(Quoted(zApi::PathText(file)) + " is not a tool library: no entry point " + name + " (" +
                    DlError("not found") + ")");
  return symbol;
}

} // namespace

void PluginLibrary::DlCloser::operator()(void* handle) const { Os::CloseLibrary(handle); }

PluginLibrary::PluginLibrary(std::filesystem::path file, void* handle)
    : file_(std::move(file)), handle_(handle) {}

PluginLibrary::~PluginLibrary() = default;

std::shared_ptr<PluginLibrary> PluginLibrary::Load(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error))
    throw HostError("tool library " + Quoted(zApi::PathText(file)) + " does not exist or is not a file");
  void* handle = Os::OpenLibrary(file);
  if (!handle) throw HostError("cannot load " + Quoted(zApi::PathText(file)) + ": " + DlError("dlopen failed"));
  // The object owns the handle before any check below can throw, so a refused library is closed
  // again when `library` goes out of scope during unwinding.
  std::shared_ptr<PluginLibrary> library(new PluginLibrary(file, handle));

  // Function pointers from dlsym: POSIX guarantees the conversion.
  const auto hostVersion = reinterpret_cast<HostVersionFn>(Symbol(handle, file, "TlPlugin_HostVersion"));
  const auto setHostInfo = reinterpret_cast<SetHostInfoFn>(Symbol(handle, file, "TlPlugin_SetHostInfo"));
  const auto create = reinterpret_cast<CreateFn>(Symbol(handle, file, "TlPlugin_Create"));

  // Only a major of 8 passes: "8.6.1" is accepted, while "9.0" and "80.1" fail the prefix test. A
  // null answer becomes empty text, which fails too and is reported as "(none)".
  const char* builtFor = hostVersion();
  const std::string builtForText = builtFor ? builtFor : "";
  if (builtForText.rfind("8.", 0) != 0)
    throw HostError(Quoted(zApi::PathText(file)) + " was built for host version " +
                    (builtFor ? Quoted(builtForText) : std::string("(none)")) + ", this host is " + kHostVersionText);

  // Both entry points answer 1 for success; any other status is refused and its number is put in
  // the message.
  const int infoStatus = setHostInfo(std::string(kHostVersionText));
  if (infoStatus != 1)
    throw HostError("TlPlugin_SetHostInfo of " + Quoted(zApi::PathText(file)) + " failed with status " +
                    std::to_string(infoStatus));

  void* out = nullptr;
  const int status = create(&out);
  if (status != 1)
    throw HostError("TlPlugin_Create of " + Quoted(zApi::PathText(file)) + " failed with status " + std::to_string(status));
  if (!out) throw HostError("TlPlugin_Create of " + Quoted(zApi::PathText(file)) + " answered success without a library");
  library->lib_.reset(static_cast<TlPlugin::PluginLib*>(out));
  return library;
}

std::vector<const TlPipe::Tools::ToolInfo*> PluginLibrary::Tools() const {
  std::vector<const TlPipe::Tools::ToolInfo*> tools;
  // Plug-ins that are not tool plug-ins are skipped. The pointers point into each plug-in's own
  // list, so they are only valid while this library object lives.
  for (const auto& plugin : lib_->Plugins()) {
    const auto* toolPlugin = dynamic_cast<const TlPipe::Tools::ToolPlugin*>(plugin.get());
    if (!toolPlugin) continue;
    for (const auto& info : toolPlugin->ToolInfos()) tools.push_back(&info);
  }
  return tools;
}

const TlPipe::Tools::ToolInfo& PluginLibrary::Tool() const {
  const auto tools = Tools();
  // With zero or with two registered tools this throws, and the message gives the count.
  if (tools.size() != 1)
    throw HostError(Quoted(zApi::PathText(file_)) + " registers " + std::to_string(tools.size()) +
                    " tools; a tool library registers exactly one");
  return *tools.front();
}

std::shared_ptr<TlPipe::Tools::ITool> PluginLibrary::CreateTool(const TlPipe::Tools::ToolInfo& info) {
  if (!info.Factory()) throw HostError("tool " + Quoted(info.Type()) + " of " + Quoted(zApi::PathText(file_)) + " has no factory");
  std::shared_ptr<TlPipe::Tools::ITool> made;
  try {
    // An exception from the factory is turned into a HostError that names the tool type.
    made = info.Factory()->Create();
  } catch (const std::exception& e) {
    throw HostError("creating tool " + Quoted(info.Type()) + " failed: " + e.what());
  }
  if (!made) throw HostError("the factory of tool " + Quoted(info.Type()) + " made no tool");
  // The tool's code and its shared-pointer control block live in the library: drop the tool first,
  // then the reference that keeps the library loaded.
  TlPipe::Tools::ITool* raw = made.get();
  // shared_from_this needs the library to be owned by a shared_ptr, which Load guarantees because
  // the constructor is private. The deleter ignores the raw pointer it is given and releases the
  // captured pointers instead.
  return std::shared_ptr<TlPipe::Tools::ITool>(
      raw, [made = std::move(made), keep = shared_from_this()](TlPipe::Tools::ITool*) mutable {
        made.reset();
        keep.reset();
      });
}

} // namespace TlPryx
