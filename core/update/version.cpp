// Version comparison by decimal parts of unbounded length, and the strict release form.
#include "core/update/version.hpp"

#include <cstddef>

namespace vandrel::update {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The part's leading digits without leading zeros ("" for zero or no digits).
std::string_view number_of(std::string_view part) {
  std::size_t end = 0;
  while (end < part.size() && is_digit(part[end])) ++end;
  std::string_view digits = part.substr(0, end);
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

// Splits off the text up to the next dot (or the end) and steps past the dot.
std::string_view next_part(std::string_view& rest, bool& more) {
  const std::size_t dot = rest.find('.');
  std::string_view part = rest.substr(0, dot);
  more = dot != std::string_view::npos;
  rest = more ? rest.substr(dot + 1) : std::string_view();
  return part;
}

}  // namespace

int compare_versions(std::string_view a, std::string_view b) {
  if (a.starts_with('v')) a.remove_prefix(1);
  if (b.starts_with('v')) b.remove_prefix(1);
  bool more_a = true;
  bool more_b = true;
  while (more_a || more_b) {
    const std::string_view x = more_a ? number_of(next_part(a, more_a)) : std::string_view();
    const std::string_view y = more_b ? number_of(next_part(b, more_b)) : std::string_view();
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    if (const int c = x.compare(y); c != 0) return c < 0 ? -1 : 1;
  }
  return 0;
}

bool is_release_version(std::string_view text) {
  int parts = 0;
  bool more = true;
  while (more) {
    const std::string_view part = next_part(text, more);
    if (part.empty() || part.size() > 9) return false;
    for (char c : part) {
      if (!is_digit(c)) return false;
    }
    ++parts;
  }
  return parts == 3;
}

}  // namespace vandrel::update
