// Reading the stored update state field by field, and the offered and newer versions.
#include "core/update/state.hpp"

#include <cmath>

#include "core/update/version.hpp"

namespace vandrel::update {

namespace {

// A missing key, a JSON null or any non-string value all give nullopt.
std::optional<std::string> text_or_null(const json::Value& object, std::string_view key) {
  const json::Value* v = object.find(key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return v->as_string();
}

}  // namespace

// A parse failure or a value that is not an object returns the untouched defaults.
UpdateState read_update_state(std::string_view text) {
  UpdateState state;
  json::Value v;
  try {
    v = json::parse(text);
  } catch (const json::ParseError&) {
    return state;
  }
  if (!v.is_object()) return state;
  state.latest = text_or_null(v, "latest");
  state.skipped = text_or_null(v, "skipped");
  if (const json::Value* at = v.find("checkedAt"); at != nullptr && at->is_number()) {
    const double ms = at->as_double();
    // A negative, infinite or NaN time leaves checked_at at 0, while the other fields keep what
    // was read.
    if (std::isfinite(ms) && ms >= 0) state.checked_at = ms;
  }
  return state;
}

json::Value update_state_json(const UpdateState& state) {
  // nullopt is written as null, which text_or_null reads back as nullopt, so a written state reads
  // back equal.
  auto text = [](const std::optional<std::string>& s) {
    return s ? json::Value(*s) : json::Value(nullptr);
  };
  return json::Value::object({{"latest", text(state.latest)},
                              {"checkedAt", state.checked_at},
                              {"skipped", text(state.skipped)}});
}

std::optional<std::string> offered_version(const UpdateState& state, std::string_view running) {
  if (!state.latest || !is_newer(*state.latest, running)) return std::nullopt;
  // The skip matches by exact text. With skipped "0.17.0", latest "0.17.0" and running "0.16.2",
  // this returns nullopt while newer_version still returns "0.17.0".
  if (state.skipped && *state.skipped == *state.latest) return std::nullopt;
  return state.latest;
}

std::optional<std::string> newer_version(const UpdateState& state, std::string_view running) {
  if (!state.latest || !is_newer(*state.latest, running)) return std::nullopt;
  return state.latest;
}

}  // namespace vandrel::update
