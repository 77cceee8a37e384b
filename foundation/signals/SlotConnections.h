#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "foundation/logging/Log.h"
#include "platform/RunLoop.h"

namespace zorva {

// The name of a slot, used to cancel its pending deliveries: the same method gives the same name
// whatever signal it is connected to.
template <class Method>
std::string slotSelector(Method method) {
  static_assert(std::is_member_function_pointer_v<Method>);
  unsigned char bytes[sizeof(Method)];
  std::memcpy(bytes, &method, sizeof(Method));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = "slot:";
  for (unsigned char b : bytes) {
    name += kHex[b >> 4];
    name += kHex[b & 15];
  }
  return name;
}

// One element of a delivery list: the connection, or one emitted argument (an empty one stands
// for a null argument).
template <class T>
class SignalParam {
 public:
  static SignalParam wrapParam(T value) { return SignalParam(std::move(value)); }
  const T& payload() const { return payload_; }
  void setPayload(T value) { payload_ = std::move(value); }

 private:
  explicit SignalParam(T value) : payload_(std::move(value)) {}
  T payload_;
};

// The connections of one signal: (target, method) pairs, each pair at most once. A connection
// holds its target weakly; a delivery to a target that is gone is dropped. Emitting queues one
// delivery per connection on the calling thread's run loop, tagged with the target and the
// slot's selector so that a disconnect can cancel it. Safe to use from several threads.
template <class... Args>
class SlotConnections {
 public:
  // False when the pair was connected already.
  template <class T, class... Params>
  bool connect(const std::shared_ptr<T>& target, void (T::*method)(Params...)) {
    return connectWeak(target.get(), std::weak_ptr<const void>(target), method);
  }
  // For a target owned by a shared_ptr that derives from enable_shared_from_this.
  template <class T, class... Params>
  bool connect(T* target, void (T::*method)(Params...)) {
    return connectWeak(target, std::weak_ptr<const void>(target->weak_from_this()), method);
  }

  // Cancels the pending deliveries of this pair, from any signal, and removes the connection. True
  // when there was one.
  template <class T, class... Params>
  bool disconnect(const T* target, void (T::*method)(Params...)) {
    const std::string selector = slotSelector(method);
    RunLoop::current().cancel(static_cast<const void*>(target), selector);
    std::lock_guard lock(mutex_);
    auto found = std::find_if(connections_.rbegin(), connections_.rend(), [&](const Connection& c) {
      return c.target == static_cast<const void*>(target) && c.selector == selector;
    });
    if (found == connections_.rend()) return false;
    connections_.erase(std::next(found).base());
    return true;
  }

  // Cancels every pending perform for the target, from any signal, and removes its connections.
  // The number removed.
  std::size_t disconnectAll(const void* target) {
    RunLoop::current().cancel(target);
    std::lock_guard lock(mutex_);
    return std::erase_if(connections_, [&](const Connection& c) { return c.target == target; });
  }

  // A (target, method) pair. The record is shared by every delivery for it.
  struct Connection {
    const void* target;
    std::weak_ptr<const void> alive;
    std::string selector;
    std::shared_ptr<const std::function<void(const Args&...)>> invoke;
  };
  // What one queued delivery carries: its connection first, then the emitted arguments in order.
  using DeliveryList = std::tuple<SignalParam<Connection>, SignalParam<Args>...>;
  // Runs one delivery: the connection's method with the list's arguments, unless its target is gone.
  using Deliver = void (*)(const DeliveryList&);

  // Queues one delivery per connection on the calling thread's run loop; `deliver` runs it there on
  // a later turn. No connected method runs inside.
  void emit(Deliver deliver, const Args&... args) const {
    std::vector<Connection> connections;
    {
      std::lock_guard lock(mutex_);
      connections = connections_;
    }
    RunLoop& loop = RunLoop::current();
    for (const Connection& c : connections) {
      if (c.alive.expired()) continue;
      DeliveryList list{SignalParam<Connection>::wrapParam(c), SignalParam<Args>::wrapParam(args)...};
      loop.post([deliver, list = std::move(list)] { deliver(list); }, c.target, c.selector);
    }
  }

  // The delivery of a struct signal: the method runs with the arguments; nothing is logged.
  static void invokeSelector(const DeliveryList& list) {
    const Connection& connection = std::get<0>(list).payload();
    auto keep = connection.alive.lock();
    if (!keep) return;
    std::apply([&](const auto&, const auto&... params) { (*connection.invoke)(params.payload()...); }, list);
  }

  // The delivery of a named signal: logged with the target and the slot, then run as above.
  static void runSelector(const DeliveryList& list) {
    const Connection& connection = std::get<0>(list).payload();
    Utils::logf(LogModule::kSigSlot, LogLevel::kDebug, "runSelector {} {}", connection.target, connection.selector);
    invokeSelector(list);
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return connections_.size();
  }

 private:
  template <class T, class... Params>
  bool connectWeak(T* target, std::weak_ptr<const void> alive, void (T::*method)(Params...)) {
    static_assert(sizeof...(Params) == sizeof...(Args), "the slot takes as many parameters as the signal emits");
    std::string selector = slotSelector(method);
    const void* key = static_cast<const void*>(target);
    std::lock_guard lock(mutex_);
    // A target that is gone may share its address with a new one: its connections go first.
    std::erase_if(connections_, [](const Connection& c) { return c.alive.expired(); });
    for (const Connection& c : connections_) {
      if (c.target == key && c.selector == selector) return false;
    }
    auto invoke = std::make_shared<const std::function<void(const Args&...)>>(
        [target, method](const Args&... args) { (target->*method)(args...); });
    connections_.push_back(Connection{key, std::move(alive), std::move(selector), std::move(invoke)});
    return true;
  }

  mutable std::mutex mutex_;
  std::vector<Connection> connections_;
};

}  // namespace zorva
