/*
 * Turns a link target into a LinkAction that the interface carries out. normalize_address adds the
 * scheme a bare host name lacks, and open_link_action tests the result in a fixed order: internal
 * link, empty, non-local scheme, then local path with or without an in-app viewer. The Markdown
 * and resource entry points settle internal items themselves and pass everything else to
 * open_link_action, so every route meets the same rules.
 */
#include "core/library/link_opening.hpp"

#include <algorithm>
#include <array>

#include "core/base/utf16.hpp"
#include "core/library/names.hpp"

namespace vandrel::library {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string normalize_address(std::string_view text) {
  const std::string_view t = utf16::trim(text);
  if (t.empty()) return {};
  // A scheme: a letter, then letters, digits, "+", "." or "-", then ":". This also
  // covers drive letters ("C:\", "c:/").
  if (is_alpha(t[0])) {
    std::size_t i = 1;
    while (i < t.size() &&
           (is_alpha(t[i]) || is_digit(t[i]) || t[i] == '+' || t[i] == '.' || t[i] == '-')) {
      ++i;
    }
    // Only a ':' right after the scheme run counts: "mailto:x" and "C:\dir" stay as written, while
    // "a b:c" stops at the space and falls through.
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
    // A character that cannot start a run, including an empty run after a dot, leaves the address
    // alone: "example." and ".com" stay as written.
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

ViewerKind viewer_kind(std::string_view path) {
  // Cutting first keeps a query or fragment from supplying the extension: "clip.mp4?t=3" reads as
  // "mp4".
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
  auto in = [&](const auto& list) {
    return std::find(list.begin(), list.end(), ext) != list.end();
  };
  if (in(kVideo)) return ViewerKind::kVideo;
  if (in(kPicture)) return ViewerKind::kPicture;
  if (ext == "pdf") return ViewerKind::kPdf;
  return ViewerKind::kNone;
}

std::string_view viewer_kind_name(ViewerKind kind) {
  switch (kind) {
    case ViewerKind::kPicture:
      return "image";
    case ViewerKind::kVideo:
      return "video";
    case ViewerKind::kPdf:
      return "pdf";
    case ViewerKind::kNone:
      break;
  }
  return "";
}

LinkAction open_link_action(std::string_view target, std::optional<std::string_view> label) {
  LinkAction action;
  action.target = normalize_address(target);
  // Internal links report kIgnore on this route, unlike open_markdown_link_action, which returns
  // kInternal.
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
  // The title prefers a non-empty label, else the last path segment: "/docs/a.pdf" without a label
  // is titled "a.pdf".
  action.name =
      label && !label->empty() ? std::string(*label) : std::string(last_segment(action.target));
  return action;
}

LinkAction open_markdown_link_action(std::string_view target) {
  // The internal test runs on the target as clicked, before any decoding or normalizing.
  if (auto item = parse_internal_link(target)) {
    LinkAction action;
    action.kind = LinkAction::Kind::kInternal;
    action.target = std::string(target);
    action.item = std::move(*item);
    return action;
  }
  // Local paths are percent-decoded, so "my%20file.pdf" opens "my file.pdf"; other addresses keep
  // their escapes.
  if (is_local_path(target)) return open_link_action(decode_target(target));
  return open_link_action(target);
}

LinkAction open_resource_action(std::string_view kind, std::string_view target,
                                std::string_view label) {
  // These two kinds carry the item id as their target, so it becomes the key directly, without
  // "vdl:" parsing.
  if (kind == "doc" || kind == "checklist") {
    LinkAction action;
    action.kind = LinkAction::Kind::kInternal;
    action.target = std::string(target);
    action.item = ItemKey{std::string(kind), std::string(target)};
    return action;
  }
  return open_link_action(target, label);
}

}  // namespace vandrel::library
