/*
 * Wraps libsodium's SHA-256 in a one-shot form and an incremental form. Both answer the 32-byte
 * digest as 64 lower-case hex digits through hex_of.
 */
#include "core/base/sha256.hpp"

#include <sodium.h>

namespace vandrel::sha256 {

namespace {

std::string hex_of(const unsigned char (&digest)[crypto_hash_sha256_BYTES]) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * sizeof digest);
  // High nibble first: byte 0x3c becomes "3c".
  for (unsigned char b : digest) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

// Hasher keeps libsodium's state in a raw 128-byte buffer, so its header names no libsodium type.
// The static_assert checks that the state fits.
crypto_hash_sha256_state* state_of(unsigned char* storage) {
  static_assert(sizeof(crypto_hash_sha256_state) <= 128);
  return reinterpret_cast<crypto_hash_sha256_state*>(storage);
}

}  // namespace

std::string hex(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return hex_of(digest);
}

Hasher::Hasher() { crypto_hash_sha256_init(state_of(state_)); }

void Hasher::update(std::string_view bytes) {
  crypto_hash_sha256_update(state_of(state_), reinterpret_cast<const unsigned char*>(bytes.data()),
                            bytes.size());
}

std::string Hasher::hex() {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(state_of(state_), digest);
  return hex_of(digest);
}

}  // namespace vandrel::sha256
