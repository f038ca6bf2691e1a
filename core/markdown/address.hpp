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

}  // namespace vandrel::markdown
