// Drives one tool object as the host does, and is its tool host: Init, parameter changes (each one
// closed by EndUpdateParams, which runs the tool's UpdateParams), Start, one ProcessInputSet per
// complete input set, Stop. Records every output the tool sends, in order, with the input set that
// produced it, and every log record and user message.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <Tl/Object.h>
#include <TlPipe/ITool.h>
#include <TlPipe/IToolHost.h>
#include <TlPipe/MessageInput.h>
#include <TlPipe/ToolInputInfo.h>
#include <TlPipe/ToolOutputInfo.h>

#include "HostError.h"
#include "JobFile.h"
#include "LogCapture.h"

namespace TlPryx {

inline constexpr size_t kOutsideInputSet = std::numeric_limits<size_t>::max();

struct RecordedOutput {
  std::string outputId;
  TlPipe::Tools::OutputKind kind = TlPipe::Tools::OutputKind::Data;
  size_t inputSet = kOutsideInputSet; // index of the input set being run when it was sent
  size_t order = 0;                   // position among everything the tool sent
  Tl::Object message;                 // the host's own reference
};

struct UserMessage {
  uint64_t level = 0;
  std::string text;
};

// A tool operation that failed; `status` is the tool's Tl::Exception status (0 for other failures).
class ToolError : public HostError {
public:
  ToolError(const std::string& message, int status) : HostError(message), status_(status) {}
  int Status() const { return status_; }

private:
  int status_;
};

struct RunnerOptions {
  std::string toolId;           // given to the tool before Init
  std::ostream* echo = nullptr; // where log records are echoed as lines
};

class ToolRunner final : public TlPipe::Tools::IToolHost {
public:
  explicit ToolRunner(std::shared_ptr<TlPipe::Tools::ITool> tool, RunnerOptions options = {});
  ToolRunner(const ToolRunner&) = delete;
  ToolRunner& operator=(const ToolRunner&) = delete;
  ~ToolRunner() override; // stops a started tool

  void Init();
  // Values by key path, a set whose order does not matter: each a change of its own (BeginUpdateParams,
  // the value, EndUpdateParams); a value refused for want of a choice that a later one makes goes in
  // again after them, a failed change counts only when no later one mends it, and values the tool
  // moved go in again while that mends any. Then every value holds (one-shot requests aside), or this
  // fails naming the key, the value given, the value held and the change that moved it. An unknown
  // key is refused before any change; a refused value is named with its key and the choices there are.
  void SetParam(const std::string& path, const Json& value);
  void SetParams(const std::vector<std::pair<std::string, Json>>& values);
  void Start();
  // One complete input set; answers whether the tool ran on it. `inputs` keeps the host's references
  // to the messages, so that a reader may refill those the tool did not keep.
  bool ProcessInputSet(std::vector<TlPipe::Tools::MessageInput>& inputs);
  bool ProcessInputSet(std::vector<TlPipe::Tools::MessageInput>&& inputs) { return ProcessInputSet(inputs); }
  void Stop();

  TlPipe::Tools::ITool& Tool() const { return *tool_; }
  Tl::Params::Group& Params() const; // HostError before Init
  bool Started() const { return started_; }

  // The declarations as last read (after Init, every parameter change and every change notice).
  const std::vector<TlPipe::Tools::ToolInputInfo>& Inputs() const { return inputs_; }
  const std::vector<TlPipe::Tools::ToolOutputInfo>& Outputs() const { return outputs_; }
  const TlPipe::Tools::ToolInputInfo* FindInput(const std::string& id) const;
  const TlPipe::Tools::ToolOutputInfo* FindOutput(const std::string& id) const;

  // Everything sent since the start or since the last TakeRecorded.
  const std::vector<RecordedOutput>& Recorded() const { return recorded_; }
  // Lets go of the records of the input sets before the latest one, as a host that holds each
  // output's latest message until the next input set replaces it; a long run (a benchmark) then keeps
  // no growing history. `order` goes on counting everything the tool sent.
  void ReleaseEarlierInputSets();
  // Hands over what was recorded so far and forgets it: a long run need not hold all its outputs.
  std::vector<RecordedOutput> TakeRecorded();
  // The same into `taken` (replacing what it held), whose storage is kept for the next records.
  void TakeRecorded(std::vector<RecordedOutput>& taken);
  std::vector<const RecordedOutput*> RecordedOn(const std::string& outputId) const;
  // Output ids in declaration order, and in the order they were sent.
  std::vector<std::string> DeclaredOutputIds() const;
  std::vector<std::string> SentOutputIds() const;
  // The message last sent on `outputId`, or null.
  zObject LastSentOn(const std::string& outputId) const;
  std::vector<Tl::Logging::LogRecord> Logs() const { return logs_.Records(); }
  const std::vector<UserMessage>& UserMessages() const { return userMessages_; }
  size_t InputSetsRun() const { return inputSetsRun_; }
  // The user errors the tool logged while it ran the last input set: its report that the set failed
  // (a file it could not load), also when it went on and sent outputs.
  const std::vector<std::string>& SetErrors() const { return setErrors_; }
  size_t SyncCount() const { return syncs_; }
  // Time spent inside the tool's Start, ProcessInputSet and Stop.
  double ToolSeconds() const { return toolSeconds_; }

  // IToolHost
  void OnToolOutput(TlPipe::Tools::ITool& tool, const TlPipe::Tools::ToolOutputInfo& output,
                    Tl::Object message) override;
  void OnToolSync(TlPipe::Tools::ITool& tool) override;
  void OnToolInterfaceChanged(TlPipe::Tools::ITool& tool) override;
  void OnUserMessage(TlPipe::Tools::ITool& tool, uint64_t level, const std::string& text) override;
  zAlloc ToolAllocator(TlPipe::Tools::ITool& tool) override;

private:
  template <class F> void Call(const char* operation, F&& body);
  void ReadInterface();

  LogCapture logs_; // first: catches what the tool logs from Init on
  std::shared_ptr<TlPipe::Tools::ITool> tool_;
  RunnerOptions options_;
  bool initialised_ = false;
  bool started_ = false;
  std::vector<TlPipe::Tools::ToolInputInfo> inputs_;
  std::vector<TlPipe::Tools::ToolOutputInfo> outputs_;
  std::vector<RecordedOutput> recorded_;
  std::vector<UserMessage> userMessages_;
  size_t currentSet_ = kOutsideInputSet;
  size_t inputSetsRun_ = 0;
  std::vector<std::string> setErrors_;
  size_t sent_ = 0;
  size_t syncs_ = 0;
  double toolSeconds_ = 0;
};

} // namespace TlPryx
