#pragma once
// The library a first start shows: one project with a checklist and a doc that explain
// the application by example.
#include <functional>
#include <string>

#include "core/json/value.hpp"

namespace vandrel::library {

// The address both of the sample's video resources point at.
inline constexpr const char* kSampleVideoAddress = "https://www.youtube.com/watch?v=2jS4sIBAc1Y";

// The sample library with fresh identifiers from `new_id`; its checklist is open.
json::Value sample_library(const std::function<std::string()>& new_id);
json::Value sample_library();  // identifiers from the cryptographic source

}  // namespace vandrel::library
