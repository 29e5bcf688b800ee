// The container in memory: construct, find, read, add, delete.
#include <cerrno>
#include <cstring>
#include <new>
#include <zApi/zPath.h>

#include "zArchive_Detail.h"
#include "zFsLib_Detail.h"

using zArchiveDetail::Entries;
using zArchiveDetail::Entry;

namespace {

// dynamic_cast turns a handle of any other kind into null, so every function below answers
// zERROR_PARAMETER, null or 0 for it.
zArchiveStruct* Container(zArchive archive) { return dynamic_cast<zArchiveStruct*>(archive); }

const Entry* At(zArchive archive, zSize index) {
  zArchiveStruct* a = Container(archive);
  // An index at or past the count gives null, which the accessors turn into null or 0.
  if (!a || index >= a->entries.list.size()) return nullptr;
  return &a->entries.list[index];
}

// The path on this machine: drive-letter paths are mapped as everywhere in the platform.
zStatus Native(const char* path, char (&out)[4096]) { return zPath_ToNative(path, out, sizeof out); }

// Empty names and the marker's name are no entry names.
// Well-formed UTF-8 (no overlong forms, surrogates or values beyond U+10FFFF): the container stores
// names as UTF-8, so anything else could not be written or read back as the same name.
bool IsUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t extra = 0;
    // Lead bytes C0, C1 and F5 to FF are refused outright; narrowed second-byte ranges rule out
    // the rest: E0 needs A0 to BF (no overlong forms), ED at most 9F (no surrogates, so ED A0 80
    // fails), F0 at least 90 and F4 at most 8F (nothing beyond U+10FFFF).
    unsigned low = 0x80, high = 0xBF; // the range of the second byte
    if (c < 0x80) extra = 0;
    else if (c >= 0xC2 && c <= 0xDF) extra = 1;
    else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else return false;
    // A sequence cut short by the end of the text fails: a lone C3 as the last byte leaves 1 byte
    // where extra is 1.
    if (text.size() - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if (next < (k == 1 ? low : 0x80u) || next > (k == 1 ? high : 0xBFu)) return false;
    }
    i += extra + 1;
  }
  return true;
}

bool ValidName(const char* name) {
  return name && *name && std::string_view(name) != zArchiveDetail::kMarkerName && IsUtf8(name);
}

} // namespace

zStatus zArchive_Construct(zArchive* archive, zAlloc) {
  if (!archive) return zERROR_PARAMETER;
  // The library object is checked only here; an archive made while one lived stays usable after it
  // goes.
  if (!zFsLibDetail::LibraryAlive()) return zERROR_NOT_READY;
  zArchiveStruct* made = new (std::nothrow) zArchiveStruct();
  if (!made) return zERROR_MEMORY;
  *archive = made;
  return zOK;
}

zBool zArchive_Is(zObject obj) { return Container(obj) != nullptr; }

zStatus zArchive_Load(zArchive archive, const char* path) {
  zArchiveStruct* a = Container(archive);
  if (!a || !path || !*path) return zERROR_PARAMETER;
  try {
    char native[4096];
    if (const zStatus status = Native(path, native); status != zOK) return status;
    Entries loaded;
    const zStatus status = zArchiveDetail::ReadContainer(native, loaded);
    if (status != zOK) return status;
    // Entries are replaced only after a whole successful read, so a failed load leaves the
    // previous contents; dropping the old entries may release the file they were read from.
    a->entries = std::move(loaded);
    return zOK;
  } catch (const std::bad_alloc&) {
    return zERROR_MEMORY;
  }
}

zStatus zArchive_Save(zArchive archive, const char* path) {
  zArchiveStruct* a = Container(archive);
  if (!a || !path || !*path) return zERROR_PARAMETER;
  char native[4096];
  if (const zStatus status = Native(path, native); status != zOK) return status;
  int error = 0;
  const zStatus status = zArchiveDetail::WriteContainer(native, a->entries, error);
  errno = status == zOK ? 0 : error; // set last: the cleanup after a failure may change it
  return status;
}

zSize zArchive_FileCount(zArchive archive) {
  zArchiveStruct* a = Container(archive);
  return a ? a->entries.list.size() : 0;
}

