#pragma once
// What the export dialog shows before an export runs: the items a checklist or doc
// brings along (names, whether that is too much, the hub it mostly comes through), the
// files each choice would carry, their sizes with the videos among them, and the
// warning those sizes call for. Counting reads records only; measuring asks the file
// system, so callers run it off the interface thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/exchange/export_copy.hpp"
#include "core/json/value.hpp"

namespace vandrel::exchange {

struct LinkedItems {
  std::vector<std::string> names;  // every item of the graph, in the order found
  bool too_much = false;
  std::optional<std::string> hub;  // the hub's name, when it has more than 2 links
  std::size_t hub_links = 0;
};
// The items a checklist or doc ("checklist"/"doc") links to; none when it links to none.
std::optional<LinkedItems> linked_items(const json::Value& project, const std::string& kind,
                                        const std::string& id);

// The files an export carries: of the project (kind "project"), of the item alone, or
// of the item with its linked items.
std::vector<FileInUse> export_files(const json::Value& project, const std::string& kind,
                                    const std::string& id, bool linked);

struct FileSizes {
  std::uint64_t bytes = 0;        // every listed file, once per place that uses it
  std::size_t videos = 0;         // video files, each path once
  std::uint64_t video_bytes = 0;  // their sizes
};
FileSizes measure(const std::vector<FileInUse>& files);

inline constexpr std::uint64_t kLargeVideos = 26214400;

// The warning under the attached-files switch while it is on, or none.
std::optional<std::string> attachments_warning(const FileSizes& sizes, bool project, bool folder);

}  // namespace vandrel::exchange
