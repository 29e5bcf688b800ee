// Run-time metrics a tool keeps for the host (counters, timings).
#pragma once
#include <Tl/Params.h>

namespace TlCommon {

class zAPI IMetricsKeeper {
public:
  virtual ~IMetricsKeeper();
  virtual Tl::Properties::Structure& UpdateMetrics() = 0;
  virtual void ResetMetrics() = 0;
};

} // namespace TlCommon
