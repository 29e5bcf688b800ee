// Input sets as the tools read them.
#include <Tl/Exception.h>
#include <TlPipe/InputSet.h>

namespace TlPipe::Tools {

InputItem::InputItem(std::string name, std::vector<Tl::Object> messages)
    : name_(std::move(name)), messages_(std::move(messages)) {}

zObject InputItem::Message(bool borrow) const { return MessageAt(0, borrow); }

zObject InputItem::MessageAt(size_t index, bool borrow) const {
  if (index >= messages_.size()) return nullptr;
  zObject handle = messages_[index].Get();
  return borrow ? handle : zObject_Share(handle);
}

InputSet::InputSet(const MessageInput* inputs, size_t count) {
  if (!inputs && count > 0) TL_THROW(zERROR_PARAMETER, "TlPipe::Tools::InputSet::InputSet");
  items_.reserve(count);
  for (size_t i = 0; i < count; ++i) items_.emplace_back(inputs[i].name, inputs[i].messages);
}

InputItem& InputSet::At(size_t index) {
  if (index >= items_.size()) TL_THROW(zERROR_RANGE, "TlPipe::Tools::InputSet::At");
  return items_[index];
}

const InputItem& InputSet::At(size_t index) const {
  if (index >= items_.size()) TL_THROW(zERROR_RANGE, "TlPipe::Tools::InputSet::At");
  return items_[index];
}

InputItem* InputSet::FindByName(std::string_view name) {
  for (auto& item : items_)
    if (item.Name() == name) return &item;
  return nullptr;
}

const InputItem* InputSet::FindByName(std::string_view name) const {
  for (const auto& item : items_)
    if (item.Name() == name) return &item;
  return nullptr;
}

} // namespace TlPipe::Tools
