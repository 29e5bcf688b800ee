#include <Tl/TlGetText.h>

#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <tuple>

namespace Tl::TlGetText {

namespace {

struct Key {
  std::string domain;
  bool hasContext;
  std::string context;
  std::string msgid;
  auto operator<=>(const Key&) const = default;
};

struct Catalogue {
  std::shared_mutex mutex;
  std::map<Key, const std::string*> entries;
  // Every text ever added, kept for the life of the process: callers hold the answered pointers (labels,
  // messages) without knowing when the catalogue is refilled or cleared.
  std::set<std::string, std::less<>> texts;
};

// Never destroyed: lookups may come from other libraries' static destructors.
Catalogue& TheCatalogue() {
  static Catalogue& catalogue = *new Catalogue;
  return catalogue;
}

Key MakeKey(const char* domain, const char* context, const char* msgid) {
  return Key{domain != nullptr ? domain : "", context != nullptr, context != nullptr ? context : "", msgid};
}

const char* Lookup(const char* domain, const char* context, const char* msgid) {
  if (msgid == nullptr) return "";
  Catalogue& catalogue = TheCatalogue();
  try {
    const Key key = MakeKey(domain, context, msgid);
    std::shared_lock lock(catalogue.mutex);
    const auto it = catalogue.entries.find(key);
    return it != catalogue.entries.end() ? it->second->c_str() : msgid;
  } catch (...) {
    return msgid; // out of memory for the key: the untranslated text still reads correctly
  }
}

} // namespace

const char* DGetText(const char* domain, const char* msgid) { return Lookup(domain, nullptr, msgid); }

const char* DPGetText(const char* domain, const char* context, const char* msgid) {
  return Lookup(domain, context, msgid);
}

void AddTranslation(const char* domain, const char* context, const char* msgid, const char* text) {
  if (msgid == nullptr || text == nullptr) return;
  Catalogue& catalogue = TheCatalogue();
  Key key = MakeKey(domain, context, msgid);
  std::unique_lock lock(catalogue.mutex);
  const std::string* stored = &*catalogue.texts.emplace(text).first;
  catalogue.entries.insert_or_assign(std::move(key), stored);
}

void ClearTranslations() {
  Catalogue& catalogue = TheCatalogue();
  std::unique_lock lock(catalogue.mutex);
  catalogue.entries.clear();
}

} // namespace Tl::TlGetText
