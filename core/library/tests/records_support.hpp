#pragma once
// Helpers shared by the record tests: comparing a value against an expected shape in which
// the text "<new id>" stands for any freshly made identifier.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "core/json/value.hpp"

namespace vandrel::library::testing {

inline bool is_uuid_v4(std::string_view text) {
  static const std::regex pattern(
      "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  return std::regex_match(text.begin(), text.end(), pattern);
}

// Empty when `actual` has the shape of `expected` (same keys in the same order, same
// scalars); otherwise where and how they differ.
inline std::string difference(const json::Value& actual, const json::Value& expected,
                              const std::string& where = "$") {
  if (expected.is_string() && expected.as_string() == "<new id>") {
    if (actual.is_string() && is_uuid_v4(actual.as_string())) return "";
    return where + ": expected a new id, got " + json::write(actual);
  }
  if (expected.is_object() && actual.is_object()) {
    auto a = actual.members(), e = expected.members();
    for (std::size_t i = 0; i < std::max(a.size(), e.size()); ++i) {
      if (i >= a.size()) return where + ": missing key " + e[i].key;
      if (i >= e.size()) return where + ": unexpected key " + a[i].key;
      if (a[i].key != e[i].key)
        return where + ": key " + a[i].key + " where " + e[i].key + " was expected";
      if (auto d = difference(a[i].value, e[i].value, where + "." + a[i].key); !d.empty()) return d;
    }
    return "";
  }
  if (expected.is_array() && actual.is_array()) {
    if (actual.size() != expected.size())
      return where + ": " + std::to_string(actual.size()) + " items, expected " +
             std::to_string(expected.size()) + ": " + json::write(actual);
    for (std::size_t i = 0; i < actual.size(); ++i)
      if (auto d = difference(actual[i], expected[i], where + "[" + std::to_string(i) + "]");
          !d.empty())
        return d;
    return "";
  }
  if (actual == expected && actual.type() == expected.type()) return "";
  return where + ": got " + json::write(actual) + ", expected " + json::write(expected);
}

}  // namespace vandrel::library::testing
