// C entry points of the global parameters.
#include <ZykTopoGeomLib/ZykDistortion.h>
#include <ZykTopoGeomLib/ZykElementRun.h>
#include <ZykTopoGeomLib/ZykGlobalParams.h>
#include <ZykTopoGeomLib/ZykSideRotation.h>
#include <ZykTopoGeomLib/ZykSimulator.h>
#include "Api.h"
#include "NameRules.h"

using namespace ZykTopo;

namespace {

template <class T, class F> T Get(const char* name, ZykGlobalParams* gp, std::vector<double> args, F&& f) {
  return GuardValue<T>(name, T{}, std::move(args), [&]() -> T { return gp != nullptr ? f(*gp) : T{}; });
}

template <class F> zStatus Set(const char* name, ZykGlobalParams* gp, std::vector<double> args, F&& f) {
  return GuardStatus(name, {}, std::move(args), [&]() -> zStatus { return gp != nullptr ? f(*gp) : zFAIL; });
}

int EditAnswer(ZykGlobalParams* gp, const char* name) {
  return Get<int>(name, gp, {}, [&](ZykGlobalParams& g) { return g.owner->editability.Answer(name); });
}

bool ValidSlot(int slot) { return slot == ZYK_FILES_EXTERNAL || slot == ZYK_FILES_CONFIGURATION || slot == ZYK_FILES_REFERENCE; }

zStatus SetBodyValue(const char* name, ZykGlobalParams* gp, double v, int slot, double ZykVector3d::*member) {
  return Set(name, gp, Args(v, slot), [&](ZykGlobalParams& g) {
    g.stored.body.slots[slot].*member = v;
    return zOK;
  });
}

} // namespace

