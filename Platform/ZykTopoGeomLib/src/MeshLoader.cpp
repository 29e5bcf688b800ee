// Meshes of the external file list, read with Assimp (STL in ASCII and binary, OBJ, PLY) and kept on
// the element as one triangle list for scanning.
#include <ZykTopoGeomLib/ZykElement.h>
#include <filesystem>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include "Api.h"
#include "FileIO.h"

using namespace ZykTopo;

namespace {

// Empty on success, else why the scene holds no usable mesh.
std::string Collect(const aiScene* scene, Mesh& out) {
  if (scene == nullptr || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0 || !scene->HasMeshes())
    return "no mesh could be read";
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh* mesh = scene->mMeshes[m];
    const auto base = static_cast<uint32_t>(out.vertices.size() / 3);
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
      const aiVector3D& p = mesh->mVertices[v];
      out.vertices.insert(out.vertices.end(), {p.x, p.y, p.z});
    }
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const aiFace& face = mesh->mFaces[f];
      if (face.mNumIndices != 3) continue; // points and lines carry no surface
      for (unsigned k = 0; k < 3; ++k) {
        if (face.mIndices[k] >= mesh->mNumVertices) return "a face refers to a vertex the mesh does not have";
        out.indices.push_back(base + face.mIndices[k]);
      }
    }
  }
  if (out.indices.empty()) return "the file holds no triangle";
  return {};
}

} // namespace

extern "C" zStatus ZykElement_LoadMeshFile(ZykElement* e, const char* path) {
  return GuardStatus("ZykElement_LoadMeshFile", path != nullptr ? path : "", {}, [&]() -> zStatus {
    if (e == nullptr) return zFAIL;
    const std::string platformPath = path != nullptr ? path : "";
    const std::string name = BaseName(platformPath);
    const std::string ext = LowerExtension(platformPath);
    if (ext != "stl" && ext != "obj" && ext != "ply") {
      e->PostMessage(ZYK_MESSAGE_ERROR, "\"" + name + "\" is not a mesh file (STL, OBJ or PLY).");
      return zERROR_UNSUPPORTED;
    }
    const std::string native = NativePath(platformPath);
    std::error_code ec;
    if (native.empty() || !std::filesystem::is_regular_file(native, ec)) {
      e->PostMessage(ZYK_MESSAGE_ERROR, "Mesh file \"" + name + "\" not found.");
      return zERROR_NOT_FOUND;
    }
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(native, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                                                         aiProcess_PreTransformVertices |
                                                         aiProcess_ValidateDataStructure);
    Mesh mesh;
    const std::string problem = Collect(scene, mesh);
    if (!problem.empty()) {
      e->PostMessage(ZYK_MESSAGE_ERROR, "Mesh file \"" + name + "\" is malformed: " + problem + ".");
      return zERROR_FORMAT;
    }
    mesh.source = platformPath;
    const size_t triangles = mesh.indices.size() / 3;
    e->mesh = std::move(mesh);
    ++e->meshGeneration;
    e->PostMessage(ZYK_MESSAGE_INFO, "Mesh \"" + name + "\" loaded: " + std::to_string(triangles) + " triangles.");
    return zOK;
  });
}
