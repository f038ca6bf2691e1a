/*
 * Renders the static HTML blocks of exported checklists and docs. static_checklist_block and
 * static_doc_block each build a header (kicker, title, then tally or contents), the resource lists
 * and the body, and they tag elements with data-vdl attributes. Markdown text goes through prose,
 * which renders it to a tree, rewrites its links to docs and checklists through the ItemAddress
 * callback, and serialises the tree. The ItemAddress decides for each linked id whether the page
 * holds it. A null one marks every such link and resource as not included.
 */
#include "core/exchange/page_blocks.hpp"

#include <algorithm>
#include <vector>

#include "core/base/html_escape.hpp"
#include "core/base/utf16.hpp"
#include "core/library/links.hpp"
#include "core/library/names.hpp"
#include "core/markdown/address.hpp"
#include "core/markdown/render.hpp"

namespace vandrel::exchange {
using json::Value;
namespace md = vandrel::markdown;

namespace {

bool blank(std::string_view s) { return utf16::trim(s).empty(); }

// Stroke settings shared by every kind icon.
constexpr std::string_view kStroke =
    " fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.4\" stroke-linecap=\"round\" "
    "stroke-linejoin=\"round\"";

// The web and file kinds each have their own drawing. Every other kind, doc and checklist among
// them, gets the third.
std::string kind_icon(std::string_view kind) {
  std::string out =
      "<svg class=\"vdl-icon\" width=\"14\" height=\"14\" viewBox=\"0 0 16 16\" "
      "aria-hidden=\"true\"";
  out += kStroke;
  out += '>';
  if (kind == "web") {
    out +=
        "<circle cx=\"8\" cy=\"8\" r=\"6.2\"/><path d=\"M1.8 8h12.4\"/><path d=\"M8 1.8c2.2 2.1 "
        "2.2 10.3 0 "
        "12.4M8 1.8c-2.2 2.1-2.2 10.3 0 12.4\"/>";
  } else if (kind == "file") {
    out += "<path d=\"M3.5 1.5h6l3 3v10h-9z\"/><path d=\"M9.5 1.5v3h3\"/>";
  } else {
    out +=
        "<path d=\"M6.6 9.4l2.8-2.8\"/><path d=\"M7.2 4.6l1.5-1.5a2.6 2.6 0 0 1 3.7 3.7l-1.5 "
        "1.5\"/><path "
        "d=\"M8.8 11.4l-1.5 1.5a2.6 2.6 0 0 1-3.7-3.7l1.5-1.5\"/>";
  }
  return out + "</svg>";
}

constexpr std::string_view kTickMark =
    "<svg class=\"vdl-tick-mark\" width=\"14\" height=\"14\" viewBox=\"0 0 16 16\" "
    "aria-hidden=\"true\" "
    "fill=\"none\" stroke=\"currentColor\" stroke-width=\"2.2\" stroke-linecap=\"round\" "
    "stroke-linejoin=\"round\"><path d=\"M3 8.5l3.2 3.2L13 4.8\"/></svg>";

// The extra class goes after "vdl-chevron", separated by a space. An empty one leaves the base
// class alone.
std::string chevron(std::string_view extra_class) {
  std::string out = "<svg class=\"vdl-chevron";
  if (!extra_class.empty()) {
    out += ' ';
    out += extra_class;
  }
  out +=
      "\" width=\"12\" height=\"12\" viewBox=\"0 0 16 16\" aria-hidden=\"true\" fill=\"none\" "
      "stroke=\"currentColor\" stroke-width=\"1.8\" stroke-linecap=\"round\" "
      "stroke-linejoin=\"round\"><path "
      "d=\"M6 3.5l4.5 4.5L6 12.5\"/></svg>";
  return out;
}

constexpr std::string_view kPictureIcon =
    "<svg class=\"vdl-icon\" width=\"13\" height=\"13\" viewBox=\"0 0 16 16\" aria-hidden=\"true\" "
    "fill=\"none\" "
    "stroke=\"currentColor\" stroke-width=\"1.4\"><rect x=\"1.5\" y=\"2.5\" width=\"13\" "
    "height=\"11\" "
    "rx=\"1.5\"/><circle cx=\"5.5\" cy=\"6\" r=\"1.3\"/><path d=\"M2 12l4-4 3 3 2-2 3 3\"/><path "
    "class=\"vdl-slash\" d=\"M1.5 14.5l13-13\"/></svg>";

// "![" then anything but "]" then "](": the text places at least one picture.
bool has_picture_reference(std::string_view text) {
  // The first "]" after each "![" decides. "![a](x)" has "]" at 3 and "(" at 4, so it counts,
  // while "![a] (x)" and a text ending in "![a]" do not. A miss does not stop the search for a
  // later "![".
  for (std::size_t i = text.find("!["); i != std::string_view::npos; i = text.find("![", i + 1)) {
    const std::size_t close = text.find(']', i + 2);
    if (close != std::string_view::npos && close + 1 < text.size() && text[close + 1] == '(')
      return true;
  }
  return false;
}

// Links to items: to "#{id}" when the page holds the item, otherwise the same content as
// text with the "not included" note.
void replace_item_links(md::Node& node, const ItemAddress& address) {
  for (md::Node& child : node.children) {
    if (child.tag == "a") {
      const md::Attr* href = child.attr("href");
      if (href) {
        // Only internal links of kind doc or checklist are touched. Other internal kinds and web
        // links stay as rendered.
        if (auto item = library::parse_internal_link(href->value);
            item && (item->kind == "doc" || item->kind == "checklist")) {
          std::optional<std::string> to = address ? address(item->id) : std::nullopt;
          if (to) {
            // Only href changes; the anchor's other attributes and children stay.
            for (md::Attr& a : child.attrs) {
              if (a.name == "href") a.value = *to;
            }
          } else {
            // The anchor turns into a span and loses its attributes, so it no longer links, and
            // the note is added after its existing children.
            child.tag = "span";
            child.attrs.clear();
            child.attrs.push_back({"data-vdl", "app-link"});
            md::Node note;
            note.tag = "span";
            note.attrs.push_back({"data-vdl", "app-link-note"});
            md::Node text;
            text.text = " (not included in this export)";
            note.children.push_back(std::move(text));
            child.children.push_back(std::move(note));
          }
        }
      }
    }
    // Recursion runs after the rewrite, into every child including the new span, so links nested
    // at any depth are handled.
    replace_item_links(child, address);
  }
}

// foldable and the heading prefix go straight to the renderer. The tree is moved into tree_out
// only after the HTML is made, and only when a caller asks for it.
std::string prose(std::string_view markdown, const ItemAddress& address, bool foldable,
                  std::string_view prefix, std::string_view extra_class,
                  md::Node* tree_out = nullptr) {
  md::Options options;
  options.foldable = foldable;
  options.heading_id_prefix = std::string(prefix);
  md::Node tree = md::render(markdown, options);
  replace_item_links(tree, address);
  std::string html = md::to_html(tree, extra_class);
  if (tree_out) *tree_out = std::move(tree);
  return html;
}

// Three cases by kind. Docs and checklists show the label or "(doc)" or "(checklist)", and they
// link only when the address gives a target. Files link to their embedded "data", passed through
// the link address policy, as a download named after the shown text; without data they are struck
// through. Anything else is a web link shown by its label or target, with the target as tooltip.
void resource_entries(std::string& out, const Value& resources, const ItemAddress& address) {
  out += "<ul class=\"vdl-resources\" data-vdl=\"resources\">";
  for (const Value& r : resources.items()) {
    const std::string& kind = r["kind"].as_string();
    const std::string& target = r["target"].as_string();
    const std::string& label = r["label"].as_string();
    const bool internal = kind == "doc" || kind == "checklist";
    std::string cls = internal ? "vdl-resource vdl-resource-internal" : "vdl-resource";
    std::string shown, note, href, title;
    bool download = false, outside = false;
    if (internal) {
      shown = blank(label) ? "(" + kind + ")" : label;
      auto to = address ? address(target) : std::nullopt;
      if (to) {
        href = *to;
        note = "· " + kind;
      } else {
        note = "· " + kind + ", not included in this export";
      }
    } else if (kind == "file") {
      // The label comes first, then the target's last segment, then "file" when both are empty.
      shown = blank(label) ? std::string(library::last_segment(target)) : label;
      if (shown.empty()) shown = "file";
      href = r.has("data") ? md::apply_address_policy(r["data"].as_string(), md::AddressUse::kLink)
                           : "";
      if (!href.empty()) {
        download = true;
        note = "· file";
      } else {
        cls += " vdl-resource-struck";
        note = "· not included in this export";
      }
    } else {
      shown = blank(label) ? target : label;
      note = "↗";
      title = target;
      href = md::apply_address_policy(target, md::AddressUse::kLink);
      outside = true;
    }
    out += "<li>";
    // Entries without an href become spans, so an unresolved item or a missing file is not
    // clickable.
    const char* tag = href.empty() ? "span" : "a";
    out += '<';
    out += tag;
    html::append_attribute(out, "class", cls);
    if (!href.empty()) html::append_attribute(out, "href", href);
    if (!title.empty()) html::append_attribute(out, "title", title);
    if (download) html::append_attribute(out, "download", shown);
    // The new-tab attributes are written only for web entries whose href survived the address
    // policy.
    if (outside && !href.empty()) out += " target=\"_blank\" rel=\"noreferrer noopener\"";
    out += '>';
    out += kind_icon(kind);
    out += "<span class=\"vdl-resource-label\">";
    html::append_escaped(out, shown, html::Quotes::kBoth);
    out += "</span><span class=\"vdl-resource-note\">";
    html::append_escaped(out, note, html::Quotes::kBoth);
    out += "</span></";
    out += tag;
    out += "></li>";
  }
  out += "</ul>";
}

// The switch starts unpressed, with the pictures shown.
std::string picture_switch() {
  std::string out =
      "<button type=\"button\" class=\"vdl-picture-switch\" data-vdl=\"pictures\" "
      "aria-pressed=\"false\" "
      "title=\"Hide the pictures\" aria-label=\"Hide the pictures\">";
  out += kPictureIcon;
  return out + "</button>";
}

// Parts are trimmed, blanks are skipped and the rest are joined by " · ". {"", "Reference doc"}
// gives "Reference doc", and {"Site plan", "Reference doc"} gives "Site plan · Reference doc".
// Nothing is written when every part is blank.
void kicker_line(std::string& out, std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view p : parts) {
    const std::string_view t = utf16::trim(p);
    if (t.empty()) continue;
    if (!text.empty()) text += " · ";
    text += t;
  }
  if (text.empty()) return;
  out += "<div class=\"vdl-kicker\" data-vdl=\"kicker\">";
  html::append_escaped(out, text, html::Quotes::kBoth);
  out += "</div>";
}

void title_row(std::string& out, std::string_view name) {
  out += "<div class=\"vdl-head-row\"><h1 class=\"vdl-title\" data-vdl=\"title\">";
  html::append_escaped(out, name, html::Quotes::kBoth);
  out += "</h1></div>";
}

void meta_row(std::string& out, std::size_t total) {
  out +=
      "<div class=\"vdl-meta\" data-vdl=\"meta\"><span class=\"vdl-tally\"><span "
      "data-vdl=\"tally-done\">0</span> of ";
  out += std::to_string(total);
  out += " done</span>";
  // From 1 to 40 steps, each step gets one tick in a strip min(260, 14 × total) px wide: 10 steps
  // give 140 px and 30 give 260 px. Over 40, a bar starting at 0% replaces the ticks. With no
  // steps there is neither.
  if (total > 0 && total <= 40) {
    out += "<span class=\"vdl-ticks\" style=\"width: " +
           std::to_string(std::min<std::size_t>(260, total * 14)) + "px\">";
    for (std::size_t i = 0; i < total; ++i)
      out += "<span class=\"vdl-tick\" data-vdl=\"tick\"></span>";
    out += "</span>";
  } else if (total > 40) {
    out +=
        "<span class=\"vdl-bar\"><span class=\"vdl-bar-fill\" data-vdl=\"bar-fill\" style=\"width: "
        "0%\"></span></span>";
  }
  // Uncheck all starts hidden. Hide details appears only when there is at least one step.
  out +=
      "<span class=\"vdl-meta-buttons\"><button type=\"button\" class=\"vdl-small-button\" "
      "data-vdl=\"uncheck-all\" "
      "title=\"Clear every checkbox in this checklist\" hidden>Uncheck all</button>";
  if (total > 0) {
    out +=
        "<button type=\"button\" class=\"vdl-small-button\" data-vdl=\"details-toggle\" "
        "aria-pressed=\"false\" "
        "title=\"Hide every step&#39;s details\">Hide details</button>";
  }
  out += "</span></div>";
}

void step_row(std::string& out, const Value& step, std::size_t number, const ItemAddress& address) {
  const std::string& details = step["details"].as_string();
  const std::string& title = step["title"].as_string();
  // A step folds only when its details are not blank. Foldable steps start open; the others have
  // no arrow, body or picture switch.
  const bool foldable = !blank(details);
  out += "<li class=\"vdl-step\" data-vdl=\"step\"";
  html::append_attribute(out, "data-id", step["id"].as_string());
  out += "><details data-vdl=\"step-fold\"";
  if (foldable) out += " open";
  out += "><summary class=\"";
  out +=
      foldable ? "vdl-step-head vdl-foldable\" title=\"Hide the explanation\"" : "vdl-step-head\"";
  out += "><label class=\"vdl-step-check\"><input type=\"checkbox\" data-vdl=\"step-check\"";
  html::append_attribute(out, "aria-label", "Mark “" + title + "” done");
  out += "><span class=\"vdl-step-face\" aria-hidden=\"true\"><span class=\"vdl-step-number\">";
  out += std::to_string(number);
  out += "</span>";
  out += kTickMark;
  out += "</span></label><span class=\"vdl-step-title\">";
  html::append_escaped(out, title, html::Quotes::kBoth);
  out += "</span>";
  if (foldable) {
    out += "<span class=\"vdl-arrow\" data-vdl=\"arrow\">";
    out += chevron("");
    out += "</span>";
  }
  out += "<span class=\"vdl-tools\">";
  if (foldable && has_picture_reference(details)) out += picture_switch();
  out += "</span></summary>";
  if (foldable) {
    out += "<div class=\"vdl-step-body\" data-vdl=\"step-body\">";
    // Details are rendered without folding and without a heading prefix.
    out += prose(details, address, false, "", "explanation");
    out += "</div>";
  }
  out += "</details>";
  // Resources sit outside the details element, so they stay visible when the step is folded.
  if (!step["resources"].empty()) {
    out += "<div class=\"vdl-step-footer\" data-vdl=\"step-footer\">";
    resource_entries(out, step["resources"], address);
    out += "</div>";
  }
  out += "</li>";
}

// One heading of a rendered doc: its id, its level from 1 to 6 and its trimmed text.
struct Heading {
  std::string id;
  int level = 0;
  std::string text;
};

void collect_headings(const md::Node& node, std::vector<Heading>& out) {
  for (const md::Node& c : node.children) {
    // Only h1 to h6 elements that carry an id count. The level is the tag's digit, so "h3" gives
    // 3.
    if (c.tag.size() == 2 && c.tag[0] == 'h' && c.tag[1] >= '1' && c.tag[1] <= '6') {
      if (const md::Attr* id = c.attr("id")) {
        out.push_back({id->value, c.tag[1] - '0', std::string(utf16::trim(c.text_content()))});
      }
    } else if (c.tag == "details" || c.tag == "summary") {
      // Any other element is not entered, so headings nested in lists or other containers are not
      // collected.
      collect_headings(c, out);  // folds hold the top-level headings
    }
  }
}

}  // namespace

