/*
 * Gives the storage code normalisation, expiry purging, fresh ids and the clock as plain values,
 * taken from the record functions' .v results. purge_expired_entries leaves deferred projects as
 * they are: it purges a library made of the others and splices the results back into their
 * original slots.
 */
#include "core/library/store_seams.hpp"

#include "core/library/ids.hpp"
#include "core/library/normalize.hpp"
#include "core/library/records.hpp"

namespace vandrel::library::seams {
namespace {

// A now text that does not parse falls back to the current time.
Time time_or_now(std::string_view now) {
  auto t = parse_time(now);
  return t ? *t : current_time();
}

}  // namespace

json::Value normalize_loaded(const json::Value& raw, std::string_view now) {
  return normalize_library(raw, now).v;
}

json::Value normalize_loaded_project(const json::Value& raw, std::string_view now) {
  return normalize_project(raw, now).v;
}

json::Value purge_expired_entries(const json::Value& library, std::string_view now) {
  const json::Value& projects = library["projects"];
  bool any_deferred = false;
  for (const json::Value& p : projects.items()) any_deferred = any_deferred || p.is_deferred();
  // With no deferred project, the whole library is purged in one call.
  if (!any_deferred) return purge_expired(Library{library}, time_or_now(now)).v;
  // The others are purged as usual and put back in their places.
  json::ArrayBuilder others;
  for (const json::Value& p : projects.items())
    if (!p.is_deferred()) others.add(p);
  json::Value purged =
      purge_expired(Library{library.with("projects", std::move(others).build())}, time_or_now(now))
          .v;
  json::ArrayBuilder merged(projects.size());
  std::size_t next = 0;
  bool changed = false;
  for (const json::Value& p : projects.items()) {
    // next walks the purged list in step with the non-deferred projects, which relies on
    // purge_expired keeping their count and order.
    merged.add(p.is_deferred() ? p : purged["projects"][next++]);
    if (!p.is_deferred()) changed = changed || !purged["projects"][next - 1].same(p);
  }
  // Unchanged projects keep the very list, so identity checks see no change.
  if (!changed) return purged.with("projects", projects);
  return purged.with("projects", std::move(merged).build());
}

json::Value purge_project_entries(const json::Value& project, std::string_view now) {
  // The project is wrapped in a one-project library with an empty archive so purge_expired can run
  // on it, then taken back out.
  const json::Value one = json::Value::object(
      {{"projects", json::Value::array({project})}, {"archive", json::Value::array({})}});
  return purge_expired(Library{one}, time_or_now(now)).v["projects"][0];
}

std::string fresh_id() { return new_id(); }

std::string now_text() { return library::now_text(); }

}  // namespace vandrel::library::seams
