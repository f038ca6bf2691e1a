// minisign signatures checked against key pairs made here: a good one passes, and a
// flipped byte, another key, a truncated file or signature, or a forged trusted comment
// fail with their reason.
#include <gtest/gtest.h>
#include <sodium.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/update/signature.hpp"

using namespace vandrel::update;

namespace {

std::string b64(const std::uint8_t* data, std::size_t size) {
  std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}
std::string b64(std::string_view s) {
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
    return "untrusted comment: minisign public key: 0123456789ABCDEF\n" + b64(raw) + "\n";
  }
  std::string sign(std::string_view message, bool prehashed = true,
                   std::string_view comment = "timestamp:1700000000\tfile:vandrel.tar.gz") const {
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

std::expected<void, std::string> check(std::string_view message, std::string_view sig_text,
                                       std::string_view key_text) {
  auto key = read_public_key(key_text);
  if (!key) return std::unexpected(key.error());
  auto sig = read_signature(sig_text);
  if (!sig) return std::unexpected(sig.error());
  return verify(message, *sig, *key);
}

}  // namespace

TEST(Signature, GoodAndBadSignatures) {
  const TestKey key;
  const TestKey other;
  const std::string package = "a package's bytes\0with a NUL and more" + std::string(5000, 'x');
  const std::string good = key.sign(package);
  std::string flipped_package = package;
  flipped_package[10] ^= 1;
  std::string flipped_comment = good;
  flipped_comment[flipped_comment.find("timestamp:1") + 10] = '2';

  struct Case {
    const char* name;
    std::string message;
    std::string signature;
    std::string key;
    const char* error;  // nullptr: verified
  };
  const Case cases[] = {
      {"good", package, good, key.public_file(), nullptr},
      {"key as its 152-character base64", package, good, b64(key.public_file()), nullptr},
      {"signature as base64", package, b64(good), key.public_file(), nullptr},
      {"legacy signature over the bytes", package, key.sign(package, false), key.public_file(),
       nullptr},
      {"flipped byte", flipped_package, good, key.public_file(), "does not match its contents"},
      {"truncated package", package.substr(0, package.size() - 1), good, key.public_file(),
       "does not match its contents"},
      {"empty package", "", good, key.public_file(), "does not match its contents"},
      {"wrong key", package, good, other.public_file(), "another key"},
      {"same key id, other key", package, other.sign(package),
       [&] {
         TestKey mixed = key;
         std::memcpy(mixed.id, other.id, 8);
         return mixed.public_file();
       }(),
       "does not match its contents"},
      {"forged trusted comment", package, flipped_comment, key.public_file(),
       "trusted comment does not match"},
      {"truncated signature", package, good.substr(0, good.size() / 2), key.public_file(),
       "not a minisign signature"},
      {"signature not base64", package, "%%%", key.public_file(), "not base64"},
      {"empty signature", package, "", key.public_file(), "not"},
      {"key not a key", package, good, "untrusted comment: x\nRWQ=\n", "wrong length"},
  };
  for (const Case& c : cases) {
    const auto result = check(c.message, c.signature, c.key);
    if (c.error == nullptr) {
      EXPECT_TRUE(result.has_value()) << c.name << ": " << result.error();
    } else {
      ASSERT_FALSE(result.has_value()) << c.name;
      EXPECT_NE(result.error().find(c.error), std::string::npos)
          << c.name << ": " << result.error();
    }
  }
  EXPECT_EQ(b64(key.public_file()).size(), 152u);
}

TEST(Signature, FileIsCheckedInPiecesAndLegacyHasACap) {
  const TestKey key;
  const auto dir =
      std::filesystem::temp_directory_path() / ("vandrel-sig-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / "package.tar.gz";
  std::string bytes(300000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + i / 300);
  std::ofstream(path, std::ios::binary) << bytes;
  const auto pk = read_public_key(key.public_file()).value();

  EXPECT_TRUE(verify_file(path, read_signature(key.sign(bytes)).value(), pk).has_value());
  EXPECT_TRUE(verify_file(path, read_signature(key.sign(bytes, false)).value(), pk).has_value());
  const auto capped = verify_file(path, read_signature(key.sign(bytes, false)).value(), pk, 1000);
  ASSERT_FALSE(capped.has_value());
  EXPECT_NE(capped.error().find("too large"), std::string::npos);
  EXPECT_FALSE(verify_file(dir / "missing", read_signature(key.sign(bytes)).value(), pk));

  bytes.back() ^= 1;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  EXPECT_FALSE(verify_file(path, read_signature(key.sign(bytes.substr(1))).value(), pk));
  std::filesystem::remove_all(dir);
}
