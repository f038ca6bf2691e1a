/*
 * Finds and edits picture references in Markdown through the link scanner. Reading functions walk
 * scan_links and keep the picture spans; editing functions go through rewrite_pictures, which
 * hands each picture span to a callback and keeps every other link and byte as written. The alt
 * text also stores a display width ("text|480"), which parse_alt splits off and format_alt
 * rebuilds, so renaming keeps the width and resizing keeps the text. Embedded data addresses are
 * decoded, named from their alt text, stored in the pictures folder and then retargeted, and
 * display_address turns a target into the address a window loads.
 */
#include "core/library/pictures.hpp"

#include <sodium.h>

#include <cmath>
#include <set>

#include "core/base/utf16.hpp"
#include "core/library/data_folder.hpp"
#include "core/library/links.hpp"
#include "core/library/names.hpp"

namespace vandrel::library {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Rewrites picture references: `edit` returns the new text of a picture's
// [begin, end) range, or none to keep it as it is.
template <typename Edit>
std::string rewrite_pictures(std::string_view md, Edit edit) {
  // Non-picture links return none, so they reach the output untouched and `edit` only ever sees
  // spans with `picture` set.
  return rewrite_spans(md, [&](const LinkSpan& span) -> std::optional<std::string> {
    if (!span.picture) return std::nullopt;
    return edit(span);
  });
}

// The picture's text with its alt text replaced, everything else as written.
std::string with_alt(std::string_view md, const LinkSpan& span, std::string_view alt) {
  // Keeps the bytes before the alt text and those from its end to the span's end, so
  // "![cat|200](a.png)" given alt "dog|200" becomes "![dog|200](a.png)" with the target and
  // anything after it byte for byte.
  std::string out(md.substr(span.begin, span.text_begin - span.begin));
  out += alt;
  out.append(
      md.substr(span.text_begin + span.text.size(), span.end - span.text_begin - span.text.size()));
  return out;
}

}  // namespace

// Scans backwards for trailing blanks, then digits, then blanks, then a "|". For "cat | 480 " that
// gives end 9, digits 6 (count 3) and bar 5 with alt[4] == '|', so the text is "cat" and the width
// is 480.
Alt parse_alt(std::string_view alt) {
  std::size_t end = alt.size();
  while (end > 0 && is_blank(alt[end - 1])) --end;
  std::size_t digits = end;
  while (digits > 0 && is_digit(alt[digits - 1])) --digits;
  const std::size_t count = end - digits;
  std::size_t bar = digits;
  while (bar > 0 && is_blank(alt[bar - 1])) --bar;
  // With no digits, more than five digits, or no "|" before them, the alt is returned whole,
  // trailing blanks included, so "x|123456" stays plain text.
  if (count == 0 || count > 5 || bar == 0 || alt[bar - 1] != '|') {
    return Alt{std::string(alt), std::nullopt};
  }
  // At most five digits reach stod, so the width is a whole number from 0 to 99999.
  return Alt{std::string(utf16::trim_end(alt.substr(0, bar - 1))),
             std::stod(std::string(alt.substr(digits, count)))};
}

std::string format_alt(std::string_view text, std::optional<double> width) {
  std::string out(text);
  // Rounds half up, so 479.5 gives "|480" and 479.4 gives "|479".
  if (width && *width != 0) {
    out += "|";
    out += std::to_string(static_cast<long long>(std::floor(*width + 0.5)));
  }
  return out;
}

std::string picture_markdown(std::string_view alt, std::string_view target) {
  return "![" + link_text(alt) + "](" + write_target(target) + ")";
}

std::vector<std::string> picture_targets(std::string_view markdown) {
  std::vector<std::string> out;
  for (const auto& span : scan_links(markdown)) {
    if (span.picture) out.emplace_back(span.target);
  }
  return out;
}

std::vector<std::string> alt_texts(std::string_view markdown) {
  std::vector<std::string> out;
  for (const auto& span : scan_links(markdown)) {
    if (span.picture) out.emplace_back(span.text);
  }
  return out;
}

