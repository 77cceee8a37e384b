#include "service/contacts/VCardAddressBook.h"

#include "platform/Files.h"
#include "platform/Text.h"

namespace zorva {
namespace {

std::vector<std::string> unfoldLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && (line.front() == ' ' || line.front() == '\t') && !lines.empty())
      lines.back().append(line.substr(1));
    else
      lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

std::string unescape(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      char next = value[++i];
      out.push_back(next == 'n' || next == 'N' ? '\n' : next);
    } else {
      out.push_back(value[i]);
    }
  }
  return out;
}

// Splits on ';' that is not escaped.
std::vector<std::string> splitComponents(std::string_view value) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      parts.back().push_back(value[i]);
      parts.back().push_back(value[++i]);
    } else if (value[i] == ';') {
      parts.emplace_back();
    } else {
      parts.back().push_back(value[i]);
    }
  }
  for (auto& part : parts) part = unescape(part);
  return parts;
}

std::optional<std::string> nonEmpty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

std::vector<AddressBookPerson> VCardAddressBook::parse(std::string_view text) {
  std::vector<AddressBookPerson> people;
  std::optional<AddressBookPerson> current;
  for (const auto& line : unfoldLines(text)) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string_view head(line.data(), colon);
    std::string_view value(line.data() + colon + 1, line.size() - colon - 1);
    std::string name = text::asciiUpper(head.substr(0, head.find(';')));
    // A grouped property ("item1.TEL") counts as its property.
    if (auto dot = name.rfind('.'); dot != std::string::npos) name.erase(0, dot + 1);
    const std::string upperValue = text::asciiUpper(value);
    if (name == "BEGIN" && upperValue == "VCARD") {
      current.emplace();
    } else if (name == "END" && upperValue == "VCARD") {
      if (current) people.push_back(std::move(*current));
      current.reset();
    } else if (current && name == "N") {
      auto parts = splitComponents(value);
      current->lastName = nonEmpty(parts[0]);
      current->firstName = parts.size() > 1 ? nonEmpty(parts[1]) : std::nullopt;
    } else if (current && name == "TEL") {
      current->phones.push_back(unescape(value));
    }
  }
  return people;
}

std::optional<std::vector<AddressBookPerson>> VCardAddressBook::copyAllPeople() {
  if (!files::exists(file_) || files::size(file_) > static_cast<std::int64_t>(kMaxFileSize)) return std::nullopt;
  auto bytes = files::read(file_);
  if (!bytes) return std::nullopt;
  return parse(*bytes);
}

}  // namespace zorva
