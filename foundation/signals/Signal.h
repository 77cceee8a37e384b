#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/logging/Log.h"
#include "foundation/signals/SlotConnections.h"

namespace zorva {

// A named broadcast point. Objects connect their methods; emit() never calls them inside the
// emit: each connection gets a delivery on a later turn of the emitting thread's run loop. A
// connection does not keep its target alive; connecting a pair twice keeps one; disconnecting
// drops the pair's pending deliveries; destroying the signal does not. Connecting, disconnecting and
// the signal's end are logged at SIGSLOT, DEBUG.
template <class... Args>
class Signal {
 public:
  Signal() = default;
  explicit Signal(std::string name) : name_(std::move(name)) {}
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  virtual ~Signal() { trace("dealloc signal {}", name_); }

  // target: a std::shared_ptr, or a pointer to an object that a shared_ptr owns through
  // enable_shared_from_this.
  template <class Target, class Method>
  void connect(Target&& target, Method method) {
    const void* address = std::to_address(target);
    trace("connect {}, conn count: {} Enter:", name_, connections_.size());
    trace("target 0x{:x}", reinterpret_cast<std::uintptr_t>(address));
    if (!connections_.connect(std::forward<Target>(target), method)) trace("selector with target already exist");
    trace("connect {}, conn count: {} Exit:", name_, connections_.size());
  }
  template <class T, class Method>
  void disconnect(const T* target, Method method) {
    trace("disconnect {}, conn count: {} Enter:", name_, connections_.size());
    trace("disconnect target 0x{:x}", reinterpret_cast<std::uintptr_t>(target));
    if (connections_.disconnect(target, method)) trace("remove one");
    trace("disconnect {}, conn count: {} Exit:", name_, connections_.size());
  }
  void disconnectAll(const void* target) {
    trace("disconnectAll {}, conn count: {} Enter:", name_, connections_.size());
    trace("disconnectAll target 0x{:x}", reinterpret_cast<std::uintptr_t>(target));
    for (std::size_t removed = connections_.disconnectAll(target); removed > 0; --removed) trace("remove one");
    trace("disconnect {}, conn count: {} Exit:", name_, connections_.size());
  }
  void emit(const Args&... args) const { connections_.emit(&SlotConnections<Args...>::runSelector, args...); }

  const std::string& name() const { return name_; }
  std::size_t connectionCount() const { return connections_.size(); }

 private:
  template <typename... FormatArgs>
  static void trace(fmt::format_string<FormatArgs...> format, FormatArgs&&... args) {
    Utils::logf(LogModule::kSigSlot, LogLevel::kDebug, format, std::forward<FormatArgs>(args)...);
  }

  SlotConnections<Args...> connections_;
  std::string name_;
};

// A named kind of signal with its one shared instance, which lives until the process ends.
// Declare a kind as: class SignalFoo : public SignalKind<SignalFoo, A, B> { using SignalKind::SignalKind; };
template <class Derived, class... Args>
class SignalKind : public Signal<Args...> {
 public:
  using Signal<Args...>::Signal;

  static Derived& defaultInstance() {
    static Derived* const instance = new Derived();
    return *instance;
  }
};

}  // namespace zorva
