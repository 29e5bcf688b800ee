/*
 * Sets up the surface OCR tool and keeps its engine ready between runs. Describe names the tool,
 * and Init declares the surface input, the XYZ anchors and the four outputs before handing the
 * parameters to the common tool and creating an engine that is not yet configured. Start
 * configures that engine through SetupTessApi only when a setting it uses has changed, and records
 * in modelsReady whether that worked; Execute refuses to run while it is false. UpdateParams
 * decides which parameters are in use and derives the engine's segmentation mode from Multiple
 * Lines.
 */
#include "SurfaceOcr.h"

#include <Tl/Exception.h>
#include <Tl/Logging.h>
#include <tesseract/baseapi.h>

#include <NdZykHelper/NdText.h>

namespace Nd::Tools {

namespace {
using TlPipe::PipeDataType;
constexpr const char* kInitOrigin = "Nd::Tools::SurfaceOcr::Init";
// Also the origin of the user's "Failed loading models.", so that its log line says where it came from.
constexpr const char* kStartOrigin = "Nd::Tools::SurfaceOcr::Start";
} // namespace

SurfaceOcr::SurfaceOcr() = default;

// The engine ends with its own destructor.
SurfaceOcr::~SurfaceOcr() = default;

void SurfaceOcr::Describe(TlPipe::Tools::ToolInfo& info) {
  info.SetType("SurfaceOcr");
  info.SetDisplayName(NdText("Surface OCR"));
  info.SetDescription(NdText("The tool lets you extract a string of text from heightmap or intensity."));
  info.SetCategory(NdText("Surface"));
  CommonTool::Describe(info);
}

void SurfaceOcr::Init(TlPipe::Tools::IToolHost& host) {
  auto& input = AddInput("SurfaceInput");
  input.AddAcceptedDataFormat(PipeDataType::UniformSurface, false);
  input.SetDisplayName(NdText("Surface Input"));
  AddAnchorInputs(AnchorTypeXYZ, true);

  auto& found = AddMeasurementOutput("Found", false);
  found.SetDisplayName(NdText("MmtTitle", "Found"));
  found.SetEnabled(true);
  found.SetPriority(2);
  auto& text = AddOutput("Text");
  text.SetDataFormat(PipeDataType::String, false);
  text.SetDisplayName(NdText("MmtTitle", "Text"));
  text.SetEnabled(true);
  text.SetPriority(1);
  auto& diagnostic = AddOutput("DiagnosticImage");
  diagnostic.SetDataFormat(PipeDataType::UniformSurface, false);
  diagnostic.SetDisplayName(NdText("ToolDataTitle", "Diagnostic Image"));
  diagnostic.SetEnabled(true);
  auto& render = AddRenderingOutput("ToolRender", false);
  render.AddAssociation("*");
  render.SetEnabled(true);

  CommonTool::Init(host, params);

  // Only constructed here; its models are loaded later, by Start through SetupTessApi.
  engine = std::make_unique<tesseract::TessBaseAPI>();
  trainedDataFolder = ResolveTrainedDataFolder(kInitOrigin);
}

void SurfaceOcr::Start() {
  CommonTool::Start();
  // Compared as integers with the applied values, which start at 0: with the defaults appliedPsm 0
  // never equals 6 or 7, so the first Start always runs the set-up.
  const auto psm = static_cast<int32_t>(params.pageSegmentationMode.Get());
  const auto language = static_cast<int32_t>(params.languageMode.Get());
  if (psm == appliedPsm && language == appliedLanguageMode && params.whitelist.Get() == appliedWhitelist &&
      params.blacklist.Get() == appliedBlacklist && params.pattern.Get() == appliedPattern)
    return;
  // Taken before the set-up: a set-up that fails is not tried again until a setting changes.
  appliedPsm = psm;
  appliedLanguageMode = language;
  appliedWhitelist = params.whitelist.Get();
  appliedBlacklist = params.blacklist.Get();
  appliedPattern = params.pattern.Get();
  try {
    // Without an engine, for example when Init has not run, this throws into the catch below and
    // leaves modelsReady false.
    if (!engine) TL_THROW(zERROR_NOT_READY, kStartOrigin);
    SetupTessApi(*engine, params.pageSegmentationMode.Get(), params.languageMode.Get(), appliedWhitelist,
                 appliedBlacklist, appliedPattern, trainedDataFolder);
    // Set only after SetupTessApi returns, so a throw anywhere above keeps Execute refusing to
    // run.
    modelsReady = true;
  } catch (const std::exception& e) {
    modelsReady = false;
    LogUserMessage(__LINE__, __FILE__, Tl::Logging::LevelUserError, kStartOrigin, "Failed loading models.");
    // The user's message stays short; the log says what to mend.
    const auto* tl = dynamic_cast<const Tl::Exception*>(&e);
    // Prefers the Tl::Exception's own text and falls back to what() when that text is empty or the
    // exception is another kind.
    const std::string why = tl != nullptr && !tl->Text().empty() ? tl->Text() : std::string(e.what());
    Tl::Logging::Tl_Log(__LINE__, __FILE__, Tl::Logging::LevelUserError, kStartOrigin,
                        "Failed loading models: %s", why.c_str());
  }
}

// Every action is enabled, and none has parameters of its own, so the overload below returns a
// null group.
bool SurfaceOcr::IsActionEnabled(const std::string&) { return true; }

std::shared_ptr<Tl::Params::Group> SurfaceOcr::GetActionParams(const std::string&, const Tl::Params::Group&) {
  return nullptr;
}

void SurfaceOcr::UpdateParams() {
  params.pageSegmentationMode.SetUsed(false);
  // Hidden from the user and derived instead: Multiple Lines on gives 6 (Single Block), off gives
  // 7 (Single Line).
  params.pageSegmentationMode = params.multiLines.Get() ? PSM::SingleBlock : PSM::SingleLine;

  const LanguageMode language = params.languageMode.Get();
  params.whitelist.SetUsed(language == LanguageMode::Whitelist);
  params.blacklist.SetUsed(language == LanguageMode::Blacklist);
  // The pattern is used in every mode except Numeric.
  params.pattern.SetUsed(language != LanguageMode::Numeric);

  const ThresholdMode mode = params.thresholdMode.Get();
  params.halfWindowSize.SetUsed(mode == ThresholdMode::Local);
  params.thresholdMultiplier.SetUsed(mode == ThresholdMode::Local);
  params.threshold.SetUsed(mode == ThresholdMode::Fixed);

  const bool refine = params.refineBinary.Get();
  params.filterCount.SetUsed(refine);
  // With refinement on and a filter count of 3, groups 0 to 2 are used and refreshed while groups
  // 3 and 4 are hidden; with refinement off, all five are hidden.
  const int32_t n = refine ? params.filterCount.Get() : 0;
  for (int32_t i = 0; i < SurfaceOcrParams::kFilterGroups; ++i) {
    FilterParams& filter = params.filters[static_cast<size_t>(i)];
    filter.SetUsed(i < n);
    // UpdateConfig throws for a filter type outside the list, so this refresh can throw as well.
    if (i < n) filter.UpdateConfig();
  }
}

} // namespace Nd::Tools
