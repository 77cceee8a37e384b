#include "protocol/envelope/ProtocolLog.h"

#include <memory>
#include <mutex>

namespace zorva {
namespace {

std::mutex sinkMutex;
std::shared_ptr<const ProtocolLog::Sink> currentSink;

}  // namespace

void ProtocolLog::setSink(Sink sink) {
  auto next = sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr;
  std::lock_guard lock(sinkMutex);
  currentSink = std::move(next);
}

void ProtocolLog::write(int module, int level, std::string_view message) {
  std::shared_ptr<const Sink> sink;
  {
    std::lock_guard lock(sinkMutex);
    sink = currentSink;
  }
  if (sink) (*sink)(module, level, message);
}

}  // namespace zorva
