// The upload service's answers: the progress query's "progress:<n>" or "progress:done", the save
// query's "recpath:<address>" and the recording proxy's "block:<n>" after each chunk. The input is
// the answer's text. Whatever comes, a chunk index is never negative, a progress number stays within
// its saturation, and the uploaded file's name is one plain name that cannot leave its folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/transfer/UploadRequestBuilder.h"
#include "recordings/UploadRecordDelegate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  for (const std::string_view word : {"progress", "recpath"}) {
    const auto reply = zorva::readUploadQueryReply(text, word);
    if (reply.form == zorva::UploadQueryReply::Form::kComplete &&
        (!text.starts_with(word) || text[word.size()] != ':' || reply.rest != text.substr(word.size() + 1))) {
      std::abort();
    }
    if (reply.form != zorva::UploadQueryReply::Form::kComplete && !reply.rest.empty()) std::abort();
  }
  const auto progress = zorva::uploadProgressNumber(text);
  if (progress > (std::int64_t{1} << 40) || progress < -(std::int64_t{1} << 40)) std::abort();

  if (const auto name = zorva::uploadedNameOf(text)) {
    if (name->empty() || name->front() == '.' || name->find('/') != std::string::npos ||
        name->find('\0') != std::string::npos || *name == "..") {
      std::abort();
    }
  }
  if (const auto block = zorva::UploadRequestBuilder::nextChunkIndex(text)) {
    if (*block < 0 || text.size() < 6) std::abort();
  }
  return 0;
}
