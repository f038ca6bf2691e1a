// Reading the updater's feed; every refusal says what was wrong with it.
#include "core/update/manifest.hpp"

#include "core/json/value.hpp"
#include "core/update/version.hpp"

namespace vandrel::update {

// Joins the two parts with "-" without checking them, so "linux" and "x86_64" give "linux-x86_64",
// and an empty part still leaves the dash.
std::string platform_key(std::string_view os, std::string_view arch) {
  return std::string(os) + "-" + std::string(arch);
}

// The checks run in a fixed order (parse, object, version string, release number) and the first
// one that fails supplies the returned message.
std::expected<std::optional<Release>, std::string> read_manifest(std::string_view text,
                                                                 std::string_view platform,
                                                                 std::string_view running) {
  json::Value feed;
  try {
    feed = json::parse(text);
  } catch (const json::ParseError& e) {
    return std::unexpected("The update feed is not JSON: " + e.reason);
  }
  if (!feed.is_object()) return std::unexpected("The update feed is not a JSON object");
  const json::Value* version = feed.find("version");
  if (version == nullptr || !version->is_string())
    return std::unexpected("The update feed names no version");
  if (!is_release_version(version->as_string()))
    return std::unexpected("The update feed's version \"" + version->as_string() +
                           "\" is not a release number");
  // The newer check comes before the platform lookup, so a feed that is not newer yields an empty
  // result even when it has no entry for this platform.
  if (!is_newer(version->as_string(), running)) return std::optional<Release>();
  const json::Value& entry = feed["platforms"][platform];
  const json::Value* url = entry.find("url");
  const json::Value* signature = entry.find("signature");
  // Both fields must be non-empty strings. A missing entry, url or signature all end in the same
  // refusal, which names the platform.
  if (url == nullptr || !url->is_string() || url->as_string().empty() || signature == nullptr ||
      !signature->is_string() || signature->as_string().empty())
    return std::unexpected("The update feed has no signed package for " + std::string(platform));
  Release release;
  release.version = version->as_string();
  release.notes = feed["notes"].as_string();
  release.pub_date = feed["pub_date"].as_string();
  release.url = url->as_string();
  release.signature = signature->as_string();
  return release;
}

}  // namespace vandrel::update
