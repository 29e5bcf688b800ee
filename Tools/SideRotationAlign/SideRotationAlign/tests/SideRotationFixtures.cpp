#include "SideRotationFixtures.h"

namespace SideRotationTesting {

Harness::Harness(const Settings& settings) {
  tool = std::make_shared<ProbeSideRotation>();
  runner = std::make_unique<TlPryx::ToolRunner>(tool);
  runner->Init();
  runner->SetParams(settings);
}

bool Harness::Run(zObject surface) {
  if (!runner->Started()) runner->Start();
  std::vector<TlPipe::Tools::MessageInput> inputs;
  inputs.push_back({"Surface", {Tl::Object(surface)}});
  return runner->ProcessInputSet(std::move(inputs));
}

std::vector<std::string> PlacementIds() {
  std::vector<std::string> ids;
  for (const char* sensor : {"Sensor1", "Sensor2"})
    for (const char* value : {"X", "Y", "Z", "A", "B", "C"}) ids.push_back(std::string(sensor) + value);
  return ids;
}

} // namespace SideRotationTesting
