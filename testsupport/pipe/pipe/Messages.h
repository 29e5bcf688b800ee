// Small messages that tests hand to tools and input sets.
#pragma once
#include <gtest/gtest.h>
#include <Tl/Object.h>
#include <TlVision/TlVision.h>

namespace PipeTest {

// A measurement message holding `v`.
inline Tl::Object Measurement(double v) {
  Tl::Object m;
  EXPECT_EQ(TvMeasurementMsg_Construct(m.Out(), v, 1, nullptr), zOK);
  return m;
}

} // namespace PipeTest
