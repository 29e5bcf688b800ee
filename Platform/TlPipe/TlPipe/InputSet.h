// One complete set of inputs, as a tool's Execute sees it.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>
#include <Tl/Object.h>
#include <TlPipe/MessageInput.h>

namespace TlPipe::Tools {

class zAPI InputItem {
public:
  InputItem(std::string name, std::vector<Tl::Object> messages);

  // Makes the item hold `name` and shares `messages`, reusing the storage it already has.
  void Assign(const std::string& name, const std::vector<Tl::Object>& messages);
  // Lets the messages go; the storage stays for the next Assign.
  void ReleaseMessages() noexcept { messages_.clear(); }

  const std::string& Name() const { return name_; }
  size_t MessageCount() const { return messages_.size(); }
  // The first message, or null when there is none. With `borrow` true the handle stays owned by the
  // item (valid while the input set lives); with false the caller receives a reference of its own and
  // destroys it.
  zObject Message(bool borrow) const;
  // Message `index`; null outside the item.
  zObject MessageAt(size_t index, bool borrow) const;

private:
  std::string name_;
  std::vector<Tl::Object> messages_;
};

class zAPI InputSet {
public:
  InputSet() = default;
  // Shares the messages of `inputs`.
  InputSet(const MessageInput* inputs, size_t count);

  // Makes the set share the messages of `inputs`, reusing the items and storage it already has, so
  // that a host refilling one set per input set allocates nothing once it has seen the largest one.
  void Assign(const MessageInput* inputs, size_t count);
  // Lets every message go (the set counts no items), keeping the storage for the next Assign.
  void Release() noexcept;

  size_t Count() const { return count_; }
  // Throws Tl::Exception(zERROR_RANGE) outside the set.
  InputItem& At(size_t index);
  const InputItem& At(size_t index) const;
  // Null when no item has that name.
  InputItem* FindByName(std::string_view name);
  const InputItem* FindByName(std::string_view name) const;

private:
  std::vector<InputItem> items_; // the first count_ are the set's; the rest keep storage for reuse
  size_t count_ = 0;
};

} // namespace TlPipe::Tools
