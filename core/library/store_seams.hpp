#pragma once
// What storage and changes need from the record code, in one place: normalising a
// loaded library, purging expired Recently deleted entries, and fresh identifiers.
#include <string>
#include <string_view>

#include "core/json/value.hpp"

namespace vandrel::library::seams {

json::Value normalize_loaded(const json::Value& raw, std::string_view now);
json::Value normalize_loaded_project(const json::Value& raw, std::string_view now);
// Deferred projects are left as they are: they purge their own entries when made
// (purge_project_entries).
json::Value purge_expired_entries(const json::Value& library, std::string_view now);
json::Value purge_project_entries(const json::Value& project, std::string_view now);
std::string fresh_id();
// The current time as "1970-01-01T00:00:00.000Z".
std::string now_text();

}  // namespace vandrel::library::seams
