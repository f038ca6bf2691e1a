/*
 * Builds an Ed25519 key pair with libsodium and a random 8-byte key id at construction, then
 * writes the public key file and signature files in the layout signature.cpp parses. sign makes
 * either kind of signature ("ED" over the BLAKE2b hash, "Ed" over the bytes) plus the global
 * signature over the first signature followed by the comment. Tests can therefore exercise both
 * verification paths and alter single parts such as the comment or the id.
 */
#pragma once
// A minisign key pair made for a test, and the public key and signature files minisign
// would write for it, so signatures can be checked without a key kept anywhere.
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace vandrel::update::test_keys {

inline std::string b64(const std::uint8_t* data, std::size_t size) {
  std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
  // sodium_base64_encoded_len counts the terminating NUL that sodium_bin2base64 writes, which must
  // not end up in the text.
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}
inline std::string b64(std::string_view s) {
  return b64(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// A key pair and the files minisign would write for it.
struct TestKey {
  std::uint8_t pk[crypto_sign_PUBLICKEYBYTES];
  std::uint8_t sk[crypto_sign_SECRETKEYBYTES];
  std::uint8_t id[8];
  TestKey() {
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(pk, sk);
    randombytes_buf(id, sizeof id);
  }
  std::string public_file() const {
    std::string raw = "Ed";
    raw.append(reinterpret_cast<const char*>(id), 8);
    raw.append(reinterpret_cast<const char*>(pk), 32);
    // The hex text in the comment line is fixed and is not the key id; the reader only looks at
    // the "untrusted comment:" prefix.
    return "untrusted comment: minisign public key: 0123456789ABCDEF\n" + b64(raw) + "\n";
  }
  std::string sign(std::string_view message, bool prehashed = true,
                   std::string_view comment = "timestamp:1700000000\tfile:vandrel.tar.gz") const {
    // The hash is computed for both kinds but signed only when prehashed is true.
    std::uint8_t hash[64];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const std::uint8_t*>(message.data()),
                       message.size(), nullptr, 0);
    std::uint8_t sig[64];
    if (prehashed)
      crypto_sign_detached(sig, nullptr, hash, sizeof hash, sk);
    else
      crypto_sign_detached(sig, nullptr, reinterpret_cast<const std::uint8_t*>(message.data()),
                           message.size(), sk);
    std::string line = prehashed ? "ED" : "Ed";
    line.append(reinterpret_cast<const char*>(id), 8);
    line.append(reinterpret_cast<const char*>(sig), 64);
    // The global message is the 64 raw signature bytes followed by the comment without its
    // "trusted comment: " prefix, the same layout check in signature.cpp verifies.
    std::string global_message(reinterpret_cast<const char*>(sig), 64);
    global_message += comment;
    std::uint8_t global[64];
    crypto_sign_detached(global, nullptr,
                         reinterpret_cast<const std::uint8_t*>(global_message.data()),
                         global_message.size(), sk);
    return "untrusted comment: signature from minisign secret key\n" + b64(line) +
           "\ntrusted comment: " + std::string(comment) + "\n" + b64(global, 64) + "\n";
  }
};

}  // namespace vandrel::update::test_keys
