// What `tlpryx info` shows of a tool library: the registered tool, its parameter tree and its inputs
// and outputs after Init. One JSON description; the text form is made from it.
#pragma once
#include <string>

#include <TlPipe/ToolInfo.h>
#include <TlPlugin/PluginLib.h>

#include "JobFile.h"
#include "ToolRunner.h"

namespace TlPryx {

Json DescribeTool(const TlPlugin::PluginLib& lib, const TlPipe::Tools::ToolInfo& info, const ToolRunner& runner);
Json DescribeParams(const Tl::Params::Group& root);
std::string FormatDescription(const Json& description);

const char* PipeDataTypeName(TlPipe::PipeDataType type);
std::string VersionText(uint32_t version); // "1.0.0.0"

} // namespace TlPryx
