// The HTTP answers the client reads: the upload proxy's answer to a recording chunk ("block:<n>"),
// the portrait server's JSON reply, and the downloaded sensitive-word list (base64 of the list file).
// Any answer gives a result or none, never a crash, and what comes out stays within what came in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/text/WordFilter.h"
#include "foundation/transfer/UploadRequestBuilder.h"
#include "foundation/transfer/UploadTaskInfos.h"
#include "service/contacts/MUser.h"

using namespace zorva;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string answer(reinterpret_cast<const char*>(data), size);

  if (const auto block = UploadRequestBuilder::nextChunkIndex(answer); block && *block < 0) std::abort();

  const std::string original = UploadPortraitInfo::getUrlFromJasonFile(answer);
  if (!original.empty() && answer.find(original) == std::string::npos) std::abort();

  // The download is stored as its decoded bytes with a closing NUL, then loaded as the list.
  std::string decoded = MUser::Base64Decode(answer);
  if (decoded.size() > size * 3 / 4) std::abort();
  decoded.push_back('\0');
  WordFilter filter;
  filter.loadWordListFromBytes(decoded);
  std::u16string text;
  for (std::size_t i = 0; i + 1 < decoded.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(decoded[i]) | static_cast<unsigned char>(decoded[i + 1]) << 8);
  const std::u16string before = text;
  filter.maskWords(text, u'*');
  if (text.size() != before.size()) std::abort();
  return 0;
}
