/*
 * Decides whether an address may be written into the output: apply_address_policy answers the
 * address unchanged or, when it is refused, the empty string. The checks run in a fixed order, and
 * the first that passes wins: the case-sensitive "vdl:" prefix, data addresses judged by media
 * type, addresses with no colon or with "/", "?" or "#" before the first colon, drive-letter
 * paths, and last a list of schemes compared in any letter case. The helpers lower only ASCII
 * letters.
 */
#include "core/markdown/address.hpp"

#include <array>

namespace vandrel::markdown {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only `text` is lowered, so `prefix` must already be lower-case.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lower(text[i]) != prefix[i]) return false;
  }
  return true;
}

bool equals_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && starts_with_nocase(a, b);
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// The media type of a data address: the text after "data:" up to the first ";" or
// ",", trimmed and lower-cased.
std::string data_media_type(std::string_view address) {
  // Precondition: the address starts with "data:" in some letter case; "DATA: Text/HTML ;base64,x"
  // gives "text/html".
  std::string_view rest = address.substr(5);
  std::size_t stop = rest.find_first_of(";,");
  std::string out(trim(rest.substr(0, stop)));
  for (char& c : out) c = lower(c);
  return out;
}

bool is_drive_path(std::string_view a) {
  return a.size() >= 3 && ((a[0] >= 'A' && a[0] <= 'Z') || (a[0] >= 'a' && a[0] <= 'z')) &&
         a[1] == ':' && (a[2] == '\\' || a[2] == '/');
}

}  // namespace

std::string apply_address_policy(std::string_view address, AddressUse use) {
  if (address.starts_with("vdl:")) return std::string(address);
  // Schemes are matched in any letter case, as browsers do.
  if (starts_with_nocase(address, "data:")) {
    if (use == AddressUse::kPicture) return std::string(address);
    const std::string type = data_media_type(address);
    if (type == "text/html" || type == "image/svg+xml" || type == "application/xhtml+xml")
      return {};
    return std::string(address);
  }
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos) return std::string(address);
  const std::size_t delimiter = address.find_first_of("/?#");
  // A colon after a path, query or fragment start is no scheme: "a/b:c" is relative.
  if (delimiter != std::string_view::npos && delimiter < colon) return std::string(address);
  // Checked before the scheme list, which would refuse "C" in "C:\dir".
  if (is_drive_path(address)) return std::string(address);
  static constexpr std::array<std::string_view, 6> kAllowed = {"http", "https",  "irc",
                                                               "ircs", "mailto", "xmpp"};
  const std::string_view scheme = address.substr(0, colon);
  for (std::string_view allowed : kAllowed) {
    if (equals_nocase(scheme, allowed)) return std::string(address);
  }
  return {};
}

}  // namespace vandrel::markdown
