/*
 * Escapes text for HTML by copying runs of untouched bytes in single appends and inserting a
 * character reference for each special byte. escaped and append_attribute both build on
 * append_escaped.
 */
#include "core/base/html_escape.hpp"

namespace vandrel::html {

void append_escaped(std::string& out, std::string_view s, Quotes quotes) {
  // Start of the pending run not yet copied. E.g. "a<b" appends "a", then "&lt;", then "b".
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    std::string_view rep;
    switch (s[i]) {
      case '&':
        rep = "&amp;";
        break;
      case '<':
        rep = "&lt;";
        break;
      case '>':
        rep = "&gt;";
        break;
      case '"':
        // continue skips the flush and leaves the quote in the run.
        if (quotes == Quotes::kNone) continue;
        rep = "&quot;";
        break;
      case '\'':
        if (quotes != Quotes::kBoth) continue;
        rep = "&#39;";
        break;
      default:
        continue;
    }
    out.append(s.substr(run, i - run));
    out += rep;
    run = i + 1;
  }
  out.append(s.substr(run));
}

std::string escaped(std::string_view text, Quotes quotes) {
  std::string out;
  append_escaped(out, text, quotes);
  return out;
}

void append_attribute(std::string& out, std::string_view name, std::string_view value,
                      Quotes quotes) {
  out += ' ';
  out += name;
  out += "=\"";
  append_escaped(out, value, quotes);
  out += '"';
}

}  // namespace vandrel::html