std::vector<std::string> embedded_pictures(std::string_view markdown) {
  std::vector<std::string> out;
  for (const auto& span : scan_links(markdown)) {
    // The prefix test is case-sensitive, so only targets written exactly "data:image/…" count as
    // embedded.
    if (span.picture && span.target.starts_with("data:image/")) out.emplace_back(span.target);
  }
  return out;
}

std::string replace_picture_targets(std::string_view md,
                                    const std::map<std::string, std::string>& targets) {
  // With nothing to replace, the text is copied without scanning.
  if (targets.empty()) return std::string(md);
  return rewrite_pictures(md, [&](const LinkSpan& span) -> std::optional<std::string> {
    // Keys are matched against the target as written, not decoded, so a differently escaped
    // spelling of the same address is not replaced.
    const auto it = targets.find(std::string(span.target));
    if (it == targets.end()) return std::nullopt;
    // Everything around the target, such as "![alt](" before it and any title and ")" after it, is
    // copied as is; only the target is rewritten through write_target.
    std::string out(md.substr(span.begin, span.target_begin - span.begin));
    out += write_target(it->second);
    out.append(md.substr(span.target_end, span.end - span.target_end));
    return out;
  });
}

std::string rename_picture(std::string_view md, std::string_view target,
                           std::string_view new_text) {
  // Both the wanted target and each span's target pass through decode_target before comparing. The
  // new text goes through link_text once, outside the per-span callback.
  const std::string wanted = decode_target(target);
  const std::string text = link_text(new_text);
  return rewrite_pictures(md, [&](const LinkSpan& span) -> std::optional<std::string> {
    if (decode_target(span.target) != wanted) return std::nullopt;
    // Only the text changes; the old width is read back from the span's current alt.
    return with_alt(md, span, format_alt(text, parse_alt(span.text).width));
  });
}

std::string resize_picture(std::string_view md, std::string_view target,
                           std::optional<double> width) {
  const std::string wanted = decode_target(target);
  return rewrite_pictures(md, [&](const LinkSpan& span) -> std::optional<std::string> {
    if (decode_target(span.target) != wanted) return std::nullopt;
    // The counterpart of rename: the old alt's text is kept and the width replaced, and none or
    // zero drops the "|width" suffix.
    return with_alt(md, span, format_alt(parse_alt(span.text).text, width));
  });
}

std::string remove_picture(std::string_view md, std::string_view target) {
  const std::string wanted = decode_target(target);
  // Set by the callback so that text with no match is returned byte for byte, without the tidying
  // below.
  bool removed = false;
  const std::string cut =
      rewrite_pictures(md, [&](const LinkSpan& span) -> std::optional<std::string> {
        if (decode_target(span.target) != wanted) return std::nullopt;
        removed = true;
        return std::string();
      });
  if (!removed) return std::string(md);
  // Drop blanks at line ends, then squeeze runs of three or more line breaks.
  std::string tidy;
  tidy.reserve(cut.size());
  std::size_t line_start = 0;
  // The `<=` lets an empty last line, after a trailing line break or in an empty text, still run
  // once; the loop always ends through `last`.
  while (line_start <= cut.size()) {
    std::size_t nl = cut.find('\n', line_start);
    const bool last = nl == std::string::npos;
    if (last) nl = cut.size();
    std::size_t end = nl;
    while (end > line_start && is_blank(cut[end - 1])) --end;
    tidy.append(cut, line_start, end - line_start);
    if (last) break;
    tidy.push_back('\n');
    line_start = nl + 1;
  }
  std::string out;
  out.reserve(tidy.size());
  // Counts consecutive line breaks and drops the third and later, so "a\n\n\n\nb" becomes
  // "a\n\nb", at most one blank line.
  std::size_t run = 0;
  for (char c : tidy) {
    if (c == '\n') {
      if (++run > 2) continue;
    } else {
      run = 0;
    }
    out.push_back(c);
  }
  return std::string(utf16::trim(out));
}

