#pragma once

#include <string>
#include <utility>
#include <variant>

namespace zorva {

// Why bytes from the wire could not be read as a message.
struct ProtocolError {
  std::string message;
};

// A decoded value or the reason there is none.
template <class T>
class ProtocolResult {
 public:
  ProtocolResult(T value) : state_(std::move(value)) {}
  ProtocolResult(ProtocolError error) : state_(std::move(error)) {}
  // A default value built in place.
  explicit ProtocolResult(std::in_place_t) : state_(std::in_place_type<T>) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  const T& value() const& { return std::get<T>(state_); }
  T& value() & { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }
  const ProtocolError& error() const { return std::get<ProtocolError>(state_); }

 private:
  std::variant<T, ProtocolError> state_;
};

}  // namespace zorva