std::string resource_list(const Value& resources, const ItemAddress& address) {
  std::string out;
  resource_entries(out, resources, address);
  return out;
}

std::string static_checklist_block(const Value& checklist, std::string_view kicker,
                                   std::string_view export_id, const ItemAddress& address) {
  std::string out;
  const Value& sections = checklist["sections"];
  std::size_t total = 0;
  // Sections of 3 and 4 tasks give a total of 7.
  for (const Value& s : sections.items()) total += s["tasks"].size();
  // A single unnamed section is drawn flat, without a fold, a check-all box or a count.
  const bool headed =
      sections.size() > 1 || (sections.size() == 1 && !blank(sections[0]["name"].as_string()));

  out += "<div class=\"vdl-checklist-page\" data-vdl=\"checklist\"";
  html::append_attribute(out, "data-checklist", checklist["id"].as_string());
  if (!export_id.empty()) html::append_attribute(out, "data-export", export_id);
  out += "><header class=\"vdl-page-head\" data-vdl=\"page-head\">";
  kicker_line(out, {kicker});
  title_row(out, checklist["name"].as_string());
  meta_row(out, total);
  out += "</header>";
  const std::string& description = checklist["description"].as_string();
  if (!blank(description)) {
    out += "<div class=\"vdl-description\">";
    out += prose(description, address, false, "", "");
    out += "</div>";
  }
  if (!checklist["resources"].empty()) {
    out +=
        "<div class=\"vdl-overview-links\"><div class=\"vdl-overview-label\">Overview links &amp; "
        "files</div>";
    resource_entries(out, checklist["resources"], address);
    out += "</div>";
  }
  // Numbering runs across sections: with 3 and 4 tasks the steps are 1–3, then 4–7.
  std::size_t number = 1;
  for (const Value& section : sections.items()) {
    const Value& tasks = section["tasks"];
    out += "<section class=\"vdl-section\" data-vdl=\"section\"";
    html::append_attribute(out, "data-id", section["id"].as_string());
    out += '>';
    // The steps are built first because the flat case writes them alone, while the headed case
    // puts them after the section's summary.
    std::string steps = "<ol class=\"vdl-steps\">";
    for (const Value& step : tasks.items()) step_row(steps, step, number++, address);
    steps += "</ol>";
    if (!headed) {
      out += steps;
      out += "</section>";
      continue;
    }
    // A section is open unless its collapsed flag is true, and the summary's title says what a
    // click does next.
    const bool open = !section["collapsed"].as_bool();
    const std::string name(utf16::trim(section["name"].as_string()));
    out += "<details data-vdl=\"section-fold\"";
    if (open) out += " open";
    out += "><summary class=\"vdl-section-head\"";
    html::append_attribute(out, "title", open ? "Collapse section" : "Expand section");
    out += "><label class=\"vdl-check-all\"><input type=\"checkbox\" data-vdl=\"check-all\"";
    if (tasks.empty()) out += " disabled";
    out += " title=\"Check every step here\"";
    html::append_attribute(
        out, "aria-label",
        "Mark every step in " + (name.empty() ? std::string("this section") : name));
    out += "><span class=\"vdl-check-face\" aria-hidden=\"true\">";
    out += kTickMark;
    out += "</span></label><span class=\"";
    // A blank name shows the placeholder "Untitled section", and escaping the empty name then adds
    // nothing.
    out += name.empty() ? "vdl-section-name vdl-placeholder\">Untitled section"
                        : "vdl-section-name\">";
    html::append_escaped(out, name, html::Quotes::kBoth);
    out += "</span>";
    out += chevron("vdl-section-chevron");
    out +=
        "<span class=\"vdl-tools\"></span><span class=\"vdl-section-count\" "
        "data-vdl=\"section-count\">0/";
    // The count starts at "0/{steps}", like the tally.
    out += std::to_string(tasks.size());
    out += "</span></summary>";
    out += steps;
    out += "</details></section>";
  }
  out += "</div>";
  return out;
}

