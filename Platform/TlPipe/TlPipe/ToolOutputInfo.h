// Description of one tool output: id, display name, data format, kind, flags and associations.
#pragma once
#include <string>
#include <vector>
#include <TlVision/PipeDataType.h>
#include <zApi/zDefs.h>

namespace TlPipe::Tools {

enum class OutputKind { Data, Measurement, Rendering, String };

class zAPI ToolOutputInfo {
public:
  explicit ToolOutputInfo(std::string id = {}, OutputKind kind = OutputKind::Data);

  const std::string& Id() const { return id_; }
  OutputKind Kind() const { return kind_; }
  void SetKind(OutputKind kind) { kind_ = kind; }
  const std::string& DisplayName() const { return displayName_; } // the id until one is set
  void SetDisplayName(std::string name) { displayName_ = std::move(name); }

  PipeDataType DataFormat() const { return format_; }
  void SetDataFormat(PipeDataType format, bool flag = false);
  bool DataFormatFlag() const { return formatFlag_; }

  int Priority() const { return priority_; }
  void SetPriority(int priority) { priority_ = priority; }
  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  void Enable(bool enabled) { enabled_ = enabled; }
  bool IsDynamic() const { return dynamic_; }
  void SetDynamic(bool dynamic) { dynamic_ = dynamic; }

  // Ids of the outputs this one belongs to ("*": every output); a name given twice is kept once.
  void AssociateOutput(const std::string& outputId);
  void AddAssociation(const std::string& outputId) { AssociateOutput(outputId); }
  const std::vector<std::string>& Associations() const { return associations_; }

private:
  std::string id_;
  OutputKind kind_;
  std::string displayName_;
  PipeDataType format_ = PipeDataType::None;
  bool formatFlag_ = false;
  int priority_ = 0;
  bool enabled_ = true;
  bool dynamic_ = false;
  std::vector<std::string> associations_;
};

} // namespace TlPipe::Tools
