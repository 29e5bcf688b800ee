// The profile sort parameter tree: the root group and its five sub-groups, made from the rows of
// ProfileSortParamRows.h. Members are named after their keys; the tool reads and writes them directly.
#pragma once
#include <cstdint>
#include <Tl/Params.h>

#include "ProfileSortParamRows.h"

// A row's member, and its default as a constant of the group's Defaults.
#define PROFILESORT_MEMBER(kind, member, key, label, def, ...) PROFILESORT_MEMBER_##kind(member, def)
#define PROFILESORT_MEMBER_Double(member, def) ::Tl::Params::Value<double> member{def};
#define PROFILESORT_MEMBER_Int32(member, def) ::Tl::Params::Value<int32_t> member{def};
#define PROFILESORT_MEMBER_Int64(member, def) ::Tl::Params::Value<int64_t> member{def};
#define PROFILESORT_MEMBER_Bool(member, def) ::Tl::Params::Value<bool> member{def};
#define PROFILESORT_MEMBER_Choice(member, def) ::Tl::Params::Enum<decltype(def)> member{def};
#define PROFILESORT_MEMBER_Group(member, type) type member;
#define PROFILESORT_DEFAULT(kind, member, key, label, def, ...) PROFILESORT_DEFAULT_##kind(member, def)
#define PROFILESORT_DEFAULT_Double(member, def) static constexpr double member = def;
#define PROFILESORT_DEFAULT_Int32(member, def) static constexpr int32_t member = def;
#define PROFILESORT_DEFAULT_Int64(member, def) static constexpr int64_t member = def;
#define PROFILESORT_DEFAULT_Bool(member, def) static constexpr bool member = def;
#define PROFILESORT_DEFAULT_Choice(member, def) static constexpr decltype(def) member = def;
#define PROFILESORT_DEFAULT_Group(member, type)
// The members of a group and the constants of their defaults.
#define PROFILESORT_GROUP_BODY(ROWS)                                                                                  \
  struct Defaults {                                                                                                   \
    ROWS(PROFILESORT_DEFAULT)                                                                                         \
  };                                                                                                                  \
  ROWS(PROFILESORT_MEMBER)

namespace Nd::Tools {

class ProfileSortParams : public Tl::Params::Group {
public:
  class PreprocessingParams : public Tl::Params::Group {
  public:
    class DynamicMaskParams : public Tl::Params::Group {
    public:
      DynamicMaskParams();
      PROFILESORT_GROUP_BODY(PROFILESORT_DYNAMIC_MASK_ROWS)
    };

    PreprocessingParams();
    PROFILESORT_GROUP_BODY(PROFILESORT_PREPROCESSING_ROWS)
  };

  class TemplateCreationParams : public Tl::Params::Group {
  public:
    TemplateCreationParams();
    PROFILESORT_GROUP_BODY(PROFILESORT_TEMPLATE_CREATION_ROWS)
  };

  class ClusterParams : public Tl::Params::Group {
  public:
    ClusterParams();
    PROFILESORT_GROUP_BODY(PROFILESORT_CLUSTER_ROWS)
  };

  class PostprocessingParams : public Tl::Params::Group {
  public:
    PostprocessingParams();
    PROFILESORT_GROUP_BODY(PROFILESORT_POSTPROCESSING_ROWS)
  };

  class SpecialHandlingParams : public Tl::Params::Group {
  public:
    SpecialHandlingParams();
    PROFILESORT_GROUP_BODY(PROFILESORT_SPECIAL_HANDLING_ROWS)
  };

  ProfileSortParams();
  PROFILESORT_GROUP_BODY(PROFILESORT_ROOT_ROWS)
};

// The empty-profile count the algorithm gets. Two members carry the key "EmptyProfileCount": in
// "Variable Length - Valid Profiles" the one shown in Preprocessing decides, otherwise the root one.
int32_t EffectiveEmptyProfileCount(const ProfileSortParams& params);

} // namespace Nd::Tools