std::string static_doc_block(const Value& doc, std::string_view kicker, const ItemAddress& address,
                             std::string_view heading_prefix) {
  const std::string& body = doc["body"].as_string();
  md::Node tree;
  std::string rendered;
  // A blank body is not rendered and the tree stays empty. As a result no contents appear, and the
  // card shows the "No content yet." placeholder.
  if (!blank(body)) rendered = prose(body, address, true, heading_prefix, "", &tree);

  std::string out =
      "<div class=\"vdl-doc-page\" data-vdl=\"doc\"><header class=\"vdl-page-head\" "
      "data-vdl=\"page-head\">";
  kicker_line(out, {kicker, "Reference doc"});
  title_row(out, doc["name"].as_string());
  // Contents: the top-level headings of the smallest level, when there are two or more.
  std::vector<Heading> headings;
  collect_headings(tree, headings);
  // 7 is above every heading level, so with no headings smallest stays 7 and nothing matches. With
  // h2, h3, h2 the smallest is 2 and both h2 headings become entries; headings with empty text are
  // dropped.
  int smallest = 7;
  for (const Heading& h : headings) smallest = std::min(smallest, h.level);
  std::vector<Heading> entries;
  for (Heading& h : headings) {
    if (h.level == smallest && !h.text.empty()) entries.push_back(std::move(h));
  }
  // A single entry gives no contents list.
  if (entries.size() >= 2) {
    out += "<nav class=\"vdl-contents\" data-vdl=\"contents\" aria-label=\"Contents\">";
    for (const Heading& e : entries) {
      out += "<a";
      html::append_attribute(out, "href", "#" + e.id);
      out += '>';
      html::append_escaped(out, e.text, html::Quotes::kBoth);
      out += "</a>";
    }
    out +=
        "<button type=\"button\" class=\"vdl-small-button\" data-vdl=\"fold-toggle\" "
        "aria-pressed=\"false\" "
        "title=\"Fold every section\">Fold all</button></nav>";
  }
  out += "</header>";
  if (!doc["resources"].empty()) {
    out += "<div class=\"vdl-doc-links\"><div class=\"vdl-overview-label\">Links &amp; files</div>";
    resource_entries(out, doc["resources"], address);
    out += "</div>";
  }
  out += "<div class=\"vdl-doc-card\" data-vdl=\"doc-card\">";
  // The picture check runs on the raw Markdown text, not on the rendered HTML.
  if (has_picture_reference(body)) out += picture_switch();
  out += rendered.empty() ? "<div class=\"prose\"><p><em>No content yet.</em></p></div>" : rendered;
  out += "</div></div>";
  return out;
}

}  // namespace vandrel::exchange
