#include "foundation/text/ContactSearchUtils.h"

#include "foundation/text/ContactSearchIndex.h"

namespace zorva::Utils {

void addSentence(std::string_view sentence, std::uint32_t flag, std::int32_t token) {
  ContactSearchIndex::shared().addSentence(sentence, flag, token);
}

void removeAllSentences() { ContactSearchIndex::shared().removeAllSentences(); }

std::vector<std::int32_t> search(std::string_view query, std::uint32_t falg) {
  return ContactSearchIndex::shared().search(query, falg);
}

}  // namespace zorva::Utils
