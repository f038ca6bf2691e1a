#include "core/markdown/bounds.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

namespace vandrel::markdown {
namespace {

bool space(char c) { return c == ' ' || c == '\t'; }

struct Line {
  std::size_t start;
  std::size_t end;  // before the line break
};

// Where the content of a line starts after its container markers, how many markers
// there are, and where the first marker beyond `limit` starts (npos when none).
struct Prefix {
  std::size_t content;
  std::size_t markers = 0;
  std::size_t over = std::string::npos;
};

Prefix container_prefix(std::string_view s, Line line, std::size_t limit) {
  Prefix p{line.start};
  std::size_t i = line.start;
  for (;;) {
    while (i < line.end && space(s[i])) ++i;
    if (i >= line.end) break;
    std::size_t marker = i;
    std::size_t after;
    if (s[i] == '>') {
      after = i + 1;
    } else if ((s[i] == '-' || s[i] == '+' || s[i] == '*') &&
               (i + 1 == line.end || space(s[i + 1]))) {
      after = i + 1;
    } else {
      std::size_t d = i;
      while (d < line.end && d - i < 9 && s[d] >= '0' && s[d] <= '9') ++d;
      if (d == i || d >= line.end || (s[d] != '.' && s[d] != ')') ||
          !(d + 1 == line.end || space(s[d + 1])))
        break;
      marker = d;  // an escaped delimiter ("1\.") is what stops a numbered item
      after = d + 1;
    }
    if (p.markers == limit) {
      p.over = marker;
      break;
    }
    ++p.markers;
    i = after;
    p.content = i;
  }
  p.content = i;
  return p;
}

bool fence(std::string_view s, Line line, std::size_t from) {
  std::size_t i = from;
  while (i < line.end && space(s[i])) ++i;
  if (i + 3 > line.end) return false;
  const char c = s[i];
  return (c == '`' || c == '~') && s[i + 1] == c && s[i + 2] == c;
}

// Cells of a table delimiter row ("| --- | :-: |"), or 0 when the line is not one.
std::size_t delimiter_cells(std::string_view s, std::size_t from, std::size_t end,
                            std::size_t* first_dash) {
  std::size_t cells = 0;
  bool in_cell = false, pipe = false;
  for (std::size_t i = from; i < end; ++i) {
    const char c = s[i];
    if (c == '-') {
      if (!in_cell) {
        ++cells;
        if (cells == 1) *first_dash = i;
      }
      in_cell = true;
    } else if (c == '|') {
      pipe = true;
      in_cell = false;
    } else if (c != ':' && !space(c)) {
      return 0;
    }
  }
  return cells > 1 || pipe ? cells : 0;
}

// The cells a table row writes: one more than its inner pipes, where a pipe at
// either end only closes the row.
std::size_t row_cells(std::string_view s, std::size_t from, std::size_t end) {
  // Most lines hold no pipe at all: one cell, found without looking at every byte.
  if (s.substr(from, end - from).find('|') == std::string_view::npos) return 1;
  while (end > from && space(s[end - 1])) --end;
  std::size_t n = 1;
  for (std::size_t i = from; i < end; ++i) {
    if (s[i] == '\\') {
      ++i;
    } else if (s[i] == '|' && i != from && i + 1 != end) {
      ++n;
    }
  }
  return n;
}

}  // namespace

std::vector<std::size_t> bound_cost(std::string& text) {
  std::vector<std::pair<std::size_t, char>> inserts;  // positions in the original text
  const std::string_view s = text;
  bool in_code = false;
  bool previous_blank = true;
  std::size_t table_columns = 0;  // > 0 while rows of a table follow
  std::size_t padded = 0;
  std::size_t previous_cells = 0;  // cells of the line before, as a table row
  // Lines end at "\n", "\r\n" or a lone "\r"; most texts have no "\r" at all, and then
  // one memchr finds each end.
  const bool any_cr = s.find('\r') != std::string_view::npos;
  for (std::size_t start = 0; start < s.size();) {
    std::size_t end = start;
    if (any_cr) {
      while (end < s.size() && s[end] != '\n' && s[end] != '\r') ++end;
    } else {
      end = s.find('\n', start);
      if (end == std::string_view::npos) end = s.size();
    }
    std::size_t next = end;
    if (next < s.size())
      next += (s[next] == '\r' && next + 1 < s.size() && s[next + 1] == '\n') ? 2 : 1;
    const Line line{start, end};
    start = next;

    const Prefix prefix = container_prefix(s, line, kMaxLineNesting);
    if (fence(s, line, prefix.content)) {
      in_code = !in_code;
      previous_blank = false;
      table_columns = 0;
      continue;
    }
    if (in_code) continue;
    if (prefix.over != std::string::npos) inserts.emplace_back(prefix.over, '\\');

    const bool blank = prefix.content >= line.end;
    if (blank) {
      previous_blank = true;
      previous_cells = 0;
      table_columns = 0;
      continue;
    }
    const std::size_t written = row_cells(s, prefix.content, line.end);
    if (table_columns > 0) {
      if (written < table_columns) padded += table_columns - written;
      // The parser splits every row into all its cells, at a cost that grows with
      // the square of their number, before dropping those beyond the header's.
      if (padded > kMaxPaddedCells || written > kMaxTableColumns) {
        inserts.emplace_back(line.start, '\n');
        table_columns = 0;
      }
      previous_blank = false;
      previous_cells = written;
      continue;
    }
    std::size_t dash = 0;
    const std::size_t cells = delimiter_cells(s, prefix.content, line.end, &dash);
    if (cells > 0 && !previous_blank) {
      // The header row is split into cells too, whatever the delimiter row says.
      if (cells > kMaxTableColumns || previous_cells > kMaxTableColumns) {
        inserts.emplace_back(dash, '\\');
      } else {
        table_columns = cells;
      }
    }
    previous_blank = false;
    previous_cells = written;
  }
  if (inserts.empty()) return {};
  // One line may get both a blank line before it and an escape inside it.
  std::stable_sort(inserts.begin(), inserts.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  std::string out;
  out.reserve(text.size() + inserts.size());
  std::vector<std::size_t> at;
  at.reserve(inserts.size());
  std::size_t copied = 0;
  for (const auto& [pos, c] : inserts) {
    out.append(s.substr(copied, pos - copied));
    at.push_back(out.size());
    out.push_back(c);
    copied = pos;
  }
  out.append(s.substr(copied));
  text = std::move(out);
  return at;
}

}  // namespace vandrel::markdown
