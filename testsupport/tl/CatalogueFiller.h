// Fills the text catalogue for one test and empties it again at the end.
#pragma once
#include <string>
#include <Tl/TlGetText.h>

namespace Tl::Testing {

class CatalogueFiller {
public:
  CatalogueFiller() = default;
  ~CatalogueFiller() { Tl::TlGetText::ClearTranslations(); }
  CatalogueFiller(const CatalogueFiller&) = delete;
  CatalogueFiller& operator=(const CatalogueFiller&) = delete;

  CatalogueFiller& Add(const std::string& domain, const std::string& msgid, const std::string& text) {
    Tl::TlGetText::AddTranslation(domain.c_str(), nullptr, msgid.c_str(), text.c_str());
    return *this;
  }
  CatalogueFiller& Add(const std::string& domain, const std::string& context, const std::string& msgid,
                       const std::string& text) {
    Tl::TlGetText::AddTranslation(domain.c_str(), context.c_str(), msgid.c_str(), text.c_str());
    return *this;
  }
};

} // namespace Tl::Testing