zStatus zArchive_Find(zArchive archive, const char* name, zSize* index) {
  zArchiveStruct* a = Container(archive);
  if (!a || !name || !index) return zERROR_PARAMETER;
  // The marker is never indexed, so looking it up answers zERROR_NOT_FOUND.
  auto it = a->entries.index.find(name);
  if (it == a->entries.index.end()) return zERROR_NOT_FOUND;
  *index = it->second;
  return zOK;
}

const char* zArchive_FileName(zArchive archive, zSize index) {
  const Entry* e = At(archive, index);
  // The pointer stays valid until entries are added, replaced or deleted, or the container is
  // loaded again.
  return e ? e->name.c_str() : nullptr;
}

const void* zArchive_FileData(zArchive archive, zSize index) {
  static const unsigned char empty = 0;
  const Entry* e = At(archive, index);
  if (!e) return nullptr;
  // An empty entry still gives a non-null pointer, to a static byte, so null means only a bad
  // handle or index.
  return e->size ? e->data : &empty;
}

zSize zArchive_FileSize(zArchive archive, zSize index) {
  const Entry* e = At(archive, index);
  return e ? e->size : 0;
}

namespace {

// In place of the entry of the same name, or as a new last entry.
void Put(Entries& entries, Entry&& entry) {
  auto it = entries.index.find(entry.name);
  if (it != entries.index.end()) {
    // A name already present keeps its position; only its bytes and owner change, and the index
    // needs no update.
    entries.list[it->second] = std::move(entry);
    return;
  }
  const std::string name = entry.name;
  // The index is filled before the push and undone if the push throws, so index and list agree;
  // the name is copied first because the entry is moved away.
  entries.index.emplace(name, entries.list.size());
  try {
    entries.list.push_back(std::move(entry));
  } catch (...) {
    entries.index.erase(name);
    throw;
  }
}

} // namespace

zStatus zArchive_AddData(zArchive archive, const char* name, const void* data, zSize size) {
  zArchiveStruct* a = Container(archive);
  // Null data is allowed only with a size of 0.
  if (!a || !ValidName(name) || (!data && size)) return zERROR_PARAMETER;
  try {
    Entry entry;
    entry.name = name;
    entry.size = size;
    // Allocate(0) still gives a one-byte block, so data is never null.
    std::shared_ptr<unsigned char> bytes = zArchiveDetail::Allocate(size);
    if (!bytes) return zERROR_MEMORY;
    // The bytes are copied, so the caller may free `data` once this returns.
    if (size) std::memcpy(bytes.get(), data, size);
    entry.data = bytes.get();
    entry.owner = std::move(bytes);
    Put(a->entries, std::move(entry));
    return zOK;
  } catch (const std::bad_alloc&) {
    return zERROR_MEMORY;
  }
}

zStatus zArchive_AddFile(zArchive archive, const char* name, const char* path) {
  zArchiveStruct* a = Container(archive);
  if (!a || !ValidName(name) || !path || !*path) return zERROR_PARAMETER;
  try {
    char native[4096];
    if (const zStatus status = Native(path, native); status != zOK) return status;
    Entry entry;
    // MapFile leaves the name alone, so it is set afterwards; on failure the container is
    // unchanged.
    if (const zStatus status = zArchiveDetail::MapFile(native, entry); status != zOK) return status;
    entry.name = name;
    Put(a->entries, std::move(entry));
    return zOK;
  } catch (const std::bad_alloc&) {
    return zERROR_MEMORY;
  }
}

zStatus zArchive_DeleteFile(zArchive archive, const char* name) {
  zArchiveStruct* a = Container(archive);
  if (!a || !ValidName(name)) return zERROR_PARAMETER;
  Entries& entries = a->entries;
  auto it = entries.index.find(name);
  // Deleting a name that is not there succeeds and changes nothing.
  if (it == entries.index.end()) return zOK;
  const size_t at = it->second;
  entries.index.erase(it);
  entries.list.erase(entries.list.begin() + static_cast<std::ptrdiff_t>(at));
  // Every entry after the removed one moved down by one: deleting index 1 of a, b, c leaves a, c,
  // and Reindex(1) sets c to 1.
  entries.Reindex(at);
  return zOK;
}
