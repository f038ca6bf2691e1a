#pragma once
// Identifiers and time texts of the library records.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vandrel::library {

using Clock = std::chrono::system_clock;
// Milliseconds are the resolution of every stored time; a millisecond count also covers
// every year a time text can name (the clock's own nanoseconds end in 2262).
using Time = std::chrono::sys_time<std::chrono::milliseconds>;

// The current time, cut to the millisecond.
inline Time current_time() { return std::chrono::floor<std::chrono::milliseconds>(Clock::now()); }

// A random version 4 UUID in its 36-character lower-case form, from libsodium's
// cryptographic random source.
std::string new_id();

// "2026-12-15T02:46:14.123Z": UTC, milliseconds, always this one shape, so that text order
// is time order. Years outside 0000–9999 take the six-digit signed form ("+010000-…").
std::string format_time(Time t);
inline std::string format_time(Clock::time_point t) {
  return format_time(std::chrono::floor<std::chrono::milliseconds>(t));
}
std::string now_text();

// Reads a time text. Accepted: the form format_time writes, and the other ISO 8601 forms
// it abbreviates — a date alone ("2026-12-15", midnight UTC), minutes without seconds,
// any number of fraction digits, "Z", "+hh:mm"/"-hh:mm" offsets, a missing zone (taken
// as UTC), a space instead of "T". Anything else, or an impossible date, gives nothing.
std::optional<Time> parse_time(std::string_view text);

// Milliseconds since 1970-01-01T00:00:00.000Z.
int64_t to_millis(Time t);
Time from_millis(int64_t ms);

}  // namespace vandrel::library
