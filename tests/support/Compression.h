#pragma once

#include <string>
#include <string_view>

namespace zorva::test {

// The text as one gzip member (gzip header and trailer, not the zlib wrapper), made by zlib
// directly so that tests do not check our deflate against itself.
std::string gzipFile(std::string_view data);

}  // namespace zorva::test
