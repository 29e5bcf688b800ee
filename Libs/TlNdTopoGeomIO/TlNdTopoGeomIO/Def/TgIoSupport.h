// Small helpers the topographic parameter structures share: text lookups, member registration,
// visibility and the engine message.
#pragma once
#include <algorithm>
#include <NdZykHelper/NdText.h>
#include <string>
#include <Tl/Logging.h>
#include <Tl/Params.h>
#include <zApi/zPath.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>

namespace TgIo {

// Registers `member` with its key and translated label; `hideable` enables its visibility.
inline void Register(Tl::Params::Group& group, Tl::Params::ParamsBase& member, const char* key, const char* label,
                     bool hideable = true) {
  group.AddMember(member, key, Nd::Tools::NdText(label));
  if (hideable) member.EnableVisibility();
}

inline void SetUnits(Tl::Params::ParamsBase& member, const char* units) {
  member.EnableUnits();
  member.SetUnits(Nd::Tools::NdText(units));
}

inline void Show(Tl::Params::ParamsBase& member, bool shown) {
  member.UpdateVisibilityIf(!shown, Tl::Params::HIDDEN);
}

inline bool Shown(const Tl::Params::ParamsBase& member) { return member.IsShown(); }

// The engine's sensor slots bound every count the structures use.
inline int ClampSensorCount(int count) { return std::clamp(count, 0, ZYK_SENSOR_COUNT); }

// "Sensor 3" from the catalogue's "Sensor", however long its text.
inline std::string SensorLabel(int n) { return std::string(Nd::Tools::NdText("Sensor")) + " " + std::to_string(n); }

// Logs the engine's message at the level of its kind (1 information, 2 warning, 3 error).
void ReportEngineMessage(ZykGlobalParams* gp);

// The file name of `path` without folder and extension, as long as it is, into `out`; answers the
// runtime's status (`out` unchanged unless zOK).
zStatus BaseName(const std::string& path, std::string& out);

} // namespace TgIo
