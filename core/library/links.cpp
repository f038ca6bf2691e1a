/*
 * Implements the link grammar with a forward-only scanner and builds the listings and rewrites on
 * it. LinkScanner::next looks for each '[' and hands it to match_at, which finds the text, target
 * and closing parenthesis through six Finder caches, each answering one kind of search. The
 * listing functions collect spans from for_each_link, and the rewrites pass rewrite_spans an edit
 * that compares percent-decoded targets.
 */
#include "core/library/links.hpp"

#include <algorithm>
#include <array>

#include "core/base/utf16.hpp"

namespace vandrel::library {

namespace {

bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::size_t detail::LinkScanner::Finder::find(std::string_view md, std::size_t start) {
  // A remembered answer still holds for any start between the last search's start and its result,
  // since no match lies between them; this keeps repeated queries from rescanning.
  if (known && start >= from && start <= at) return at;
  std::size_t q = start;
  if (single != '\0') {
    q = md.find(single, start);
  } else {
    // The end of a bare target: whitespace or ")".
    while (q < md.size() && md[q] != ')' && !is_ascii_space(md[q])) ++q;
  }
  known = true;
  from = start;
  // A failed search gives npos, clamped to the text's size, which callers read as nothing found.
  at = std::min(q, md.size());
  return at;
}

std::optional<LinkSpan> detail::LinkScanner::next() {
  while (pos_ < md_.size()) {
    const std::size_t open = open_.find(md_, pos_);
    if (open >= md_.size()) break;
    if (auto span = match_at(open)) {
      pos_ = span->end;
      return span;
    }
    // A '[' that starts no construct is skipped by one byte only: in "[a] [b](c)" the first
    // attempt fails at the space and the scan resumes to find "[b](c)".
    pos_ = open + 1;
  }
  pos_ = md_.size();
  return std::nullopt;
}

// Tries the construct whose "[" is at `open`.
std::optional<LinkSpan> detail::LinkScanner::match_at(std::size_t open) {
  const std::string_view md = md_;
  const std::size_t close = close_.find(md, open + 1);
  // The text runs to the first ']' and may hold another '[': in "[a [b](c)" the construct starts
  // at 0 with text "a [b". A ']' not directly followed by '(' ends the attempt.
  if (close >= md.size() || close + 1 >= md.size() || md[close + 1] != '(') return std::nullopt;
  std::size_t k = close + 2;
  while (k < md.size() && is_ascii_space(md[k])) ++k;
  if (k >= md.size()) return std::nullopt;

  LinkSpan span;
  span.picture = open > 0 && md[open - 1] == '!';
  span.begin = span.picture ? open - 1 : open;
  span.text_begin = open + 1;
  span.text = md.substr(open + 1, close - open - 1);
  span.target_begin = k;

  if (md[k] == '<') {
    const std::size_t gt = angle_end_.find(md, k + 1);
    // An angle target needs its '>' and a later ')'; without either, the same position is read
    // again as a bare run starting with '<'.
    if (gt < md.size()) {
      const std::size_t paren = paren_after_angle_.find(md, gt + 1);
      if (paren < md.size()) {
        span.angled = true;
        span.target = md.substr(k + 1, gt - k - 1);
        span.target_end = gt + 1;
        span.end = paren + 1;
        return span;
      }
    }
  }
  const std::size_t run = run_end_.find(md, k);
  // The run is empty only when ')' directly follows, so "[x]()" is not a construct.
  if (run == k) return std::nullopt;
  const std::size_t paren = paren_after_run_.find(md, run);
  // Anything up to the first ')' after the run stays outside the target: in [a](b "t") the target
  // is "b".
  if (paren >= md.size()) return std::nullopt;
  span.target = md.substr(k, run - k);
  span.target_end = run;
  span.end = paren + 1;
  return span;
}

std::vector<LinkSpan> scan_links(std::string_view md) {
  std::vector<LinkSpan> out;
  for_each_link(md, [&](const LinkSpan& span) { out.push_back(span); });
  return out;
}

std::optional<std::string> percent_decode(std::string_view text) {
  if (text.find('%') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // An escape needs two more characters; a trailing "%" or "%4" makes the whole decode fail.
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hex_value(text[i + 1]);
    const int lo = hex_value(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // Two hex digits give one byte, so "%C3%A9" gives the two UTF-8 bytes of "é"; the bytes are
    // checked only as a whole afterwards.
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  if (!utf16::valid(out)) return std::nullopt;
  return out;
}

std::string decode_target(std::string_view target) {
  auto decoded = percent_decode(target);
  return decoded ? std::move(*decoded) : std::string(target);
}

std::string write_target(std::string_view target) {
  const bool bracket = std::any_of(target.begin(), target.end(), [](char c) {
    return is_ascii_space(c) || c == '(' || c == ')' || c == '<' || c == '>';
  });
  // "a.pdf" stays bare, "my file.pdf" becomes "<my file.pdf>", and "a<b" becomes "<a\<b>".
  if (!bracket) return std::string(target);
  std::string out = "<";
  for (char c : target) {
    if (c == '<' || c == '>') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('>');
  return out;
}

std::string link_text(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    if (c != '[' && c != ']') out.push_back(c);
  }
  return out;
}

std::string internal_link_target(std::string_view kind, std::string_view id) {
  return "vdl:" + std::string(kind) + "/" + std::string(id);
}

std::optional<ItemKey> parse_internal_link(std::string_view text) {
  if (!text.starts_with("vdl:")) return std::nullopt;
  const std::string rest = decode_target(text.substr(4));
  const std::size_t slash = rest.find('/');
  // The id is everything after the first '/', so it may hold further slashes but must not be
  // empty: "vdl:doc/" names nothing.
  if (slash == std::string::npos || slash + 1 == rest.size()) return std::nullopt;
  std::string kind = rest.substr(0, slash);
  if (kind != "doc" && kind != "checklist") return std::nullopt;
  return ItemKey{std::move(kind), rest.substr(slash + 1)};
}

std::string internal_link_markdown(std::string_view name, std::string_view kind,
                                   std::string_view id) {
  return "[" + link_text(name) + "](" + internal_link_target(kind, id) + ")";
}

std::string file_link_markdown(std::string_view label, std::string_view target) {
  return "[" + link_text(label) + "](" + write_target(target) + ")";
}

std::vector<std::string> link_targets(std::string_view markdown) {
  std::vector<std::string> out;
  for (const auto& span : scan_links(markdown)) {
    if (!span.picture) out.emplace_back(span.target);
  }
  return out;
}

std::vector<TextLink> links(std::string_view markdown) {
  std::vector<TextLink> out;
  for (const auto& span : scan_links(markdown)) {
    if (!span.picture) out.push_back({std::string(span.text), std::string(span.target)});
  }
  return out;
}

bool is_local_path(std::string_view target) {
  if (target.empty()) return false;
  static constexpr std::array<std::string_view, 6> kNotLocal{
      "http:", "https:", "data:", "asset:", "blob:", "mailto:"};
  // The text's case is ignored, so "HTTPS:" is not local; "vdl:" and drive letters such as "C:"
  // count as local.
  return std::none_of(kNotLocal.begin(), kNotLocal.end(),
                      [&](std::string_view p) { return starts_with_ignoring_case(target, p); });
}

bool is_drawing_reference(std::string_view target) {
  return target.starts_with("images/diagram-") && target.ends_with(".svg") &&
         !target.ends_with("-dark.svg");
}

std::optional<std::string> drawing_id_of(std::string_view target) {
  if (!is_drawing_reference(target)) return std::nullopt;
  // Seven bytes drop "images/" and four drop ".svg": "images/diagram-x.svg" gives "diagram-x".
  target.remove_prefix(7);
  target.remove_suffix(4);
  return std::string(target);
}

std::string unlink_target(std::string_view md, std::string_view target) {
  return rewrite_spans(md, [&](const LinkSpan& span) -> std::optional<std::string> {
    // Only the span's target is decoded; `target` is compared as given. The whole construct is
    // replaced by its text.
    if (span.picture || decode_target(span.target) != target) return std::nullopt;
    return std::string(span.text);
  });
}

std::string retarget(std::string_view md, std::string_view old_target,
                     std::string_view new_target) {
  if (old_target == new_target) return std::string(md);
  const std::string written = write_target(new_target);
  return rewrite_spans(md, [&](const LinkSpan& span) -> std::optional<std::string> {
    if (decode_target(span.target) != old_target) return std::nullopt;
    // The span is rebuilt from its own parts: text, "](" and whitespace, the new target, then
    // whatever followed the old target up to ")". The target offsets include angle brackets, so a
    // bracketed target is replaced whole.
    std::string out(md.substr(span.begin, span.target_begin - span.begin));
    out += written;
    out.append(md.substr(span.target_end, span.end - span.target_end));
    return out;
  });
}

}  // namespace vandrel::library
