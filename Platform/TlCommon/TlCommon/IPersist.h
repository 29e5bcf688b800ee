// The host's persistence interfaces: a store of named items (the workspace) and the handler through
// which a parameter group takes part in the host's persist domains.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include <zApi/zDefs.h>

namespace TlCommon {

enum class PersistDomain : int32_t { None = 0, Workspace = 1 };

class IPersistStore {
public:
  virtual ~IPersistStore() = default;
  // Names are relative, "/"-separated paths ("SurfaceData/srf/part.srf").
  virtual bool Exists(const std::string& name) const = 0;
  // Reads the whole item; zERROR_NOT_FOUND when it is absent or the name is refused.
  virtual zStatus Read(const std::string& name, std::vector<uint8_t>& bytes) const = 0;
  // The item names directly in `folder`, sorted.
  virtual std::vector<std::string> List(const std::string& folder) const = 0;
  virtual zStatus Remove(const std::string& name) = 0;
};

class IPersistHandler {
public:
  virtual ~IPersistHandler() = default;
  virtual std::string Component() const = 0;
  virtual void InitPersistDomain(PersistDomain domain) = 0;
  virtual void LoadPersistDomain(PersistDomain domain) = 0;
  virtual void SavePersistDomain(PersistDomain domain) = 0;
};

} // namespace TlCommon
