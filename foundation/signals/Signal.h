#pragma once

#include <string>

#include "foundation/signals/SlotConnections.h"

namespace zorva {

// A named broadcast point. Objects connect their methods; emit() never calls them inside the
// emit: each connection gets a delivery on a later turn of the emitting thread's run loop. A
// connection does not keep its target alive; connecting a pair twice keeps one; disconnecting
// drops the pair's pending deliveries; destroying the signal does not.
template <class... Args>
class Signal {
 public:
  Signal() = default;
  explicit Signal(std::string name) : name_(std::move(name)) {}
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  virtual ~Signal() = default;

  // target: a std::shared_ptr, or a pointer to an object that a shared_ptr owns through
  // enable_shared_from_this.
  template <class Target, class Method>
  void connect(Target&& target, Method method) {
    connections_.connect(std::forward<Target>(target), method);
  }
  template <class T, class Method>
  void disconnect(const T* target, Method method) {
    connections_.disconnect(target, method);
  }
  void disconnectAll(const void* target) { connections_.disconnectAll(target); }
  void emit(const Args&... args) const { connections_.emit(&SlotConnections<Args...>::runSelector, args...); }

  const std::string& name() const { return name_; }
  std::size_t connectionCount() const { return connections_.size(); }

 private:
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
