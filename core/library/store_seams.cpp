#include "core/library/store_seams.hpp"

#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "core/library/changes.hpp"

namespace vandrel::library::seams {

// Provisional until the record normalisation is merged: the stored value as it is.
json::Value normalize_loaded(const json::Value& raw, std::string_view) { return raw; }

json::Value purge_expired_entries(const json::Value& library, std::string_view now) {
  auto keep = [&](const json::Value& archive) {
    json::ArrayBuilder kept;
    for (const json::Value& e : archive.items()) {
      if (days_left_at(e["deletedAt"].as_string(), now) > 0) kept.add(e);
    }
    return std::move(kept).build();
  };
  json::Value out = library.with("archive", keep(library["archive"]));
  json::Value projects = out["projects"];
  for (std::size_t i = 0; i < projects.size(); ++i) {
    projects = projects.with_item(i, projects[i].with("archive", keep(projects[i]["archive"])));
  }
  return out.with("projects", projects);
}

std::string fresh_id() {
  unsigned char b[16];
  if (sodium_init() < 0) std::abort();
  randombytes_buf(b, sizeof b);
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  char out[37];
  std::snprintf(out, sizeof out,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return out;
}

std::string now_text() {
  using namespace std::chrono;
  auto now = system_clock::now();
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char out[64];
  std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(ms % 1000));
  return out;
}

}  // namespace vandrel::library::seams
