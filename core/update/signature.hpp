#pragma once
// Ed25519 signatures in minisign's format, which the updater requires of every package
// it downloads. A public key file is two lines ("untrusted comment: …" and the base64 of
// "Ed", an 8-byte key id and the 32-byte key); the program's key is configured as the
// base64 of that whole file (152 characters). A signature file is four lines: a comment,
// the base64 of the algorithm ("ED": over the BLAKE2b-512 hash of the file; "Ed": over
// the file itself), the key id and the 64-byte signature, then "trusted comment: …" and
// the base64 of a second signature over the first one followed by the trusted comment.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace vandrel::update {

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// Reads a public key from the base64 of a key file, a key file's text, or its second
// line alone. Fails with what is wrong.
std::expected<PublicKey, std::string> read_public_key(std::string_view text);

struct Signature {
  bool prehashed = true;  // "ED": the signature covers the file's BLAKE2b-512 hash
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// Reads a signature file's text, or the base64 of it (as an update feed carries it).
std::expected<Signature, std::string> read_signature(std::string_view text);

// Checks the bytes against the signature under the key; fails with the reason (another
// key, a bad signature, a bad trusted comment).
std::expected<void, std::string> verify(std::string_view bytes, const Signature& signature,
                                        const PublicKey& key);

// The same for a file, read in pieces, so a large package is never held in memory whole
// (a legacy "Ed" signature needs the whole file and is refused above `max_legacy` bytes).
std::expected<void, std::string> verify_file(const std::filesystem::path& path,
                                             const Signature& signature, const PublicKey& key,
                                             std::uintmax_t max_legacy = 64u << 20);

}  // namespace vandrel::update
