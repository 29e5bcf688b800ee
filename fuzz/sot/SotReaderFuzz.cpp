// The host's sot reader on any bytes: every frame it gives has the header's message count, and damage
// is a HostError, never a crash or an allocation the file cannot back.
#include <cstdlib>
#include <vector>

#include <HostError.h>
#include <SotSource.h>
#include <TlVision/TlVision.h>

#include "../FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto path = ZykFuzz::WriteInput("input.sot", data, size);
  try {
    TlPryx::SotReader reader(path);
    std::vector<Tl::Object> messages;
    while (reader.Next(messages, nullptr)) {
      if (messages.size() != reader.MessagesPerFrame()) std::abort();
      for (const Tl::Object& message : messages)
        if (!TvProfileMsg_Is(message.Get())) std::abort();
    }
  } catch (const TlPryx::HostError&) {
  }
  return 0;
}
