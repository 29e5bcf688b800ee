// An enumeration of strings: a text parameter whose choices the tool rebuilds at run time (file
// names). The host may set one of the choices or the empty text; the tool sets anything.
#pragma once
#include <algorithm>
#include <string>
#include <vector>
#include <Tl/Params.h>

namespace Tl::Params {

class StringEnum : public Value<std::string> {
public:
  explicit StringEnum(std::string def = {}) : Value<std::string>(std::move(def)) {}
  StringEnum& operator=(const std::string& value) {
    Set(value);
    return *this;
  }

  void ClearChoices() { choices_.clear(); }
  void AddChoice(const std::string& value) { choices_.push_back(value); }
  const std::vector<std::string>& Choices() const { return choices_; }
  bool HasChoice(const std::string& value) const {
    return std::find(choices_.begin(), choices_.end(), value) != choices_.end();
  }

  // The choices by position, each labelled with its text.
  std::vector<OptionInfo> Options() const override {
    std::vector<OptionInfo> options;
    for (size_t i = 0; i < choices_.size(); ++i) options.push_back({static_cast<int64_t>(i), choices_[i]});
    return options;
  }

  void SetVariant(const Variant& value) override {
    const std::string* text = std::get_if<std::string>(&value);
    if (text && !text->empty() && !HasChoice(*text))
      detail::ThrowRefused(detail::MemberPath(*this), "'" + *text + "' is not one of the choices");
    Value<std::string>::SetVariant(value);
  }

private:
  std::vector<std::string> choices_;
};

} // namespace Tl::Params
