#include "core/library/links.hpp"

#include <algorithm>
#include <array>

#include "core/base/utf16.hpp"
#include "core/library/names.hpp"

namespace vandrel::library {

namespace {

bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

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

// Tries the construct whose "[" is at `open`.
std::optional<LinkSpan> match_at(std::string_view md, std::size_t open) {
  const std::size_t close = md.find(']', open + 1);
  if (close == std::string_view::npos || close + 1 >= md.size() || md[close + 1] != '(') {
    return std::nullopt;
  }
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
    const std::size_t gt = md.find('>', k + 1);
    if (gt != std::string_view::npos) {
      const std::size_t paren = md.find(')', gt + 1);
      if (paren != std::string_view::npos) {
        span.angled = true;
        span.target = md.substr(k + 1, gt - k - 1);
        span.target_end = gt + 1;
        span.end = paren + 1;
        return span;
      }
    }
  }
  std::size_t run = k;
  while (run < md.size() && !is_ascii_space(md[run]) && md[run] != ')') ++run;
  if (run == k) return std::nullopt;
  const std::size_t paren = md.find(')', run);
  if (paren == std::string_view::npos) return std::nullopt;
  span.target = md.substr(k, run - k);
  span.target_end = run;
  span.end = paren + 1;
  return span;
}

}  // namespace

std::vector<LinkSpan> scan_links(std::string_view md) {
  std::vector<LinkSpan> out;
  std::size_t i = md.find('[');
  while (i != std::string_view::npos) {
    if (auto span = match_at(md, i)) {
      out.push_back(*span);
      i = md.find('[', span->end);
    } else {
      i = md.find('[', i + 1);
    }
  }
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
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hex_value(text[i + 1]);
    const int lo = hex_value(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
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

std::string normalize_address(std::string_view text) {
  const std::string_view t = utf16::trim(text);
  if (t.empty()) return {};
  // A scheme: a letter, then letters, digits, "+", "." or "-", then ":". This also
  // covers drive letters ("C:\", "c:/").
  if (is_alpha(t[0])) {
    std::size_t i = 1;
    while (i < t.size() && (is_alpha(t[i]) || is_digit(t[i]) || t[i] == '+' || t[i] == '.' ||
                            t[i] == '-')) {
      ++i;
    }
    if (i < t.size() && t[i] == ':') return std::string(t);
  }
  if (t[0] == '/' || t[0] == '~') return std::string(t);
  // A host name: two or more dot-separated runs of letters, digits, "_" or "-",
  // then optionally "/", "?" or "#" and anything.
  auto host_char = [](char c) { return is_alpha(c) || is_digit(c) || c == '_' || c == '-'; };
  std::size_t i = 0;
  int runs = 0;
  for (;;) {
    const std::size_t start = i;
    while (i < t.size() && host_char(t[i])) ++i;
    if (i == start) return std::string(t);
    ++runs;
    if (i < t.size() && t[i] == '.') {
      ++i;
      continue;
    }
    break;
  }
  if (runs < 2) return std::string(t);
  if (i < t.size() && t[i] != '/' && t[i] != '?' && t[i] != '#') return std::string(t);
  return "https://" + std::string(t);
}

bool is_local_path(std::string_view target) {
  if (target.empty()) return false;
  static constexpr std::array<std::string_view, 6> kNotLocal{"http:", "https:", "data:",
                                                            "asset:", "blob:", "mailto:"};
  return std::none_of(kNotLocal.begin(), kNotLocal.end(),
                      [&](std::string_view p) { return starts_with_ignoring_case(target, p); });
}

ViewerKind viewer_kind(std::string_view path) {
  const std::size_t cut = path.find_first_of("?#");
  if (cut != std::string_view::npos) path = path.substr(0, cut);
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return ViewerKind::kNone;
  std::string ext(path.substr(dot + 1));
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  static constexpr std::array<std::string_view, 8> kVideo{"mp4", "m4v", "mov", "webm",
                                                         "ogv", "ogg", "mkv", "avi"};
  static constexpr std::array<std::string_view, 11> kPicture{
      "png", "jpg", "jpeg", "gif", "webp", "svg", "bmp", "avif", "heic", "tif", "tiff"};
  auto in = [&](const auto& list) { return std::find(list.begin(), list.end(), ext) != list.end(); };
  if (in(kVideo)) return ViewerKind::kVideo;
  if (in(kPicture)) return ViewerKind::kPicture;
  if (ext == "pdf") return ViewerKind::kPdf;
  return ViewerKind::kNone;
}

std::string_view viewer_kind_name(ViewerKind kind) {
  switch (kind) {
    case ViewerKind::kPicture: return "image";
    case ViewerKind::kVideo: return "video";
    case ViewerKind::kPdf: return "pdf";
    case ViewerKind::kNone: break;
  }
  return "";
}

LinkAction open_link_action(std::string_view target, std::optional<std::string_view> label) {
  LinkAction action;
  action.target = normalize_address(target);
  if (auto item = parse_internal_link(action.target)) {
    action.kind = LinkAction::Kind::kIgnore;
    action.item = std::move(*item);
    return action;
  }
  if (action.target.empty() || action.target == "https://") {
    action.kind = LinkAction::Kind::kNothing;
    return action;
  }
  if (!is_local_path(action.target)) {
    action.kind = LinkAction::Kind::kUrl;
    return action;
  }
  action.viewer = viewer_kind(action.target);
  if (action.viewer == ViewerKind::kNone) {
    action.kind = LinkAction::Kind::kPath;
    return action;
  }
  action.kind = LinkAction::Kind::kViewer;
  action.name = label && !label->empty() ? std::string(*label)
                                         : std::string(last_segment(action.target));
  return action;
}

LinkAction open_markdown_link_action(std::string_view target) {
  if (auto item = parse_internal_link(target)) {
    LinkAction action;
    action.kind = LinkAction::Kind::kInternal;
    action.target = std::string(target);
    action.item = std::move(*item);
    return action;
  }
  if (is_local_path(target)) return open_link_action(decode_target(target));
  return open_link_action(target);
}

LinkAction open_resource_action(std::string_view kind, std::string_view target,
                                std::string_view label) {
  if (kind == "doc" || kind == "checklist") {
    LinkAction action;
    action.kind = LinkAction::Kind::kInternal;
    action.target = std::string(target);
    action.item = ItemKey{std::string(kind), std::string(target)};
    return action;
  }
  return open_link_action(target, label);
}

std::string could_not_open_message(std::string_view target, std::string_view error) {
  return "Could not open:\n" + std::string(target) + "\n\n" + std::string(error);
}

bool is_drawing_reference(std::string_view target) {
  return target.starts_with("images/diagram-") && target.ends_with(".svg") &&
         !target.ends_with("-dark.svg");
}

std::optional<std::string> drawing_id_of(std::string_view target) {
  if (!is_drawing_reference(target)) return std::nullopt;
  target.remove_prefix(7);
  target.remove_suffix(4);
  return std::string(target);
}

std::string step_place(std::string_view checklist_name, std::string_view step_title) {
  return std::string(checklist_name) + " \u203A " + std::string(step_title);
}

}  // namespace vandrel::library
