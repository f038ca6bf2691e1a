#pragma once
// SHA-256 digests (libsodium's implementation) in lower-case hexadecimal.
#include <string>
#include <string_view>

namespace vandrel::sha256 {

// All 64 hex digits of the digest of the bytes.
std::string hex(std::string_view bytes);

}  // namespace vandrel::sha256
