// Factories through which the host creates tool objects.
#pragma once
#include <memory>
#include <TlPipe/ITool.h>

namespace TlPipe::Tools {

class zAPI IToolFactory {
public:
  virtual ~IToolFactory();
  virtual std::shared_ptr<ITool> Create() = 0;
};

template <class T> class ToolFactory : public IToolFactory {
public:
  std::shared_ptr<ITool> Create() override { return std::make_shared<T>(); }
};

} // namespace TlPipe::Tools
