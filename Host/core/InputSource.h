// Where a step's input gets its messages: one call of Next per input set. The kinds are made by the
// table in InputSources.cpp; each kind lives in a file of its own.
#pragma once
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <Tl/Object.h>
#include <TlPipe/ToolOutputInfo.h>
#include <zApi/zDefs.h>

#include "JobFile.h"
#include "ToolRunner.h"

namespace TlPryx {

class InputSource {
public:
  virtual ~InputSource() = default;
  // Replaces `messages` with the next input set's messages for this input; false when there are no
  // more input sets (then `messages` is left empty).
  virtual bool Next(std::vector<Tl::Object>& messages) = 0;
  // How much of the input has been read, 0 to 1; negative when the source cannot tell.
  virtual double ShareRead() const { return -1; }
};

// What an earlier step of the job left for later steps.
struct StepRecord {
  std::string name;
  std::vector<TlPipe::Tools::ToolOutputInfo> outputs; // as declared when the step ended
  std::vector<RecordedOutput> recorded;
};

struct SourceContext {
  std::filesystem::path baseDir; // relative file names start here (the job's folder)
  const std::vector<StepRecord>* earlierSteps = nullptr;
  zAlloc alloc = nullptr;
  std::string where; // "step 'a', input 'b'", for messages
  // Where a source says what the user should know of its data (a line without its '\n', from the
  // thread that reads); none: nowhere.
  std::function<void(const std::string&)> notice;
};

using SourceMaker = std::unique_ptr<InputSource> (*)(const Json& spec, const SourceContext& context);

// HostError for a kind that is not in the table, or a source the kind refuses.
std::unique_ptr<InputSource> MakeInputSource(const std::string& kind, const Json& spec, const SourceContext& context);
std::vector<std::string> InputSourceKinds();

// Helpers for the kinds: refuse members the kind does not know; read a required member.
void CheckSourceMembers(const Json& spec, std::initializer_list<const char*> allowed, const SourceContext& context);
const Json& RequireSourceMember(const Json& spec, const char* key, const SourceContext& context);
// A file named by a source: relative names start at the job's folder; HostError when it is missing.
std::filesystem::path SourceFile(const Json& name, const SourceContext& context);

} // namespace TlPryx
