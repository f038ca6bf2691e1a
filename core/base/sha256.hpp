#pragma once
// SHA-256 digests (libsodium's implementation) in lower-case hexadecimal.
#include <string>
#include <string_view>

namespace vandrel::sha256 {

// All 64 hex digits of the digest of the bytes.
std::string hex(std::string_view bytes);

// A digest fed in pieces (a large file read a block at a time).
class Hasher {
 public:
  Hasher();
  void update(std::string_view bytes);
  // All 64 hex digits of the digest of everything fed so far; ends the hasher.
  std::string hex();

 private:
  alignas(64) unsigned char state_[128];
};

}  // namespace vandrel::sha256
