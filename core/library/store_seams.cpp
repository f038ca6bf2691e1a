#include "core/library/store_seams.hpp"

#include "core/library/ids.hpp"
#include "core/library/normalize.hpp"
#include "core/library/records.hpp"

namespace vandrel::library::seams {
namespace {

Time time_or_now(std::string_view now) {
  auto t = parse_time(now);
  return t ? *t : current_time();
}

}  // namespace

json::Value normalize_loaded(const json::Value& raw, std::string_view now) {
  return normalize_library(raw, now).v;
}

json::Value purge_expired_entries(const json::Value& library, std::string_view now) {
  return purge_expired(Library{library}, time_or_now(now)).v;
}

std::string fresh_id() { return new_id(); }

std::string now_text() { return library::now_text(); }

}  // namespace vandrel::library::seams
