// Input sets as the tools read them.
#include <Tl/Exception.h>
#include <TlPipe/InputSet.h>

namespace TlPipe::Tools {

InputItem::InputItem(std::string name, std::vector<Tl::Object> messages)
    : name_(std::move(name)), messages_(std::move(messages)) {}

void InputItem::Assign(const std::string& name, const std::vector<Tl::Object>& messages) {
  name_.assign(name);
  messages_.assign(messages.begin(), messages.end());
}

zObject InputItem::Message(bool borrow) const { return MessageAt(0, borrow); }

zObject InputItem::MessageAt(size_t index, bool borrow) const {
  if (index >= messages_.size()) return nullptr;
  zObject handle = messages_[index].Get();
  return borrow ? handle : zObject_Share(handle);
}

InputSet::InputSet(const MessageInput* inputs, size_t count) { Assign(inputs, count); }

void InputSet::Assign(const MessageInput* inputs, size_t count) {
  if (!inputs && count > 0) TL_THROW(zERROR_PARAMETER, "TlPipe::Tools::InputSet::Assign");
  Release();
  // The messages usually come from another thread, and taking a share writes each one: asked for
  // together, their cache misses overlap instead of following one another.
  for (size_t i = 0; i < count; ++i)
    for (const Tl::Object& msg : inputs[i].messages) __builtin_prefetch(msg.Get(), 1);
  if (items_.size() < count) items_.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    if (i < items_.size()) items_[i].Assign(inputs[i].name, inputs[i].messages);
    else items_.emplace_back(inputs[i].name, inputs[i].messages);
    count_ = i + 1; // an item counts once it holds its input
  }
}

void InputSet::Release() noexcept {
  for (size_t i = 0; i < count_; ++i) items_[i].ReleaseMessages();
  count_ = 0;
}

InputItem& InputSet::At(size_t index) {
  if (index >= count_) TL_THROW(zERROR_RANGE, "TlPipe::Tools::InputSet::At");
  return items_[index];
}

const InputItem& InputSet::At(size_t index) const {
  if (index >= count_) TL_THROW(zERROR_RANGE, "TlPipe::Tools::InputSet::At");
  return items_[index];
}

InputItem* InputSet::FindByName(std::string_view name) {
  for (size_t i = 0; i < count_; ++i)
    if (items_[i].Name() == name) return &items_[i];
  return nullptr;
}

const InputItem* InputSet::FindByName(std::string_view name) const {
  for (size_t i = 0; i < count_; ++i)
    if (items_[i].Name() == name) return &items_[i];
  return nullptr;
}

} // namespace TlPipe::Tools
