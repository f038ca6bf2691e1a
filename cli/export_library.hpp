#pragma once
// What the export commands share: reading LIBRARY_FILE (any shape `normalize` reads, a
// single project counting as a library of one) and finding the project that holds the
// item to export, with a message on the error output when that fails.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "cli/command.hpp"
#include "core/json/value.hpp"

namespace vandrel::cli {

// The user's data folder, where the application keeps its pictures.
std::filesystem::path default_data_folder();

// The project whose id is `id` (list "projects"), or the project holding the checklist or
// doc `id` (list "checklists" or "docs"), ready for export. None when the file cannot be
// read or holds no such item; the message, prefixed with `command` ("vandrel-cli
// export-project: "), is written to io.err.
std::optional<json::Value> project_for_export(const std::string& path, Io io,
                                              std::string_view command, std::string_view list,
                                              const std::string& id);

}  // namespace vandrel::cli
