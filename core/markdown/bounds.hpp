#pragma once
// Keeps the parser's cost in proportion to the text. Some shapes make cmark-gfm's work
// grow with the square of the text (a table header of tens of thousands of columns,
// short table rows padded out to a wide header, markers opening thousands of nested
// containers on one line), so a few kilobytes could hold the renderer for seconds.
// Before parsing, such places are turned into plain text by inserting one character:
//  * a table whose delimiter row has more than kMaxTableColumns cells is no table
//    (a backslash before its first "-"), and so is one whose header row has more;
//  * once the cells that tables would add to fill short rows exceed kMaxPaddedCells,
//    or a row has more than kMaxTableColumns cells,
//    the table ends (a blank line before the row), and its remaining rows read as text;
//  * after kMaxLineNesting container markers ("> ", "- ", "1. " …) on one line, the
//    next marker is escaped and the rest of the line is text.
// Ordinary text is never touched.
#include <cstddef>
#include <string>
#include <vector>

namespace vandrel::markdown {

inline constexpr std::size_t kMaxTableColumns = 128;
inline constexpr std::size_t kMaxPaddedCells = 20'000;
inline constexpr std::size_t kMaxLineNesting = 64;

// Changes `text` in place; answers the byte offsets (in the changed text, ascending)
// of the characters it inserted, each one byte long.
std::vector<std::size_t> bound_cost(std::string& text);

}  // namespace vandrel::markdown
