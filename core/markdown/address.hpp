#pragma once
// Address and picture-reference rules shared by both outputs of the renderer.
#include <optional>
#include <string>
#include <string_view>

namespace vandrel::markdown {

// Where an address is used: a picture's source may be any `data:` address, while a
// link (or any other attribute) may not carry a data address that a browser would
// treat as a document of its own.
enum class AddressUse { kLink, kPicture };

// The address policy: internal "vdl:" links, relative addresses, local paths (with a
// drive letter) and the http, https, irc, ircs, mailto and xmpp schemes pass; data
// addresses pass unless they hold HTML, SVG or XHTML outside a picture; every other
// address becomes the empty text.
std::string apply_address_policy(std::string_view address, AddressUse use);

// A picture's alt text split into its text and its display width. The width is the
// one to five digits after a final "|" (spaces allowed around the digits); the text is
// everything before that "|" with trailing whitespace removed. Without such an ending
// the whole alt text is the text and there is no width. A width of 0 is kept here; the
// renderer treats it as "own size".
struct AltText {
  std::string text;
  std::optional<int> width;
};
AltText parse_alt(std::string_view alt);

}  // namespace vandrel::markdown
