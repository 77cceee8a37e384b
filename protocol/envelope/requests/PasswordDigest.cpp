#include "protocol/envelope/requests/PasswordDigest.h"

#include "foundation/digest/Digest.h"

namespace zorva {

std::string PasswordDigest::sha1Hex(std::string_view text) { return Utils::getSHA1Hashed(text); }

}  // namespace zorva
