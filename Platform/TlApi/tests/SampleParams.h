// A small parameter tree shaped like a tool's: a root with values, an enumeration and a sub-group.
#pragma once
#include <Tl/Params.h>

namespace TlApiTest {

enum class Mode : int32_t { Fast = 0, Save = 1, Replay = 2 };

struct FilterParams : Tl::Params::Group {
  Tl::Params::Value<double> gain{1.5};
  Tl::Params::Enum<Mode> mode{Mode::Fast};
  Tl::Params::Value<int64_t> window{8};

  FilterParams() {
    AddMember(gain, "gain", "Gain");
    AddMember(mode, "mode", "Mode");
    AddMember(window, "window", "");
    // Each bound is enabled and then set, so gain accepts 0.0 through 10.0, and its default of 1.5
    // lies inside that range.
    gain.EnableMinimum();
    gain.SetMinimum(0.0);
    gain.EnableMaximum();
    gain.SetMaximum(10.0);
    // The option list is cleared and rebuilt with two entries, so Mode::Save remains a value of
    // the enumeration but has no option.
    mode.ClearOptions();
    mode.AddOption(Mode::Fast, "Fastest");
    mode.AddOption(Mode::Replay, "Replay");
  }
};

struct RootParams : Tl::Params::Group {
  Tl::Params::Value<int32_t> count{20};
  FilterParams filter;
  Tl::Params::Value<bool> enabled{false};
  Tl::Params::Value<std::string> name{"surface"};

  RootParams() {
    AddMember(count, "count", "Count");
    AddMember(filter, "filter", "Filter");
    AddMember(enabled, "enabled", "Enabled");
    AddMember(name, "name", "Name");
    // count gets only a lower bound of 0; no maximum is enabled.
    count.EnableMinimum();
    count.SetMinimum(0);
  }
};

} // namespace TlApiTest
