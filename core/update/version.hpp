#pragma once
// Version numbers: the lenient comparison every version text gets (the feed the
// interface reads, the update state, the command line), and the strict form a release
// the updater may install must have.
#include <string_view>

namespace vandrel::update {

// -1, 0 or 1 as `a` is older than, equal to or newer than `b`. A leading "v" is dropped,
// the rest split at dots, and each part read as the decimal number its leading digits
// spell (a part without leading digits counts as 0, a missing part as 0). Numbers of any
// length compare exactly: "99999999999999999999" is one more than "99999999999999999998".
int compare_versions(std::string_view a, std::string_view b);

// True when `a` is newer than `b` by compare_versions.
inline bool is_newer(std::string_view a, std::string_view b) { return compare_versions(a, b) > 0; }

// True for exactly three dot-separated decimal numbers of at most nine digits each
// ("0.17.0"): the only form a package the updater downloads and runs may carry, so a feed
// naming "v0.17", "1.0" or a twenty-digit number is refused rather than guessed at.
bool is_release_version(std::string_view text);

}  // namespace vandrel::update
