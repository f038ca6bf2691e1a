#pragma once
// Turning any stored or imported shape of the library, older ones included, into records
// that hold every invariant the rest of the program relies on. Pure functions: the input
// is never changed, and a record that is already in normal form comes back as the very
// same value (so a normal library normalises to pointer-equal projects). A deferred
// project (json::Value::deferred, as the store keeps projects not yet opened) is taken
// as it is: its maker normalises it.
#include <optional>
#include <string_view>

#include "core/json/value.hpp"
#include "core/library/records.hpp"

namespace vandrel::library {

// `migration_time` is the `startedAt` of runs made from ticks that older data kept on
// steps; without one the current time is used.
Library normalize_library(const json::Value& stored,
                          std::optional<std::string_view> migration_time = std::nullopt);
Project normalize_project(const json::Value& stored,
                          std::optional<std::string_view> migration_time = std::nullopt);
// Steps stay exactly as stored, a `done` flag on them included (normalize_project turns
// those flags into a run).
Checklist normalize_checklist(const json::Value& stored);
Doc normalize_doc(const json::Value& stored);

}  // namespace vandrel::library
