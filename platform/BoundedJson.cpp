#include "platform/BoundedJson.h"

#include <string>

namespace zorva {
namespace {

// Builds the value through the library's own DOM builder and stops the parse at the first list or
// object beyond the depth bound.
class BoundedDomBuilder {
 public:
  using number_integer_t = Value::number_integer_t;
  using number_unsigned_t = Value::number_unsigned_t;
  using number_float_t = Value::number_float_t;
  using string_t = Value::string_t;
  using binary_t = Value::binary_t;

  BoundedDomBuilder(Value& result, std::size_t maxDepth) : dom_(result, false), maxDepth_(maxDepth) {}

  bool null() { return dom_.null(); }
  bool boolean(bool value) { return dom_.boolean(value); }
  bool number_integer(number_integer_t value) { return dom_.number_integer(value); }
  bool number_unsigned(number_unsigned_t value) { return dom_.number_unsigned(value); }
  bool number_float(number_float_t value, const string_t& text) { return dom_.number_float(value, text); }
  bool string(string_t& value) { return dom_.string(value); }
  bool binary(binary_t& value) { return dom_.binary(value); }
  bool start_object(std::size_t elements) { return enter() && dom_.start_object(elements); }
  bool key(string_t& value) { return dom_.key(value); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t elements) { return enter() && dom_.start_array(elements); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
    syntax_ = true;
    return dom_.parse_error(position, token, error);
  }

  bool tooDeep() const { return tooDeep_; }
  bool syntaxError() const { return syntax_ || dom_.is_errored(); }

 private:
  bool enter() {
    if (++depth_ > maxDepth_) {
      tooDeep_ = true;
      return false;
    }
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<Value> dom_;
  std::size_t maxDepth_;
  std::size_t depth_ = 0;
  bool tooDeep_ = false;
  bool syntax_ = false;
};

}  // namespace

std::optional<Value> parseBoundedJson(std::string_view text, const JsonBounds& bounds, std::string* error) {
  const auto fail = [error](std::string why) -> std::optional<Value> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (text.size() > bounds.maxBytes) {
    return fail("longer than " + std::to_string(bounds.maxBytes) + " bytes");
  }
  Value result;
  BoundedDomBuilder builder(result, bounds.maxDepth);
  const bool parsed = Value::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true);
  if (builder.tooDeep()) return fail("nested more than " + std::to_string(bounds.maxDepth) + " deep");
  if (!parsed || builder.syntaxError()) return fail("not JSON");
  return result;
}

std::string describeJson(const Value& value) {
  if (value.is_array()) return "a list of " + std::to_string(value.size());
  if (value.is_object()) return "an object of " + std::to_string(value.size()) + (value.size() == 1 ? " key" : " keys");
  if (value.is_binary()) return "bytes";
  auto text = value.dump(-1, ' ', false, Value::error_handler_t::replace);
  if (text.size() > 40) text = text.substr(0, 40) + "...";
  return text;
}

}  // namespace zorva
