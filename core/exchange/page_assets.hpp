#pragma once
// Files that exported pages carry, compiled into the engine at build time: the style
// sheets of assets/css (the same files the interface uses), the Barlow fonts (WOFF2,
// Latin subset, from the interface's font packages) and the page scripts built from
// ui/pagescripts. One source of truth with the application: nothing is copied by hand.
#include <string_view>

namespace vandrel::exchange {

// The bytes of an embedded file by its name ("checklist.css", "barlow-400.woff2",
// "page.js", …); empty when the build had no such file.
std::string_view page_asset(std::string_view name);

}  // namespace vandrel::exchange
