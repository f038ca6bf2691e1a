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
#include "core/update/tests/test_key.hpp"

using namespace vandrel::update;
using vandrel::update::test_keys::b64;
using vandrel::update::test_keys::TestKey;

namespace {

// The key is read before the signature, so a case with both bad reports the key's error. The
// failing step's message is passed on unchanged.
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
  // Offset 10 from "timestamp:1" is that "1". Changing it alters the trusted comment while the
  // global signature stays the one made over the old text.
  flipped_comment[flipped_comment.find("timestamp:1") + 10] = '2';

  struct Case {
    const char* name;
    std::string message;
    std::string signature;
    std::string key;
    const char* error;  // nullptr: verified
  };
  // Each expected error is matched as a substring, so "not" for the empty signature accepts either
  // the base64 refusal or the minisign-file refusal.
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
         // The copy keeps this key's public key but takes the other key's id, so the id check
         // passes and the Ed25519 check decides.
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
  // Confirms the 152-character length of the configured key form.
  EXPECT_EQ(b64(key.public_file()).size(), 152u);
}

TEST(Signature, FileIsCheckedInPiecesAndLegacyHasACap) {
  const TestKey key;
  // The directory name carries the process id, so concurrent test runs do not share a file.
  const auto dir =
      std::filesystem::temp_directory_path() / ("vandrel-sig-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / "package.tar.gz";
  // The file is larger than one 64 KiB read piece, so the prehashed check spans several pieces;
  // the formula varies the bytes across the file.
  std::string bytes(300000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + i / 300);
  std::ofstream(path, std::ios::binary) << bytes;
  const auto pk = read_public_key(key.public_file()).value();

  EXPECT_TRUE(verify_file(path, read_signature(key.sign(bytes)).value(), pk).has_value());
  EXPECT_TRUE(verify_file(path, read_signature(key.sign(bytes, false)).value(), pk).has_value());
  // A 1000-byte cap is below the 300000-byte file, so the legacy path refuses before reading.
  const auto capped = verify_file(path, read_signature(key.sign(bytes, false)).value(), pk, 1000);
  ASSERT_FALSE(capped.has_value());
  EXPECT_NE(capped.error().find("too large"), std::string::npos);
  // A missing path fails when the file is opened.
  EXPECT_FALSE(verify_file(dir / "missing", read_signature(key.sign(bytes)).value(), pk));

  bytes.back() ^= 1;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  // After the last byte is flipped, the signature is made over the contents without their first
  // byte, so it covers different bytes and must fail.
  EXPECT_FALSE(verify_file(path, read_signature(key.sign(bytes.substr(1))).value(), pk));
  std::filesystem::remove_all(dir);
}