std::string embedded_picture_name(std::string_view data_url, std::string_view alt,
                                  std::size_t position) {
  // Takes the MIME type between "data:" and the first ";" or ","; when neither is present, both
  // finds return npos and the whole rest is kept.
  std::string_view header = data_url.starts_with("data:") ? data_url.substr(5) : data_url;
  header = header.substr(0, std::min(header.find(';'), header.find(',')));
  std::string ext(mime_subtype(header));
  // An empty subtype falls back to "png".
  if (ext.empty()) ext = "png";

  // Letters, digits, "_", "-" and spaces survive; anything outside ASCII is kept
  // as a letter unless it is whitespace or punctuation of the general block.
  const Alt parsed = parse_alt(alt);  // the view below points into it
  const std::string_view text = utf16::trim(parsed.text);
  std::string base;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t cp = utf16::next_code_point(text, pos);
    // Below 0x80 only the listed ASCII characters are kept. Above it, code points under U+00C0,
    // U+00D7, U+00F7, U+FFFD, spaces and the U+2000–U+206F block are dropped. Because parse_alt
    // removes any "|width" first, alt "cat|300" gives the base "cat".
    const bool keep = cp < 0x80
                          ? ((cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z') ||
                             (cp >= U'0' && cp <= U'9') || cp == U'_' || cp == U' ' || cp == U'-')
                          : (cp >= 0xC0 && cp != 0xD7 && cp != 0xF7 && cp != 0xFFFD &&
                             !utf16::is_space(cp) && !(cp >= 0x2000 && cp <= 0x206F));
    if (keep) utf16::append(base, cp);
  }
  // `position` counts from zero, so the first picture with no usable alt text becomes "image-1".
  if (base.empty()) base = "image-" + std::to_string(position + 1);
  return base + "." + ext;
}

std::optional<std::string> data_url_bytes(std::string_view url) {
  if (!url.starts_with("data:")) return std::nullopt;
  // The header is everything between "data:" and the first comma, so the payload itself may
  // contain commas.
  const std::size_t comma = url.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::string_view header = url.substr(5, comma - 5);
  const std::string_view payload = url.substr(comma + 1);
  // The ";base64" test is case-sensitive and must end the header.
  if (!header.ends_with(";base64")) {
    // Without ";base64" the payload is percent-encoded bytes.
    std::string out;
    for (std::size_t i = 0; i < payload.size(); ++i) {
      // A "%" followed by two hex digits becomes one byte, and any other "%" (too near the end or
      // not followed by hex) fails the whole address. All other bytes, "+" included, are copied as
      // they are.
      if (payload[i] == '%' && i + 2 < payload.size() &&
          std::isxdigit(static_cast<unsigned char>(payload[i + 1])) &&
          std::isxdigit(static_cast<unsigned char>(payload[i + 2]))) {
        out.push_back(
            static_cast<char>(std::stoi(std::string(payload.substr(i + 1, 2)), nullptr, 16)));
        i += 2;
      } else if (payload[i] == '%') {
        return std::nullopt;
      } else {
        out.push_back(payload[i]);
      }
    }
    return out;
  }
  std::string compact;
  compact.reserve(payload.size());
  for (char c : payload) {
    // Whitespace and "=" are dropped wherever they appear, so padding is tolerated in any position
    // and decoding uses the no-padding variant.
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '=') compact.push_back(c);
  }
  // A single leftover character holds only six bits and cannot complete a byte, so a length with
  // remainder 1 after dividing by 4 is malformed.
  if (compact.size() % 4 == 1) return std::nullopt;
  // Leaves room for three bytes per full group plus up to two from a partial one; for example, 6
  // characters get 6 bytes of room for the 4 they decode to.
  std::string out(compact.size() / 4 * 3 + 3, '\0');
  std::size_t len = 0;
  const char* end = nullptr;
  // With no ignore set, decoding stops at the first non-base64 character, and an `end` short of
  // the end rejects the address.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), compact.data(),
                        compact.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0 ||
      end != compact.data() + compact.size()) {
    return std::nullopt;
  }
  out.resize(len);
  return out;
}

