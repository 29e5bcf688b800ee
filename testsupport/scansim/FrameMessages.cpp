// Raw profile messages of a simulated frame.
#include <algorithm>
#include <stdexcept>

#include "ScanSimulator.h"

namespace ScanSim {

// Builds one message per profile, in frame order. Each message gets the frame's time, encoder
// count and stamp, plus the configured offset and scale. Intensities are copied only when the
// profile has them.
std::vector<Tl::Object> ScanSimulator::Messages(const SimFrame& frame) const {
  std::vector<Tl::Object> messages;
  for (const SimProfile& p : frame.profiles) {
    Tl::Object msg;
    const bool withIntensity = !p.intensities.empty();
    // The message is sized for the profile's point count, with an intensity array only when
    // withIntensity is set.
    if (TvProfileMsg_Construct(msg.Out(), p.points.size(), withIntensity, nullptr) != zOK)
      throw std::runtime_error("scan simulator: cannot construct a profile message");
    std::copy(p.points.begin(), p.points.end(), TvProfileMsg_Points(msg.Get()));
    if (withIntensity) std::copy(p.intensities.begin(), p.intensities.end(), TvProfileMsg_Intensity(msg.Get()));
    // Any refused setter ends the whole call with an exception, so no partial list is returned.
    if (TvProfileMsg_SetOffset(msg.Get(), config_.offset) != zOK ||
        TvProfileMsg_SetScale(msg.Get(), config_.scale) != zOK || TvDataMsg_SetTime(msg.Get(), frame.time) != zOK ||
        TvDataMsg_SetEncoder(msg.Get(), frame.encoder) != zOK || TvDataMsg_SetStamp(msg.Get(), &frame.stamp) != zOK)
      throw std::runtime_error("scan simulator: cannot fill a profile message");
    messages.push_back(std::move(msg));
  }
  return messages;
}

} // namespace ScanSim
