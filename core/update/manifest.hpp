#pragma once
// The updater's feed ("/latest.json" on the maker's site): the newest release, and for
// each system and processor the package's address and its minisign signature.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vandrel::update {

struct Release {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::string url;        // where the package is downloaded
  std::string signature;  // the package's signature file, as text or its base64
};

// The platforms key of this build's system, e.g. "linux-x86_64".
std::string platform_key(std::string_view os, std::string_view arch);

// The release the feed offers to a copy of version `running` on `platform`: none when its
// version is not newer. Fails with what is wrong when the text is not a JSON object, its
// version is missing or not a plain release number ("0.17.0"), or the entry for the
// platform lacks a url or a signature. Where the url may lead is the caller's check.
std::expected<std::optional<Release>, std::string> read_manifest(std::string_view text,
                                                                 std::string_view platform,
                                                                 std::string_view running);

}  // namespace vandrel::update
