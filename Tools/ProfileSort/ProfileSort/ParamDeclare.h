// The declaration of one parameter member: key, label and the properties declared after adding it.
#pragma once
#include <cstddef>
#include <string>
#include <NdZykHelper/NdText.h>
#include <Tl/Params.h>

#include "ProfileSortEnums.h"

namespace Nd::Tools::detail {

template <class M> class Declaration {
public:
  explicit Declaration(M& member) : member_(member) {}

  template <class V> Declaration& Min(const V& value) {
    member_.EnableMinimum();
    member_.SetMinimum(value);
    return *this;
  }
  template <class V> Declaration& Max(const V& value) {
    member_.EnableMaximum();
    member_.SetMaximum(value);
    return *this;
  }
  // Null: the member has no units.
  Declaration& Units(const char* units) {
    if (units == nullptr) return *this;
    member_.EnableUnits();
    member_.SetUnits(NdText(units));
    return *this;
  }
  // The member starts out of use until the parameter refresh brings it in.
  Declaration& Unused() {
    member_.EnableUsed();
    member_.SetUsed(false);
    return *this;
  }
  // The member carries a "used" flag that starts in use.
  Declaration& Used() {
    member_.EnableUsed();
    return *this;
  }
  template <class E, std::size_t N> Declaration& Options(const EnumOption<E> (&options)[N]) {
    member_.ClearOptions();
    for (const auto& option : options) member_.AddOption(option.value, NdText(option.label));
    return *this;
  }

private:
  M& member_;
};

template <class M> Declaration<M> Declare(Tl::Params::Group& group, M& member, const char* key, const char* label) {
  group.AddMember(member, key, NdText(label));
  return Declaration<M>(member);
}

} // namespace Nd::Tools::detail
