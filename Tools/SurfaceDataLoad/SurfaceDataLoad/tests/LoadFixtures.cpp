#include "LoadFixtures.h"

#include <zApi/zSystemPath.h>

#include <fstream>

#include <NdZykHelper/SrfFormat.h>
#include <Tl/Logging.h>
#include <TlVision/TlVision.h>
#include <zApi/zType.h>

#include "SurfaceMessages.h"
#include "SurfaceSrf.h"

namespace LoadTesting {

TlPryx::SurfaceImage SmallSurface(bool withIntensity, int16_t first) {
  TlPryx::SurfaceImage s;
  s.width = 3;
  s.length = 2;
  s.heights = {first, -20, -32768, 400, 5, 6};
  if (withIntensity) s.intensities = {1, 2, 3, 250, 0, 9};
  s.offset = {1.25, -2.5, 0.75};
  s.scale = {0.1, 0.2, 0.001};
  return s;
}

void WriteSrf(const fs::path& file, const TlPryx::SurfaceImage& surface) {
  TlPryxTest::WriteText(file, "");
  const auto bytes = TlPryx::EncodeSurfaceSrf(surface);
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string NumberedName(const char* prefix, int number, const char* suffix) {
  std::string name(prefix);
  if (number >= 0) name.append(std::to_string(number));
  name.append(suffix);
  return name;
}

LoadHarness::LoadHarness() : tool(std::make_shared<ProbeLoad>()) {
  runner = std::make_unique<TlPryx::ToolRunner>(tool, TlPryx::RunnerOptions{"load"});
  runner->Init();
  runner->Start();
}

int LoadHarness::Set(const std::string& path, const TlPryx::Json& value) {
  try {
    runner->SetParam(path, value);
  } catch (const TlPryx::ToolError& e) {
    lastError = e.what();
    return e.Status();
  }
  return 1;
}

void LoadHarness::Local(const fs::path& folder) {
  ASSERT_EQ(Set("LoadFileLocal/FolderPathLocal", zApi::PathText(folder)), 1) << lastError;
  ASSERT_EQ(Set("LocalMode", true), 1) << lastError;
}

int LoadHarness::Run() {
  Tl::Object pace;
  TvSurfaceMsg_Construct(pace.Out(), z16s_Type(), 0, 0, 0, nullptr);
  std::vector<TlPipe::Tools::MessageInput> set;
  set.push_back({"StreamInput", {}});
  set.back().messages.push_back(std::move(pace));
  try {
    runner->ProcessInputSet(std::move(set));
  } catch (const TlPryx::ToolError& e) {
    lastError = e.what();
    return e.Status();
  }
  return 1;
}

double LoadHarness::LastStatus() const {
  const auto sent = runner->RecordedOn("Status");
  return sent.empty() ? -1e9 : TvMeasurementMsg_Value(sent.back()->message.Get());
}

zObject LoadHarness::LastMessage(const std::string& output) const {
  const auto sent = runner->RecordedOn(output);
  return sent.empty() ? nullptr : sent.back()->message.Get();
}

TlPryx::SurfaceImage LoadHarness::LastSurface() const { return TlPryx::SurfaceFromMessage(LastMessage("Surface")); }

std::vector<std::string> LoadHarness::UserErrors() const {
  std::vector<std::string> texts;
  for (const auto& record : runner->Logs())
    if (record.level == Tl::Logging::LevelUserError) texts.push_back(record.text);
  return texts;
}

size_t LoadHarness::InfoLines(const std::string& prefix) const {
  size_t n = 0;
  for (const auto& record : runner->Logs())
    if (record.level == Tl::Logging::LevelUserInfo && record.text.rfind(prefix, 0) == 0) ++n;
  return n;
}

} // namespace LoadTesting
