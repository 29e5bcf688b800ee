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

  size_t Count() const { return items_.size(); }
  // Throws Tl::Exception(zERROR_RANGE) outside the set.
  InputItem& At(size_t index);
  const InputItem& At(size_t index) const;
  // Null when no item has that name.
  InputItem* FindByName(std::string_view name);
  const InputItem* FindByName(std::string_view name) const;

private:
  std::vector<InputItem> items_;
};

} // namespace TlPipe::Tools
