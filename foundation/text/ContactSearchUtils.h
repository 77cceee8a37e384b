#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// The buddy list's entry points to the process's contact search index (main thread only).
namespace zorva::Utils {

void addSentence(std::string_view sentence, std::uint32_t flag, std::int32_t token);
void removeAllSentences();
std::vector<std::int32_t> search(std::string_view query, std::uint32_t falg);

}  // namespace zorva::Utils
