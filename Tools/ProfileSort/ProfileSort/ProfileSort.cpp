/*
 * Declares the tool to the host and keeps its parameters and outputs consistent. Init adds the
 * fixed input and outputs; UpdateParams then rebuilds the Replay exposure inputs, sets which
 * parameters are shown and adds or removes the diagnostic outputs listed in one table. Start marks
 * a set-up as pending, and Stop keeps an automatically learned object length.
 */
#include "ProfileSort.h"

#include <cmath>
#include <string>
#include <Tl/Exception.h>
#include <Tl/Logging.h>
#include <NdZykHelper/NdText.h>

namespace Nd::Tools {

namespace {

using TlPipe::PipeDataType;

// The outputs that exist while diagnostics are on, in the order they are added.
struct DiagnosticOutput {
  const char* id;
  PipeDataType format; // Measurement: a measurement output, enabled; otherwise a data output, disabled
  const char* context;
  const char* title;
};

// RefreshDiagnosticOutputs walks this table in order, so a new entry is all a new diagnostic
// output needs to appear and disappear with the diagnostics switch.
constexpr DiagnosticOutput kDiagnosticOutputs[] = {
    {"YResolution", PipeDataType::Measurement, "MmtTitle", "Y Resolution"},
    {"YPosition", PipeDataType::Measurement, "MmtTitle", "Y Position"},
    {"ObjectLength", PipeDataType::Measurement, "MmtTitle", "Object Length"},
    {"DiffSurface", PipeDataType::UniformSurface, "ToolDataTitle", "Difference Surface"},
    {"ForwardProfile", PipeDataType::Profile, "ToolDataTitle", "Forward Profile"},
    {"BackwardProfile", PipeDataType::Profile, "ToolDataTitle", "Backward Profile"},
    {"SegmentSurface", PipeDataType::UniformSurface, "ToolDataTitle", "Segment Surface"},
    {"Profile", PipeDataType::Profile, "ToolDataTitle", "Uniform Profile"},
    {"BaseReference", PipeDataType::Profile, "ToolDataTitle", "Base Reference"},
    {"MultiReference", PipeDataType::Profile, "ToolDataTitle", "Multi Reference"},
};

// The exposure inputs of "Replay", low first.
constexpr const char* kExposureInputs[][2] = {
    {"LowExposureInput", "Low Exposure Input"},
    {"HighExposureInput", "High Exposure Input"},
};

} // namespace

// Room for two messages, one per exposure input in Replay, so collecting a frame does not
// reallocate.
ProfileSort::ProfileSort() { frameMessages.reserve(2); }

ProfileSort::~ProfileSort() = default;

void ProfileSort::Describe(TlPipe::Tools::ToolInfo& info) {
  info.SetType("ProfileSort");
  info.SetDisplayName(NdText("Profile Sort"));
  info.SetDescription(
      NdText("The tool outputs a uniform surface by sorting out required points from a bundle of raw profiles."));
  info.SetCategory(NdText("Profile"));
  info.SetBatchability(false);
  CommonTool::Describe(info);
}

void ProfileSort::Init(TlPipe::Tools::IToolHost& host) {
  auto& input = AddInput("Input");
  input.SetDisplayName(NdText("Input"));
  input.AddAcceptedDataFormat(PipeDataType::RawProfile, true);

  // The algorithm makes its working objects with the tool's allocator.
  algorithm.allocator = allocator;
  algorithm.lastSurfaceGenerationType = 0;

  AddMeasurementOutput("FrameCount", false).SetDisplayName(NdText("MmtTitle", "Captured"));
  auto& surface = AddOutput("Surface");
  surface.SetDataFormat(PipeDataType::UniformSurface, false);
  surface.SetDisplayName(NdText("ToolDataTitle", "Uniform Surface"));
  AddRenderingOutput("MaskPointsRender", false).AddAssociation("FrameCount");

  CommonTool::Init(host, params);
}

void ProfileSort::Start() {
  reinitPending = true;
  frameCountMessages.clear(); // made with the allocator of the last run
  CommonTool::Start();
}

void ProfileSort::Stop() {
  // In Save All Profiles mode, a run stopped with a surface part-filled (currentRow not 0) has the
  // writer's Remove called.
  if (algorithm.runningMode == static_cast<int32_t>(RunningMode::SaveAllProfiles) && algorithm.currentRow != 0)
    algorithm.writer.Remove();
  // Only a length actually learned is kept: NaN, infinities and 0 or less would poison the parameter.
  const double learned = algorithm.objectLength;
  if (params.objectLengthMode.Get() == ObjectLengthMode::Auto && std::isfinite(learned) && learned > 0.0)
    params.objectLength = learned;
  CommonTool::Stop();
}

// Every action is enabled, and none has parameters of its own: GetActionParams answers null.
bool ProfileSort::IsActionEnabled(const std::string&) { return true; }

std::shared_ptr<Tl::Params::Group> ProfileSort::GetActionParams(const std::string&, const Tl::Params::Group&) {
  return nullptr;
}

void ProfileSort::UpdateParams() {
  RefreshDynamicInputs();
  RefreshUsedFlags();
  RefreshDiagnosticOutputs();
}

void ProfileSort::RefreshDynamicInputs() {
  std::vector<std::string> ids;
  std::vector<std::string> names;
  std::vector<PipeDataType> formats;
  // Only Replay has the two exposure inputs, low first; any other mode passes empty lists.
  if (params.runningMode.Get() == RunningMode::Replay) {
    for (const auto& [id, name] : kExposureInputs) {
      ids.emplace_back(id);
      names.push_back(NdText(name));
      formats.push_back(PipeDataType::RawProfile);
    }
  }
  HandleDynamicInput(ids, names, formats, 1);
}

void ProfileSort::RefreshUsedFlags() {
  auto& pre = params.preprocessingParams;
  auto& post = params.postprocessingParams;
  auto& sort = params.templateCreationParams;

  const auto type = pre.surfaceGenerationType.Get();
  // Every generation type other than the two variable ones counts as fixed, so a new enum value
  // takes the fixed path.
  const bool fixed = type != SurfaceGenerationType::VariableValidProfiles &&
                     type != SurfaceGenerationType::VariableExternalGating;
  pre.profileStitchCount.SetUsed(fixed);
  pre.emptyProfileCount.SetUsed(type == SurfaceGenerationType::VariableValidProfiles);
  pre.maxProfilesCount.SetUsed(!fixed);

  // Limits are set again from the partner's current value on each refresh, since the declarations
  // only saw construction-time values.
  post.maskStepStrict.EnableMaximum();
  post.maskStepStrict.SetMaximum(post.maskStepLoose.Get());
  post.lostBinXSizeMin.EnableMaximum();
  post.lostBinXSizeMin.SetMaximum(post.lostBinXSizeMax.Get());

  const bool adv = params.showAdvancedParameters.Get();
  // Each of these is shown only with Show Advanced Parameters.
  Tl::Params::ParamsBase* advanced[] = {
      &pre.minPointCountPerProfile, &pre.maxTimeIntervalEnabled, &pre.maxTimeInterval,
      &pre.dynamicMaskParams.maskZTolUp, &pre.dynamicMaskParams.maskZTolDown, &post.goodMaskLength,
      &post.maskStepStrict, &post.maskStepLoose, &sort.sortDirection, &sort.sortBinXSize,
      &params.specialHandlingParams, &post.enableReprocessing, &pre.dynamicMaskParams.diffThreshold,
      &params.objectLengthMode};
  for (Tl::Params::ParamsBase* member : advanced) member->SetUsed(adv);

  // Runs before objectLength's flag is set, so a Reset request has already become Auto and the
  // length stays hidden.
  ResetObjectLengthIfAsked();
  params.objectLength.SetUsed(adv && params.objectLengthMode.Get() == ObjectLengthMode::Custom);
  params.enableDiagnostics.SetUsed(adv);

  // Diagnostic parameters need both switches, because the diagnostics switch is itself hidden
  // without advanced parameters.
  const bool diag = params.enableDiagnostics.Get() && adv;
  Tl::Params::ParamsBase* diagnostic[] = {&params.profileToCompare, &params.segmentStartY, &params.segmentEndY,
                                          &params.showDynamicMask, &params.disableAllFilters};
  for (Tl::Params::ParamsBase* member : diagnostic) member->SetUsed(diag);
  // Start and end limit each other: start 10 and end 50 give end a minimum of 10 and start a
  // maximum of 50.
  if (diag) {
    params.segmentEndY.EnableMinimum();
    params.segmentEndY.SetMinimum(params.segmentStartY.Get());
    params.segmentStartY.EnableMaximum();
    params.segmentStartY.SetMaximum(params.segmentEndY.Get());
  }

  const bool drops = post.considerTriggerDrop.Get();
  post.encoderNominalInterval.SetUsed(drops);
  post.encoderIntervalTol.SetUsed(drops);
}

void ProfileSort::ResetObjectLengthIfAsked() {
  // Reset is a one-shot request: switching back to Auto at once keeps the next refresh from
  // resetting again.
  if (params.objectLengthMode.Get() != ObjectLengthMode::Reset) return;
  params.objectLengthMode = ObjectLengthMode::Auto;
  Tl::Logging::Tl_Log(__LINE__, __FILE__, Tl::Logging::LevelUserInfo, "Profile Sort",
                      "Reset the object length successfully, we will detect it automatically or use a custom value "
                      "for it.");
  // Zero stands for no learned length; Stop copies back only a finite positive one, so the reset
  // survives a run that learns nothing.
  params.objectLength = 0.0;
  algorithm.objectLength = params.objectLength.Get();
  Tl::Logging::Tl_Log(__LINE__, __FILE__, Tl::Logging::LevelUserInfo, "Profile Sort",
                      "After resetting, Object Length = %.2f mm", algorithm.objectLength);
}

void ProfileSort::RefreshDiagnosticOutputs() {
  // Outputs follow enableDiagnostics alone, even while advanced parameters are off and the switch
  // is hidden.
  const bool on = params.enableDiagnostics.Get();
  for (const DiagnosticOutput& row : kDiagnosticOutputs) {
    // Checking presence makes each pass repeatable: an output is added once while on and removed
    // only if it exists.
    const bool present = FindOutputById(row.id) != nullptr;
    if (on && !present) {
      if (row.format == PipeDataType::Measurement) {
        AddMeasurementOutput(row.id, false).SetDisplayName(NdText(row.context, row.title));
      } else {
        auto& output = AddOutput(row.id);
        output.SetDataFormat(row.format, false);
        output.SetDisplayName(NdText(row.context, row.title));
        output.SetEnabled(false);
      }
    } else if (!on && present) {
      // The index is looked up for each removal, since removing an output can shift the others.
      RemoveOutput(OutputIndex(row.id));
    }
  }
}

} // namespace Nd::Tools
