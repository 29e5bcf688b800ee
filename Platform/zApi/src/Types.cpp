// Item type records. Each type is one static record, so a type handle can be compared by address.
#include <zApi/zString.h>
#include <zApi/zType.h>

namespace {

constexpr z32s kFirstVersion[] = {1};

constexpr zTypeStruct Scalar(const char* name, zSize size) {
  return zTypeStruct{name, size, 0, kFirstVersion, 1};
}

constexpr zTypeStruct kZ8s = Scalar("z8s", sizeof(z8s));
constexpr zTypeStruct kZ8u = Scalar("z8u", sizeof(z8u));
constexpr zTypeStruct kZ16s = Scalar("z16s", sizeof(z16s));
constexpr zTypeStruct kZ16u = Scalar("z16u", sizeof(z16u));
constexpr zTypeStruct kZ32s = Scalar("z32s", sizeof(z32s));
constexpr zTypeStruct kZ32u = Scalar("z32u", sizeof(z32u));
constexpr zTypeStruct kZ64s = Scalar("z64s", sizeof(z64s));
constexpr zTypeStruct kZ64u = Scalar("z64u", sizeof(z64u));
constexpr zTypeStruct kZ32f = Scalar("z32f", sizeof(z32f));
constexpr zTypeStruct kZ64f = Scalar("z64f", sizeof(z64f));
constexpr zTypeStruct kZBool = Scalar("zBool", sizeof(zBool));
constexpr zTypeStruct kZPoint16s = Scalar("zPoint16s", sizeof(zPoint16s));
constexpr zTypeStruct kZPoint3d32f = Scalar("zPoint3d32f", sizeof(zPoint3d32f));
constexpr zTypeStruct kZPoint3d64f = Scalar("zPoint3d64f", sizeof(zPoint3d64f));

// Handles have no serialised form of their own, hence no versions.
constexpr zTypeStruct kObject{"zObject", sizeof(zObject), 1, nullptr, 0};
constexpr zTypeStruct kString{"zString", sizeof(zString), 1, nullptr, 0};

// Untyped byte blocks: only their size matters.
constexpr zTypeStruct kBytes[] = {
    {"zByte1", 1, 0, nullptr, 0}, {"zByte2", 2, 0, nullptr, 0}, {"zByte4", 4, 0, nullptr, 0},
    {"zByte8", 8, 0, nullptr, 0}, {"zByte16", 16, 0, nullptr, 0},
};

} // namespace

zType z8s_Type(void) { return &kZ8s; }
zType z8u_Type(void) { return &kZ8u; }
zType z16s_Type(void) { return &kZ16s; }
zType z16u_Type(void) { return &kZ16u; }
zType z32s_Type(void) { return &kZ32s; }
zType z32u_Type(void) { return &kZ32u; }
zType z64s_Type(void) { return &kZ64s; }
zType z64u_Type(void) { return &kZ64u; }
zType z32f_Type(void) { return &kZ32f; }
zType z64f_Type(void) { return &kZ64f; }
zType zBool_Type(void) { return &kZBool; }
zType zPoint16s_Type(void) { return &kZPoint16s; }
zType zPoint3d32f_Type(void) { return &kZPoint3d32f; }
zType zPoint3d64f_Type(void) { return &kZPoint3d64f; }
zType zObject_ItemType(void) { return &kObject; }
zType zString_Type(void) { return &kString; }

zType zBytes_GetType(zSize size) {
  for (const zTypeStruct& type : kBytes) {
    if (type.size == size) return &type;
  }
  return nullptr;
}

z32s zType_LatestVersion(zType type) {
  if (!type || type->versionCount == 0) return 0;
  return type->versions[type->versionCount - 1];
}

zBool zType_SupportsVersion(zType type, z32s version) {
  if (!type) return 0;
  for (zSize i = 0; i < type->versionCount; ++i) {
    if (type->versions[i] == version) return 1;
  }
  return 0;
}
