#pragma once
// What opening a link does. The engine decides and the interface only carries the
// decision out: an internal link navigates, an address without a scheme that looks
// like a host name gets "https://", an empty address has nothing to open, web, mail
// and other scheme addresses go to the system browser, and a path on this computer
// opens in the in-app viewer when its extension names a picture, a video or a PDF,
// and in the system's default application otherwise. Links clicked in Markdown are
// percent-decoded first when they name a local path; web addresses stay as written.
#include <optional>
#include <string>
#include <string_view>

#include "core/library/links.hpp"

namespace vandrel::library {

// Trims the address and puts "https://" in front of a bare host name (with an
// optional path); anything with a scheme, an absolute path or anything else stays.
std::string normalize_address(std::string_view text);

// Which in-app viewer shows a file, by its extension (after cutting at the first
// "?" or "#", ignoring case).
enum class ViewerKind { kNone, kPicture, kVideo, kPdf };
ViewerKind viewer_kind(std::string_view path);
std::string_view viewer_kind_name(ViewerKind kind);  // "image", "video", "pdf", ""

// What opening a link should do. The interface only carries it out.
struct LinkAction {
  enum class Kind {
    kNothing,   // no address yet: warn "Nothing to open"
    kInternal,  // navigate to `item`
    kViewer,    // show `target` in the in-app viewer of `viewer`, titled `name`
    kPath,      // hand `target` to the system's default application
    kUrl,       // hand `target` to the system browser
    kIgnore,    // an internal link reached "open link": the caller already navigated
  };
  Kind kind = Kind::kNothing;
  ItemKey item;
  ViewerKind viewer = ViewerKind::kNone;
  std::string target;
  std::string name;
};

// Opening a link by its target and an optional label (a resource's label).
LinkAction open_link_action(std::string_view target, std::optional<std::string_view> label = {});

// Opening a link clicked in rendered Markdown (or the editor's "Go to").
LinkAction open_markdown_link_action(std::string_view target);

// Opening a resource given its kind, target and label.
LinkAction open_resource_action(std::string_view kind, std::string_view target,
                                std::string_view label);

}  // namespace vandrel::library
