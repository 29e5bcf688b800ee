// Mesh files of the external file list on any bytes: the first byte picks the extension (STL, OBJ,
// PLY), the rest is the file. A load either keeps a mesh of whole triangles over its own vertices or
// is refused with an engine message; the memory and time limits of scripts/fuzz catch a file that
// makes the importer take too much of either.
#include <cstdlib>
#include <string>

#include "Model.h"

#include "../EngineElement.h"
#include "../FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kNames[] = {"part.stl", "part.obj", "part.ply"};
  const std::string path = ZykFuzz::WriteInput(kNames[data[0] % 3], data + 1, size - 1).string();
  ZykElement* element = ZykFuzz::EngineElement();
  const auto generation = element->meshGeneration;
  const zStatus status = ZykElement_LoadMeshFile(element, path.c_str());
  const int message = ZykGlobalParams_HasErrorMessage(ZykElement_GlobalParams(element));
  if (message != (status == zOK ? ZYK_MESSAGE_INFO : ZYK_MESSAGE_ERROR)) std::abort();
  if (status != zOK) {
    if (element->meshGeneration != generation) std::abort(); // a refused file changes nothing
    return 0;
  }
  const ZykTopo::Mesh& mesh = element->mesh;
  if (element->meshGeneration == generation || mesh.indices.empty() || mesh.indices.size() % 3 != 0 ||
      mesh.vertices.size() % 3 != 0)
    std::abort();
  for (uint32_t index : mesh.indices)
    if (index >= mesh.vertices.size() / 3) std::abort();
  return 0;
}
