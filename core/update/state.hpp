#pragma once
// The update state the main window keeps in local storage ("vandrel:updates"): the
// newest version the feed named, when it was last checked, and the version the user
// skipped. Reading never fails: what cannot be read gives the defaults.
#include <optional>
#include <string>
#include <string_view>

#include "core/json/value.hpp"

namespace vandrel::update {

struct UpdateState {
  std::optional<std::string> latest;   // the newest version the feed named
  double checked_at = 0;               // ms since 1970 of the last successful check
  std::optional<std::string> skipped;  // the version the user chose to skip
  bool operator==(const UpdateState&) const = default;
};

// The state a stored text holds. Text that is not a JSON object gives every default; a
// field of the wrong type (or a time that is not a finite, non-negative number) gives
// that field's default.
UpdateState read_update_state(std::string_view text);

// The stored form: an object with exactly latest, checkedAt and skipped.
json::Value update_state_json(const UpdateState& state);

// The version the update card offers: `latest` when it is set, newer than `running` and
// not the skipped one.
std::optional<std::string> offered_version(const UpdateState& state, std::string_view running);

// The version the About panel names: `latest` when it is newer than `running`, skipped
// or not.
std::optional<std::string> newer_version(const UpdateState& state, std::string_view running);

}  // namespace vandrel::update