extern "C" {

#define ZYK_DEFINE_EDIT(Name) \
  int ZykGlobalParams_##Name(ZykGlobalParams* gp) { return EditAnswer(gp, "ZykGlobalParams_" #Name); }
ZYK_GLOBAL_EDIT_QUERIES(ZYK_DEFINE_EDIT)
#undef ZYK_DEFINE_EDIT

int ZykGlobalParams_SensorMaxCount(ZykGlobalParams* gp) {
  return Get<int>("ZykGlobalParams_SensorMaxCount", gp, {}, [](ZykGlobalParams& g) { return g.sensorMaxCount; });
}

int ZykGlobalParams_SensorCount(ZykGlobalParams* gp) {
  return Get<int>("ZykGlobalParams_SensorCount", gp, {}, [](ZykGlobalParams& g) { return g.stored.sensorCount; });
}

zStatus ZykGlobalParams_SetSensorCount(ZykGlobalParams* gp, int count) {
  return Set("ZykGlobalParams_SetSensorCount", gp, Args(count), [&](ZykGlobalParams& g) {
    if (count < 0 || count > g.sensorMaxCount) return zERROR_RANGE;
    g.stored.sensorCount = count;
    return zOK;
  });
}

zStatus ZykGlobalParams_SetSensorTopCount(ZykGlobalParams* gp, int count) {
  return Set("ZykGlobalParams_SetSensorTopCount", gp, Args(count), [&](ZykGlobalParams& g) {
    if (count < 0 || count > g.sensorMaxCount) return zERROR_RANGE;
    g.sensorTopCount = count;
    return zOK;
  });
}

int ZykGlobalParams_SupportedSensorType(ZykGlobalParams* gp) {
  return Get<int>("ZykGlobalParams_SupportedSensorType", gp, {}, [](ZykGlobalParams& g) { return g.supportedSensorType; });
}

int ZykGlobalParams_CurrentInputType(ZykGlobalParams* gp) {
  return Get<int>("ZykGlobalParams_CurrentInputType", gp, {}, [](ZykGlobalParams& g) { return g.currentInputType; });
}

int ZykGlobalParams_InvertY(ZykGlobalParams* gp) {
  return Get<int>("ZykGlobalParams_InvertY", gp, {}, [](ZykGlobalParams& g) { return g.stored.invertY; });
}

zStatus ZykGlobalParams_SetInvertY(ZykGlobalParams* gp, int invert, int editable) {
  return Set("ZykGlobalParams_SetInvertY", gp, Args(invert, editable), [&](ZykGlobalParams& g) {
    if (editable != 0) g.stored.invertY = invert != 0;
    return zOK;
  });
}

int ZykGlobalParams_StartProcessing(ZykGlobalParams* gp) {
  return Get<int>("ZykGlobalParams_StartProcessing", gp, {}, [](ZykGlobalParams& g) { return g.startProcessing; });
}

zStatus ZykGlobalParams_SetStartProcessing(ZykGlobalParams* gp, int start, int editable) {
  return Set("ZykGlobalParams_SetStartProcessing", gp, Args(start, editable), [&](ZykGlobalParams& g) {
    if (editable != 0) g.startProcessing = start != 0;
    return zOK;
  });
}

int ZykGlobalParams_ProfileRecordingMode(ZykGlobalParams* gp) {
  return Get<int>("ZykGlobalParams_ProfileRecordingMode", gp, {}, [](ZykGlobalParams& g) { return g.profileRecordingMode; });
}

int ZykGlobalParams_FrameCount(ZykGlobalParams* gp) {
  return Get<int>("ZykGlobalParams_FrameCount", gp, {}, [](ZykGlobalParams& g) { return g.stored.frameCount; });
}

int ZykGlobalParams_FrameMaxCount(ZykGlobalParams* gp) {
  return Get<int>("ZykGlobalParams_FrameMaxCount", gp, {}, [](ZykGlobalParams& g) { return g.frameMaxCount; });
}

zStatus ZykGlobalParams_SetFrameCount(ZykGlobalParams* gp, int count, int maxCount, int editable) {
  return Set("ZykGlobalParams_SetFrameCount", gp, Args(count, maxCount, editable), [&](ZykGlobalParams& g) {
    if (editable == 0) return zOK;
    if (count < 0 || count > g.frameMaxCount || count > maxCount) return zERROR_RANGE;
    g.stored.frameCount = count;
    return zOK;
  });
}

int ZykGlobalParams_DirChanged(ZykGlobalParams* gp, int slot) {
  return Get<int>("ZykGlobalParams_DirChanged", gp, Args(slot), [&](ZykGlobalParams& g) {
    return ValidSlot(slot) ? g.dirChanged[static_cast<size_t>(slot)] : 0;
  });
}

zStatus ZykGlobalParams_ResetDirChange(ZykGlobalParams* gp, int slot) {
  return Set("ZykGlobalParams_ResetDirChange", gp, Args(slot), [&](ZykGlobalParams& g) {
    if (!ValidSlot(slot)) return zERROR_PARAMETER;
    g.dirChanged[static_cast<size_t>(slot)] = 0;
    return zOK;
  });
}

zStatus ZykGlobalParams_SetCalibCoreName(ZykGlobalParams* gp, const char* name) {
  return GuardStatus("ZykGlobalParams_SetCalibCoreName", name != nullptr ? name : "", {}, [&]() -> zStatus {
    if (gp == nullptr) return zFAIL;
    const std::string problem = ConfigNameProblem(name != nullptr ? name : "");
    if (!problem.empty()) {
      gp->owner->PostMessage(ZYK_MESSAGE_ERROR, "Configuration name refused: " + problem + ".");
      return zERROR_PARAMETER;
    }
    gp->coreName = name;
    return zOK;
  });
}

int ZykGlobalParams_IsCalibCoreNameChanged(ZykGlobalParams* gp) {
  return Get<int>("ZykGlobalParams_IsCalibCoreNameChanged", gp, {}, [](ZykGlobalParams& g) {
    return !g.coreName.empty() && g.coreName != g.committedName ? 1 : 0;
  });
}

int ZykGlobalParams_HasErrorMessage(ZykGlobalParams* gp) {
  return Get<int>("ZykGlobalParams_HasErrorMessage", gp, {}, [](ZykGlobalParams& g) { return g.messageKind; });
}

const char* ZykGlobalParams_ErrorMessage(ZykGlobalParams* gp) {
  return GuardValue<const char*>("ZykGlobalParams_ErrorMessage", "", {},
                                 [&] { return gp != nullptr ? gp->message.c_str() : ""; });
}

double ZykGlobalParams_ImageZoom(ZykGlobalParams* gp) {
  return Get<double>("ZykGlobalParams_ImageZoom", gp, {}, [](ZykGlobalParams& g) { return g.imageZoom; });
}

zStatus ZykGlobalParams_SetImageZoom(ZykGlobalParams* gp, double zoom) {
  return Set("ZykGlobalParams_SetImageZoom", gp, Args(zoom), [&](ZykGlobalParams& g) {
    if (!(zoom > 0)) return zERROR_PARAMETER;
    g.imageZoom = zoom;
    return zOK;
  });
}

ZykVector3d ZykGlobalParams_RescalingFactor(ZykGlobalParams* gp) {
  return Get<ZykVector3d>("ZykGlobalParams_RescalingFactor", gp, {}, [](ZykGlobalParams& g) { return g.rescalingFactor; });
}

zStatus ZykGlobalParams_SetRescalingFactor(ZykGlobalParams* gp, ZykVector3d f) {
  return Set("ZykGlobalParams_SetRescalingFactor", gp, Args(f.X, f.Y, f.Z), [&](ZykGlobalParams& g) {
    if (!(f.X > 0 && f.Y > 0 && f.Z > 0)) return zERROR_PARAMETER;
    g.rescalingFactor = f;
    return zOK;
  });
}

zStatus ZykGlobalParams_SetUseRescaling(ZykGlobalParams* gp, int use) {
  return Set("ZykGlobalParams_SetUseRescaling", gp, Args(use), [&](ZykGlobalParams& g) {
    g.useRescaling = use != 0;
    return zOK;
  });
}

int ZykGlobalParams_CalibrationBodyType(ZykGlobalParams* gp) {
  return Get<int>("ZykGlobalParams_CalibrationBodyType", gp, {}, [](ZykGlobalParams& g) { return g.stored.body.type; });
}

zStatus ZykGlobalParams_SetCalibrationBodyType(ZykGlobalParams* gp, int type, unsigned int editableMask) {
  return Set("ZykGlobalParams_SetCalibrationBodyType", gp, Args(type, editableMask), [&](ZykGlobalParams& g) {
    if (type < 0 || type > 29) return zERROR_PARAMETER;
    const unsigned offered = g.bodyTypeEditable | g.baseCalibType;
    if (type != 0 && (offered & (1u << (type - 1))) == 0) return zERROR_PARAMETER;
    g.stored.body.type = type;
    return zOK;
  });
}

unsigned int ZykGlobalParams_CalibrationBodyTypeEditable(ZykGlobalParams* gp) {
  return Get<unsigned>("ZykGlobalParams_CalibrationBodyTypeEditable", gp, {}, [](ZykGlobalParams& g) { return g.bodyTypeEditable; });
}

unsigned int ZykGlobalParams_BaseCalibType(ZykGlobalParams* gp) {
  return Get<unsigned>("ZykGlobalParams_BaseCalibType", gp, {}, [](ZykGlobalParams& g) { return g.baseCalibType; });
}

ZykVector3d ZykGlobalParams_CalibrationBody(ZykGlobalParams* gp, int slot) {
  return Get<ZykVector3d>("ZykGlobalParams_CalibrationBody", gp, Args(slot), [&](ZykGlobalParams& g) {
    auto it = g.stored.body.slots.find(slot);
    return it == g.stored.body.slots.end() ? ZykVector3d{} : it->second;
  });
}

zStatus ZykGlobalParams_SetCalibrationBodyX(ZykGlobalParams* gp, double v, int slot) {
  return SetBodyValue("ZykGlobalParams_SetCalibrationBodyX", gp, v, slot, &ZykVector3d::X);
}
zStatus ZykGlobalParams_SetCalibrationBodyY(ZykGlobalParams* gp, double v, int slot) {
  return SetBodyValue("ZykGlobalParams_SetCalibrationBodyY", gp, v, slot, &ZykVector3d::Y);
}
zStatus ZykGlobalParams_SetCalibrationBodyZ(ZykGlobalParams* gp, double v, int slot) {
  return SetBodyValue("ZykGlobalParams_SetCalibrationBodyZ", gp, v, slot, &ZykVector3d::Z);
}

int ZykGlobalParams_CalibrationBodyInt(ZykGlobalParams* gp, int code) {
  return Get<int>("ZykGlobalParams_CalibrationBodyInt", gp, Args(code), [&](ZykGlobalParams& g) {
    auto it = g.stored.body.ints.find(code);
    return it == g.stored.body.ints.end() ? 0 : it->second;
  });
}

zStatus ZykGlobalParams_SetCalibrationBodyInt(ZykGlobalParams* gp, int value, int code) {
  return Set("ZykGlobalParams_SetCalibrationBodyInt", gp, Args(value, code), [&](ZykGlobalParams& g) {
    g.stored.body.ints[code] = value;
    return zOK;
  });
}

int ZykGlobalParams_CalibrationBodyBool(ZykGlobalParams* gp, int code) {
  return Get<int>("ZykGlobalParams_CalibrationBodyBool", gp, Args(code), [&](ZykGlobalParams& g) {
    auto it = g.stored.body.bools.find(code);
    return it == g.stored.body.bools.end() ? 0 : it->second;
  });
}

zStatus ZykGlobalParams_SetCalibrationBodyBool(ZykGlobalParams* gp, int value, int code) {
  return Set("ZykGlobalParams_SetCalibrationBodyBool", gp, Args(value, code), [&](ZykGlobalParams& g) {
    g.stored.body.bools[code] = value != 0;
    return zOK;
  });
}

} // extern "C"
