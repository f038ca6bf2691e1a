#pragma once
// The link grammar: the one way that Markdown links and picture references are found,
// read and written, shared by every scan and rewrite of the engine. A construct is
// "[text](target …)" or "![alt](target …)"; a target is written bare, or in angle
// brackets when it holds whitespace, parentheses or angle brackets, and is compared
// percent-decoded. Internal links name a checklist or a doc ("vdl:doc/ID"); a target
// is a local path unless it names the web, data or in-application schemes. Scanning
// never fails and takes time in proportion to the text; a rewrite hands back the text
// as it was when nothing matched.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vandrel::library {

// One link or picture reference found in Markdown text. Offsets are byte offsets
// into the scanned text; the views point into it.
struct LinkSpan {
  bool picture = false;   // "![alt](target)" rather than "[text](target)"
  std::size_t begin = 0;  // first byte of the construct ("!" for a picture)
  std::size_t end = 0;    // one past its closing ")"
  std::string_view text;  // the link text or alt text, as written
  std::size_t text_begin = 0;
  std::string_view target;       // the target as written, without angle brackets
  std::size_t target_begin = 0;  // the written target, angle brackets included
  std::size_t target_end = 0;
  bool angled = false;  // the target was written in angle brackets
};

// Every link and picture reference of the text, in order. A construct is "[", a
// text without "]", "](", optional whitespace, a target ("<…>" or a run without
// whitespace and ")"), anything but ")", then ")". Never fails: text that is not
// a construct is simply not reported.
std::vector<LinkSpan> scan_links(std::string_view markdown);

// The same, one construct at a time, without collecting them.
template <typename Fn>
void for_each_link(std::string_view markdown, Fn fn);

namespace detail {

// Finds the constructs of a text one after the other. Every search it makes moves
// forward through the text, so a scan takes time in proportion to the text's length
// even for text made to defeat it (thousands of "[" with no "]", say).
class LinkScanner {
 public:
  explicit LinkScanner(std::string_view markdown) : md_(markdown) {}
  std::optional<LinkSpan> next();

 private:
  // The first position at or after a start that holds `single` (or, for '\0', that
  // ends a bare target), remembered so that the next query from further on re-uses it.
  struct Finder {
    char single;
    std::size_t from = 0;  // the last search started here …
    std::size_t at = 0;    // … and found this (the text's size when nothing)
    bool known = false;
    std::size_t find(std::string_view md, std::size_t start);
  };
  std::optional<LinkSpan> match_at(std::size_t open);

  std::string_view md_;
  std::size_t pos_ = 0;
  Finder open_{'['};
  Finder close_{']'};
  Finder angle_end_{'>'};
  Finder paren_after_angle_{')'};
  Finder run_end_{'\0'};
  Finder paren_after_run_{')'};
};

}  // namespace detail

template <typename Fn>
void for_each_link(std::string_view markdown, Fn fn) {
  detail::LinkScanner scanner(markdown);
  while (auto span = scanner.next()) fn(*span);
}

// Rewrites links and picture references: `edit` returns the new text of a span's
// [begin, end) range, or none to keep it. Text without a change comes back as is.
template <typename Edit>
std::string rewrite_spans(std::string_view md, Edit edit) {
  std::string out;
  std::size_t copied = 0;
  for_each_link(md, [&](const LinkSpan& span) {
    std::optional<std::string> replacement = edit(span);
    if (!replacement) return;
    if (copied == 0) out.reserve(md.size() + replacement->size());
    out.append(md.substr(copied, span.begin - copied));
    out += *replacement;
    copied = span.end;
  });
  if (copied == 0) return std::string(md);
  out.append(md.substr(copied));
  return out;
}

// Percent-decodes as UTF-8; none when an escape is malformed or the result is not
// UTF-8.
std::optional<std::string> percent_decode(std::string_view text);

// The target as compared and used as a path: percent-decoded, or as written when
// decoding fails.
std::string decode_target(std::string_view target);

// A target as written into Markdown: in angle brackets (with "<" and ">" escaped)
// when it holds whitespace, parentheses or angle brackets; otherwise unchanged.
std::string write_target(std::string_view target);

// Link text or alt text made from a name: the name without "[" and "]".
std::string link_text(std::string_view name);

// A reference to a checklist or doc (internal links and resources name only these).
struct ItemKey {
  std::string kind;  // "checklist" or "doc"
  std::string id;
  friend bool operator==(const ItemKey&, const ItemKey&) = default;
};

// "vdl:{kind}/{id}", unescaped.
std::string internal_link_target(std::string_view kind, std::string_view id);

// The item an internal link names, or none when the text is not one.
std::optional<ItemKey> parse_internal_link(std::string_view text);

// "[name](vdl:kind/id)" with the name's brackets removed.
std::string internal_link_markdown(std::string_view name, std::string_view kind,
                                   std::string_view id);

// "[label](target)" with the target written by the grammar's rule.
std::string file_link_markdown(std::string_view label, std::string_view target);

// The targets of the links (not pictures), as written, in order.
std::vector<std::string> link_targets(std::string_view markdown);

struct TextLink {
  std::string text;
  std::string target;  // as written
  friend bool operator==(const TextLink&, const TextLink&) = default;
};
// (text, target) of the links (not pictures), in order.
std::vector<TextLink> links(std::string_view markdown);

// True for a target that names a path on this computer: not empty and not one of
// the web, data or in-application schemes. Internal links pass; test them first.
bool is_local_path(std::string_view target);

// Drawing references: a picture target "images/diagram-….svg" (not "-dark.svg").
bool is_drawing_reference(std::string_view target);
// The drawing id a reference names ("diagram-…"), or none.
std::optional<std::string> drawing_id_of(std::string_view target);

// ---------------------------------------------------------------------------
// Rewrites of one text.

// Links (not pictures) whose decoded target equals `target` become their text alone.
std::string unlink_target(std::string_view markdown, std::string_view target);

// Links and pictures whose decoded target equals `old_target` point at `new_target`
// instead; text and anything after the target stay.
std::string retarget(std::string_view markdown, std::string_view old_target,
                     std::string_view new_target);

}  // namespace vandrel::library