bool is_stored_picture(std::string_view target) {
  // Also rejects names that merely contain "..", such as "images/a..b.png".
  if (!target.starts_with("images/") || target.find("..") != std::string_view::npos) return false;
  // An escaped ".." would climb out of the folder once decoded.
  return decode_target(target).find("..") == std::string::npos;
}

DisplayAddress display_address(std::string_view target, const DisplayContext& context) {
  DisplayAddress result;
  // Without a local_file_address function, the path itself is the address.
  auto local = [&](std::string_view path) {
    return context.local_file_address ? context.local_file_address(path) : std::string(path);
  };
  if (is_stored_picture(target)) {
    // While the folder is unknown, the raw target goes back with the flag set, so the caller
    // locates the folder and draws again.
    if (!context.pictures_folder) {
      result.address = std::string(target);
      result.locate_pictures_folder = true;
      return result;
    }
    auto address_of = [&](std::string_view stored) {
      // Drops the "images/" prefix (7 characters), decodes the rest and joins it to the folder
      // with "/".
      std::string path = *context.pictures_folder;
      path += "/";
      path += decode_target(stored.substr(7));
      std::string address = local(path);
      // Diagram SVGs carry "?v=" and the image version, so their address changes whenever the
      // version is raised, while other pictures keep a fixed address.
      if (stored.starts_with("images/diagram-") && stored.ends_with(".svg")) {
        address += "?v=" + std::to_string(context.image_version);
      }
      return address;
    };
    if (is_drawing_reference(target)) {
      // The dark rendering's name drops the last four characters and adds "-dark.svg", so
      // "images/diagram-7.svg" becomes "images/diagram-7-dark.svg"; it is loaded first, with the
      // light one as the fallback.
      std::string dark(target.substr(0, target.size() - 4));
      dark += "-dark.svg";
      result.address = address_of(dark);
      result.fallback = address_of(target);
    } else {
      result.address = address_of(target);
    }
    return result;
  }
  if (is_local_path(target)) {
    result.address = local(decode_target(target));
    return result;
  }
  // Anything neither stored nor local, such as a web or data address, is returned as written.
  result.address = std::string(target);
  return result;
}

BroughtIn bring_in_embedded_pictures(std::string_view markdown,
                                     const std::filesystem::path& data_folder) {
  BroughtIn result;
  // `distinct` keeps first-appearance order, which sets each picture's position for naming, and
  // `first_alt` doubles as the set of addresses already seen.
  std::vector<std::string> distinct;
  std::map<std::string, std::string> first_alt;
  for (const auto& span : scan_links(markdown)) {
    if (!span.picture || !span.target.starts_with("data:image/")) continue;
    std::string url(span.target);
    // emplace fails for a repeated address, so the alt text of its first occurrence is the one
    // used for naming.
    if (first_alt.emplace(url, std::string(span.text)).second) distinct.push_back(std::move(url));
  }
  std::map<std::string, std::string> stored;
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    const std::string& url = distinct[i];
    // Each address is handled on its own. A decoding, naming or storing error is recorded and
    // leaves the address out of `stored`, so its references keep the data address.
    try {
      auto bytes = data_url_bytes(url);
      if (!bytes) throw std::runtime_error("the data address is not well formed");
      stored[url] =
          store_picture(data_folder, *bytes, embedded_picture_name(url, first_alt[url], i));
    } catch (const std::exception& e) {
      result.failures.push_back("Could not restore an image from the bundle: " +
                                std::string(e.what()));
    }
  }
  // The keys are the targets exactly as scanned, so every occurrence of a stored address is
  // retargeted, repeats included.
  result.text = replace_picture_targets(markdown, stored);
  return result;
}

}  // namespace vandrel::library
