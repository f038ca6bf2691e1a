// minisign key and signature files read with libsodium, and the two checks a signature
// must pass: the file's (or its hash's) signature and the trusted comment's.
#include "core/update/signature.hpp"

#include <sodium.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

namespace vandrel::update {

namespace {

// sodium_init returns 0 on its first success and 1 when already initialized, so both count as
// ready. The static local runs it once, and every public reader and verifier asks before using
// libsodium.
bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Cuts trailing CR, spaces and tabs and leading spaces and tabs, but never a newline, so CRLF
// lines lose their CR here.
std::string_view trim_line(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(trim_line(text.substr(0, end)));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::optional<std::vector<std::uint8_t>> from_base64(std::string_view text) {
  // Decoded base64 is at most three bytes per four characters, and the three extra bytes leave
  // room for rounding.
  std::vector<std::uint8_t> bytes(text.size() * 3 / 4 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // No characters are ignored and the end pointer must reach the end of the text, so embedded
  // white space, a line break or trailing junk makes the whole text fail.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// The text itself when it is a minisign file, else the text its base64 spells.
std::optional<std::string> file_text(std::string_view text) {
  text = trim_line(text);
  // trim_line leaves newlines, so this loop peels them off both ends before the prefix test.
  // Base64 that spans several lines still fails in from_base64.
  while (!text.empty() && (text.front() == '\n' || text.back() == '\n')) {
    if (text.front() == '\n') text.remove_prefix(1);
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  }
  if (text.starts_with("untrusted comment:")) return std::string(text);
  auto bytes = from_base64(text);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace

std::expected<PublicKey, std::string> read_public_key(std::string_view text) {
  if (!sodium_ready()) return std::unexpected("The signature library could not start");
  std::string_view key_line = trim_line(text);
  std::optional<std::string> file;
  // A text beginning "RW" is taken as the key line itself. Anything else must be a key file of
  // exactly two lines, given as text or as base64.
  if (!key_line.starts_with("RW")) {
    file = file_text(text);
    if (!file) return std::unexpected("The public key is not base64 text");
    const auto lines = lines_of(*file);
    if (lines.size() != 2 || !lines[0].starts_with("untrusted comment:"))
      return std::unexpected("The public key is not a minisign public key file");
    key_line = lines[1];
  }
  const auto bytes = from_base64(key_line);
  // The 42 bytes are the two algorithm bytes, the 8-byte key id at offset 2 and the 32-byte key at
  // offset 10.
  if (!bytes || bytes->size() != 42) return std::unexpected("The public key has the wrong length");
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd')
    return std::unexpected("The public key is not an Ed25519 key");
  PublicKey key;
  std::memcpy(key.key_id.data(), bytes->data() + 2, 8);
  std::memcpy(key.key.data(), bytes->data() + 10, 32);
  return key;
}

std::expected<Signature, std::string> read_signature(std::string_view text) {
  if (!sodium_ready()) return std::unexpected("The signature library could not start");
  const auto file = file_text(text);
  if (!file) return std::unexpected("The signature is not base64 text");
  const auto lines = lines_of(*file);
  if (lines.size() != 4 || !lines[0].starts_with("untrusted comment:") ||
      !lines[2].starts_with("trusted comment: "))
    return std::unexpected("The signature is not a minisign signature file");
  const auto sig = from_base64(lines[1]);
  // The 74 bytes are the two algorithm bytes, the key id at offset 2 and the 64-byte signature at
  // offset 10.
  if (!sig || sig->size() != 74) return std::unexpected("The signature has the wrong length");
  Signature s;
  if ((*sig)[0] == 'E' && (*sig)[1] == 'D')
    s.prehashed = true;
  else if ((*sig)[0] == 'E' && (*sig)[1] == 'd')
    s.prehashed = false;
  else
    return std::unexpected("The signature is not an Ed25519 signature");
  std::memcpy(s.key_id.data(), sig->data() + 2, 8);
  std::memcpy(s.signature.data(), sig->data() + 10, 64);
  // lines_of has already trimmed this line, so trailing spaces or tabs of the comment are not part
  // of the text the global signature is checked against.
  s.trusted_comment = std::string(lines[2].substr(std::strlen("trusted comment: ")));
  const auto global = from_base64(lines[3]);
  if (!global || global->size() != 64)
    return std::unexpected("The signature's trusted comment is not signed");
  std::memcpy(s.global_signature.data(), global->data(), 64);
  return s;
}

namespace {

// The key id is compared first only to name the likely cause; a matching id under another key
// still fails at the first signature check. Next comes the signature over the message, and last
// the global signature over the 64 signature bytes followed by the comment text.
std::expected<void, std::string> check(const std::uint8_t* message, std::size_t length,
                                       const Signature& signature, const PublicKey& key) {
  if (signature.key_id != key.key_id)
    return std::unexpected("The update was signed with another key");
  if (crypto_sign_verify_detached(signature.signature.data(), message, length, key.key.data()) != 0)
    return std::unexpected("The update's signature does not match its contents");
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(),
                                  key.key.data()) != 0)
    return std::unexpected("The signature's trusted comment does not match");
  return {};
}

}  // namespace

std::expected<void, std::string> verify(std::string_view bytes, const Signature& signature,
                                        const PublicKey& key) {
  if (!sodium_ready()) return std::unexpected("The signature library could not start");
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  if (!signature.prehashed) return check(data, bytes.size(), signature, key);
  std::array<std::uint8_t, 64> hash{};
  // A prehashed signature covers the unkeyed 64-byte BLAKE2b hash of the bytes, so the hash, not
  // the bytes, is passed to check.
  crypto_generichash(hash.data(), hash.size(), data, bytes.size(), nullptr, 0);
  return check(hash.data(), hash.size(), signature, key);
}

std::expected<void, std::string> verify_file(const std::filesystem::path& path,
                                             const Signature& signature, const PublicKey& key,
                                             std::uintmax_t max_legacy) {
  if (!sodium_ready()) return std::unexpected("The signature library could not start");
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("Could not read " + path.string());
  if (!signature.prehashed) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // The legacy path holds the whole file in memory. A file whose size cannot be read, or that is
    // larger than max_legacy (64 MiB by default), is refused before anything is allocated.
    if (ec || size > max_legacy)
      return std::unexpected("The update is too large for its kind of signature");
    std::string bytes(size, '\0');
    if (!in.read(bytes.data(), std::streamsize(size)))
      return std::unexpected("Could not read " + path.string());
    return verify(bytes, signature, key);
  }
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, 64);
  std::vector<char> buffer(1 << 16);
  // Reads 64 KiB pieces. The last short read sets failbit and ends the loop, but gcount still
  // reports its bytes, so they are hashed too. A 300000-byte file gives four full pieces and one
  // of 37856 bytes.
  while (in) {
    in.read(buffer.data(), std::streamsize(buffer.size()));
    const auto got = in.gcount();
    if (got > 0)
      crypto_generichash_update(&state, reinterpret_cast<const std::uint8_t*>(buffer.data()),
                                std::size_t(got));
  }
  // Only badbit marks a read error; eof and failbit are the normal way the loop ends.
  if (in.bad()) return std::unexpected("Could not read " + path.string());
  std::array<std::uint8_t, 64> hash{};
  crypto_generichash_final(&state, hash.data(), hash.size());
  return check(hash.data(), hash.size(), signature, key);
}

}  // namespace vandrel::update
