#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Text and file digests. A text digest covers the first N bytes of the text's UTF-8 form, N being
// its length in UTF-16 code units: the form the service and the stored caches were made with.
namespace zorva::Utils {

// SHA-1 as 40 lower-case hexadecimal characters.
std::string getSHA1Hashed(std::string_view text);
// MD5 as 32 lower-case hexadecimal characters; nothing for an empty text.
std::optional<std::string> strMd5(std::string_view text);
// MD5 of the file's bytes, read in pieces of 8192; an unreadable file digests as no bytes.
// Nothing for an empty path.
std::optional<std::string> fileMd5(const std::filesystem::path& path);

}  // namespace zorva::Utils
