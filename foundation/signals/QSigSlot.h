#pragma once

#include <memory>
#include <type_traits>

#include "foundation/signals/SlotConnections.h"

namespace zorva {

// A signal held as a plain field of its owner, 0 to 4 arguments; its connection set exists from
// the first Connect until ReleaseSlots.
template <class... Args>
struct QSignal_t {
  static_assert(sizeof...(Args) <= 4, "a struct signal carries at most four arguments");
  std::unique_ptr<SlotConnections<Args...>> _connections;
};

// Operations on struct signals; delivery follows the rules of Signal.
struct QSigSlot {
  template <class... Args, class Target, class Method>
  static void Connect(QSignal_t<Args...>* signal, Target&& target, Method method) {
    if (!signal->_connections) signal->_connections = std::make_unique<SlotConnections<Args...>>();
    signal->_connections->connect(std::forward<Target>(target), method);
  }
  template <class... Args, class T, class Method>
  static void Disconnect(QSignal_t<Args...>* signal, const T* target, Method method) {
    if (signal->_connections) signal->_connections->disconnect(target, method);
  }
  // Drops every pending perform for the target, from any signal; nothing on a never-connected signal.
  template <class... Args>
  static void DisconnectAll(QSignal_t<Args...>* signal, const void* target) {
    if (signal->_connections) signal->_connections->disconnectAll(target);
  }
  template <class... Args>
  static void Emit(const QSignal_t<Args...>* signal, const std::type_identity_t<Args>&... args) {
    if (signal->_connections) signal->_connections->emit(&SlotConnections<Args...>::invokeSelector, args...);
  }
  template <class... Args>
  static int SlotsCount(const QSignal_t<Args...>* signal) {
    return signal->_connections ? static_cast<int>(signal->_connections->size()) : 0;
  }
  // Pending deliveries still run.
  template <class... Args>
  static void ReleaseSlots(QSignal_t<Args...>* signal) {
    signal->_connections.reset();
  }
};

}  // namespace zorva
