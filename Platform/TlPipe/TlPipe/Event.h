// A list of callbacks raised with the same arguments.
#pragma once
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace TlPipe {

template <class... Args> class Event {
public:
  using Handler = std::function<void(Args...)>;

  // Answers an id for Unsubscribe.
  size_t Subscribe(Handler handler) {
    handlers_.emplace_back(++lastId_, std::move(handler));
    return lastId_;
  }
  bool Unsubscribe(size_t id) {
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it)
      if (it->first == id) {
        handlers_.erase(it);
        return true;
      }
    return false;
  }
  size_t Count() const { return handlers_.size(); }
  // Raises on a copy, so a handler may unsubscribe while it runs.
  void Raise(Args... args) const {
    const auto handlers = handlers_;
    for (const auto& h : handlers)
      if (h.second) h.second(args...);
  }

private:
  std::vector<std::pair<size_t, Handler>> handlers_;
  size_t lastId_ = 0;
};

} // namespace TlPipe
