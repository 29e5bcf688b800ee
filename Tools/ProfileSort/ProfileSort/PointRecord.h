#pragma once
#include <cstdint>

namespace Nd::Tools {

// One point of one message in one cell.
struct PointRecord {
  int16_t height;
  uint8_t intensity;    // from the message's intensities when it has them, else 0
  uint8_t firstMessage; // 1 when the point comes from the frame's first message (the low exposure)
};
static_assert(sizeof(PointRecord) == 4);

} // namespace Nd::Tools
