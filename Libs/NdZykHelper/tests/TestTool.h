// A small tool for the entry and pipeline tests: generates a surface or adds an offset to one.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <Tl/Params.h>
#include <NdZykHelper/NdCommonTool.h>
#include <TlPipe/ToolInfo.h>

namespace Nd::Tools {

class TestTool : public CommonTool {
public:
  enum class Mode : int32_t { Generate = 0, AddOffset = 1 };

  struct TestToolParams : Tl::Params::Group {
    TestToolParams();
    Tl::Params::Enum<Mode> mode{Mode::Generate};
    Tl::Params::Value<int32_t> offset{0};
    Tl::Params::Value<int32_t> width{8};
    Tl::Params::Value<double> scale{1.0};
    Tl::Params::Value<std::string> label;
  };

  static constexpr size_t kRows = 4;

  // Fails on request (ZYK_TEST_DESCRIBE_THROW = tl, badalloc, runtime or int), for the registration tests.
  static void Describe(TlPipe::Tools::ToolInfo& info);

  void Init(TlPipe::Tools::IToolHost& host) override;
  bool IsActionEnabled(const std::string& action) override;
  std::shared_ptr<Tl::Params::Group> GetActionParams(const std::string& action,
                                                     const Tl::Params::Group& current) override;
  using CommonTool::GetActionParams;

protected:
  void Execute(TlPipe::Tools::InputSet& inputs) override;
  void UpdateParams() override;

private:
  TestToolParams params;
};

} // namespace Nd::Tools
