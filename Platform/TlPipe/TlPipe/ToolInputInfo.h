// Description of one tool input: id, display name, accepted data formats, flags.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include <TlVision/PipeDataType.h>
#include <zApi/zDefs.h>

namespace TlPipe {

// What the host tells a tool when it routes an output of another tool to one of its inputs.
struct InputRoutedInfo {
  std::string sourceToolId;
  std::string sourceOutputId;
  PipeDataType dataType = PipeDataType::None;
};

namespace Tools {

class zAPI ToolInputInfo {
public:
  struct AcceptedFormat {
    PipeDataType format;
    bool flag; // the tool's flag for this format, passed on to the host unchanged
  };

  explicit ToolInputInfo(std::string id = {});

  const std::string& Id() const { return id_; }
  const std::string& DisplayName() const { return displayName_; } // the id until one is set
  void SetDisplayName(std::string name) { displayName_ = std::move(name); }

  // A format given twice keeps its first place and takes the new flag.
  void AddAcceptedDataFormat(PipeDataType format, bool flag);
  const std::vector<AcceptedFormat>& AcceptedDataFormats() const { return formats_; }
  bool Accepts(PipeDataType format) const;

  int Priority() const { return priority_; }
  void SetPriority(int priority) { priority_ = priority; }
  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  void Enable(bool enabled) { enabled_ = enabled; }
  // An optional input may be absent from an input set; the others must all be present.
  bool IsOptional() const { return optional_; }
  void SetOptional(bool optional) { optional_ = optional; }
  // Declared at run time (HandleDynamicInput), withdrawn the same way.
  bool IsDynamic() const { return dynamic_; }
  void SetDynamic(bool dynamic) { dynamic_ = dynamic; }

private:
  std::string id_;
  std::string displayName_;
  std::vector<AcceptedFormat> formats_;
  int priority_ = 0;
  bool enabled_ = true;
  bool optional_ = false;
  bool dynamic_ = false;
};

} // namespace Tools
} // namespace TlPipe
