/*
 * Derives file names from user text and stored bytes, counting limits in UTF-16 units through
 * utf16 and in bytes through byte_prefix and fit_bytes. safe_file_name cleans, cuts by units and
 * then by bytes, and content_name puts the content digest in front of its result. unique_name
 * compares names through fold_case, which uses ICU case folding; mime_type and pasted_picture_name
 * work from extensions.
 */
#include "core/library/names.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>
#include <vector>

#include <unicode/unistr.h>

#include "core/base/sha256.hpp"
#include "core/base/utf16.hpp"

namespace vandrel::library {

namespace {

bool forbidden_in_file_name(char32_t cp) {
  switch (cp) {
    case U':':
    case U'*':
    case U'?':
    case U'"':
    case U'<':
    case U'>':
    case U'|':
      return true;
    default:
      // Besides the listed characters, every control character below U+0020 is refused; each
      // caller handles '/' and '\' itself.
      return cp < 0x20;
  }
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The longest prefix of at most `bytes` bytes that ends on a character boundary.
std::string_view byte_prefix(std::string_view utf8, std::size_t bytes) {
  if (utf8.size() <= bytes) return utf8;
  while (bytes > 0 && (static_cast<unsigned char>(utf8[bytes]) & 0xC0) == 0x80) --bytes;
  return utf8.substr(0, bytes);
}

// A name cut to fit in `bytes` bytes, keeping its extension when it has one.
std::string fit_bytes(std::string_view name, std::size_t bytes) {
  if (name.size() <= bytes) return std::string(name);
  const std::size_t dot = name.rfind('.');
  // The extension is kept only when it does not start the name and is shorter than half the
  // budget, under 111 bytes for kMaxSafeNameBytes; otherwise the whole name is cut.
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot >= bytes / 2)
    return std::string(utf16::trim_end(byte_prefix(name, bytes)));
  const std::string_view ext = name.substr(dot);
  // The stem gets the bytes the extension leaves, and whitespace left at the cut goes before the
  // extension is put back.
  std::string out(utf16::trim_end(byte_prefix(name.substr(0, dot), bytes - ext.size())));
  out += ext;
  return out;
}

}  // namespace

std::string content_digest(std::string_view bytes) { return sha256::hex(bytes).substr(0, 16); }

std::string safe_file_name(std::string_view name) {
  std::string cleaned;
  cleaned.reserve(name.size());
  for (std::size_t pos = 0; pos < name.size();) {
    const char32_t cp = utf16::next_code_point(name, pos);
    if (cp == U'/' || cp == U'\\') {
      cleaned.push_back('-');
    } else if (!forbidden_in_file_name(cp)) {
      utf16::append(cleaned, cp);
    }
  }
  std::string_view rest = cleaned;
  while (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
  rest = utf16::trim(rest);
  if (utf16::length(rest) <= kMaxFileNameLength) {
    // Within 80 units only the byte limit still applies; a name that cleaned away entirely becomes
    // "attachment".
    return rest.empty() ? std::string("attachment") : fit_bytes(rest, kMaxSafeNameBytes);
  }
  const std::size_t dot = rest.rfind('.');
  if (dot == std::string_view::npos || dot == 0) {
    return fit_bytes(utf16::prefix(rest, kMaxFileNameLength), kMaxSafeNameBytes);
  }
  // At most 12 units of extension are kept and the stem gets the rest of the 80: a 100-unit name
  // ending in ".pdf" keeps its first 76 units plus ".pdf".
  const std::string_view ext = utf16::prefix(rest.substr(dot), 12);
  std::string out(utf16::prefix(rest, kMaxFileNameLength - utf16::length(ext)));
  out += ext;
  return fit_bytes(out, kMaxSafeNameBytes);
}

std::string content_name(std::string_view bytes, std::string_view name) {
  return content_digest(bytes) + "-" + safe_file_name(name);
}

std::string plain_file_name(std::string_view name) {
  std::string out;
  bool pending_space = false;
  for (std::size_t pos = 0; pos < name.size();) {
    const char32_t cp = utf16::next_code_point(name, pos);
    // Separators, forbidden characters and whitespace only mark a pending space, so runs collapse
    // and leading or trailing ones vanish: "  a:/b\tc" gives "a b c".
    if (cp == U'\\' || cp == U'/' || forbidden_in_file_name(cp) || utf16::is_space(cp)) {
      pending_space = true;
      continue;
    }
    if (pending_space && !out.empty()) out.push_back(' ');
    pending_space = false;
    utf16::append(out, cp);
  }
  // Cutting can leave a space at the end; the name is trimmed after the cut so
  // that it never ends in one.
  return std::string(utf16::trim_end(utf16::prefix(out, kMaxFileNameLength)));
}

std::string fold_case(std::string_view text) {
  // Full Unicode case folding ("Ạnh" and "ạnh", "STRASSE" and "straße" fold alike).
  // Bytes that are not UTF-8 become U+FFFD on the way; such names only meet each other.
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .foldCase()
      .toUTF8String(out);
  return out;
}

std::string unique_name(std::string_view wanted, std::span<const std::string> taken) {
  std::vector<std::string> folded;
  folded.reserve(taken.size());
  // Taken names are folded and sorted once, so each candidate costs one fold and a binary search.
  for (const auto& t : taken) folded.push_back(fold_case(t));
  std::sort(folded.begin(), folded.end());
  auto is_taken = [&](std::string_view candidate) {
    return std::binary_search(folded.begin(), folded.end(), fold_case(candidate));
  };
  if (!is_taken(wanted)) return std::string(wanted);
  const std::size_t dot = wanted.rfind('.');
  const bool split = dot != std::string_view::npos && dot > 0;
  const std::string_view base = split ? wanted.substr(0, dot) : wanted;
  const std::string_view ext = split ? wanted.substr(dot) : std::string_view{};
  for (std::size_t n = 2;; ++n) {
    // The number goes before the extension: with "notes.md" taken, "notes 2.md" is tried next;
    // ".env" has no split and gives ".env 2".
    std::string candidate = std::string(base) + " " + std::to_string(n) + std::string(ext);
    if (!is_taken(candidate)) return candidate;
  }
}

std::string_view mime_type(std::string_view file_name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kTypes{{
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"svg", "image/svg+xml"},
      {"pdf", "application/pdf"},
      {"mp4", "video/mp4"},
      {"m4v", "video/mp4"},
      {"mov", "video/quicktime"},
      {"webm", "video/webm"},
      {"mp3", "audio/mpeg"},
      {"", "application/octet-stream"},
  }};
  const std::size_t dot = file_name.rfind('.');
  // A name without a dot, or with an extension not in the table, gets the last entry; the empty
  // key only serves as that fallback.
  if (dot == std::string_view::npos) return kTypes.back().second;
  std::string ext(file_name.substr(dot + 1));
  for (char& c : ext) c = ascii_lower(c);
  for (const auto& [e, type] : kTypes) {
    if (e == ext && !e.empty()) return type;
  }
  return kTypes.back().second;
}

std::string_view mime_subtype(std::string_view mime) {
  const std::size_t slash = mime.find('/');
  if (slash == std::string_view::npos) return {};
  std::string_view sub = mime.substr(slash + 1);
  // "image/svg+xml" gives "svg", so a pasted SVG is named "pasted image.svg".
  if (sub.ends_with("+xml")) sub.remove_suffix(4);
  return sub;
}

std::string pasted_picture_name(std::string_view name, std::string_view mime) {
  bool generic = name.empty();
  if (!generic) {
    // The first dot splits stem and extension here, and the extension must be all letters or
    // digits: "image.png.bak" is kept, "Image.PNG" is generic.
    const std::size_t dot = name.find('.');
    if (dot != std::string_view::npos && dot + 1 < name.size()) {
      const std::string stem = fold_case(name.substr(0, dot));
      const std::string_view ext = name.substr(dot + 1);
      const bool alnum = std::all_of(ext.begin(), ext.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0;
      });
      generic = alnum && (stem == "image" || stem == "clipboard" || stem == "untitled");
    }
  }
  if (!generic) return std::string(name);
  const std::string_view sub = mime_subtype(mime);
  // "Image.PNG" pasted as "image/jpeg" becomes "pasted image.jpeg"; a MIME type without a subtype
  // falls back to png.
  return "pasted image." + std::string(sub.empty() ? std::string_view("png") : sub);
}

std::string_view strip_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // A leading dot does not start an extension: ".env" stays ".env".
  if (dot == std::string_view::npos || dot == 0) return name;
  return name.substr(0, dot);
}

std::string restored_attachment_name(std::string_view uuid, std::string_view old_path) {
  std::string segment;
  const std::string_view last = last_segment(old_path);
  for (std::size_t pos = 0; pos < last.size();) {
    const char32_t cp = utf16::next_code_point(last, pos);
    if (!forbidden_in_file_name(cp)) utf16::append(segment, cp);
  }
  // A path ending in a separator gives an empty segment, which, like "." and "..", becomes
  // "attachment".
  if (segment.empty() || segment == "." || segment == "..") segment = "attachment";
  return std::string(uuid) + "-" + segment;
}

std::string_view last_segment(std::string_view path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace vandrel::library
