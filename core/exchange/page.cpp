#include "core/exchange/page.hpp"

#include <cmath>
#include <set>

#include "core/base/files.hpp"
#include "core/base/html_escape.hpp"
#include "core/base/utf16.hpp"
#include "core/exchange/item_graph.hpp"
#include "core/exchange/page_assets.hpp"
#include "core/library/ids.hpp"
#include "core/library/links.hpp"
#include "core/library/names.hpp"
#include "core/markdown/address.hpp"
#include "core/markdown/render.hpp"
#include "vandrel/app_info.hpp"

namespace vandrel::exchange {
using json::Value;
namespace md = vandrel::markdown;

namespace {

bool blank(std::string_view s) { return utf16::trim(s).empty(); }

// Icons drawn as in the interface's icons (16-unit grid, stroked).
constexpr std::string_view kStroke =
    " fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.4\" stroke-linecap=\"round\" "
    "stroke-linejoin=\"round\"";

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

void attr(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  html::append_escaped(out, value, html::Quotes::kBoth);
  out += '"';
}

// "![" then anything but "]" then "](": the text places at least one picture.
bool has_picture_reference(std::string_view text) {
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
        if (auto item = library::parse_internal_link(href->value);
            item && (item->kind == "doc" || item->kind == "checklist")) {
          std::optional<std::string> to = address ? address(item->id) : std::nullopt;
          if (to) {
            for (md::Attr& a : child.attrs) {
              if (a.name == "href") a.value = *to;
            }
          } else {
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
    replace_item_links(child, address);
  }
}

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
    const char* tag = href.empty() ? "span" : "a";
    out += '<';
    out += tag;
    attr(out, "class", cls);
    if (!href.empty()) attr(out, "href", href);
    if (!title.empty()) attr(out, "title", title);
    if (download) attr(out, "download", shown);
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

std::string picture_switch() {
  std::string out =
      "<button type=\"button\" class=\"vdl-picture-switch\" data-vdl=\"pictures\" "
      "aria-pressed=\"false\" "
      "title=\"Hide the pictures\" aria-label=\"Hide the pictures\">";
  out += kPictureIcon;
  return out + "</button>";
}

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
  const bool foldable = !blank(details);
  out += "<li class=\"vdl-step\" data-vdl=\"step\"";
  attr(out, "data-id", step["id"].as_string());
  out += "><details data-vdl=\"step-fold\"";
  if (foldable) out += " open";
  out += "><summary class=\"";
  out +=
      foldable ? "vdl-step-head vdl-foldable\" title=\"Hide the explanation\"" : "vdl-step-head\"";
  out += "><label class=\"vdl-step-check\"><input type=\"checkbox\" data-vdl=\"step-check\"";
  attr(out, "aria-label", "Mark “" + title + "” done");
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
    out += prose(details, address, false, "", "explanation");
    out += "</div>";
  }
  out += "</details>";
  if (!step["resources"].empty()) {
    out += "<div class=\"vdl-step-footer\" data-vdl=\"step-footer\">";
    resource_entries(out, step["resources"], address);
    out += "</div>";
  }
  out += "</li>";
}

struct Heading {
  std::string id;
  int level = 0;
  std::string text;
};

void collect_headings(const md::Node& node, std::vector<Heading>& out) {
  for (const md::Node& c : node.children) {
    if (c.tag.size() == 2 && c.tag[0] == 'h' && c.tag[1] >= '1' && c.tag[1] <= '6') {
      if (const md::Attr* id = c.attr("id")) {
        out.push_back({id->value, c.tag[1] - '0', std::string(utf16::trim(c.text_content()))});
      }
    } else if (c.tag == "details" || c.tag == "summary") {
      collect_headings(c, out);  // folds hold the top-level headings
    }
  }
}

std::string footer() {
  std::string out = "<footer class=\"made-with\">Made with <a";
  attr(out, "href", app_info::site_url);
  out +=
      " target=\"_blank\" rel=\"noopener noreferrer\">Vandrel</a> — a desktop app for walking your "
      "team through "
      "setting up an event.</footer>";
  return out;
}

constexpr std::string_view kVideoViewer =
    "<div class=\"vdl-video-viewer\" data-vdl=\"video-viewer\" role=\"dialog\" "
    "aria-label=\"Video\" hidden>"
    "<div class=\"vdl-video-frame\"><div class=\"vdl-video-head\"><span class=\"vdl-video-name\" "
    "data-vdl=\"video-name\"></span><a class=\"vdl-small-button\" data-vdl=\"video-open\" "
    "target=\"_blank\" "
    "rel=\"noopener noreferrer\">Open file</a><button type=\"button\" class=\"vdl-video-close\" "
    "data-vdl=\"video-close\" aria-label=\"Close\" title=\"Close (Esc)\">×</button></div><div "
    "class=\"vdl-video-body\" data-vdl=\"video-body\"><video data-vdl=\"video-player\" controls "
    "autoplay "
    "playsinline></video><div class=\"vdl-video-failed\" data-vdl=\"video-failed\" hidden><p>This "
    "video&#39;s "
    "format can&#39;t be played here.</p><a class=\"vdl-small-button\" data-vdl=\"video-open\" "
    "target=\"_blank\" "
    "rel=\"noopener noreferrer\">Open file</a></div></div></div></div>";

std::string font_rules() {
  struct Face {
    const char* family;
    int weight;
    std::string_view asset;
  };
  const Face faces[] = {{"Barlow", 400, "barlow-400.woff2"},
                        {"Barlow", 500, "barlow-500.woff2"},
                        {"Barlow", 600, "barlow-600.woff2"},
                        {"Barlow Condensed", 600, "barlow-condensed-600.woff2"},
                        {"Barlow Condensed", 700, "barlow-condensed-700.woff2"}};
  std::string out;
  for (const Face& f : faces) {
    out += "@font-face { font-family: '";
    out += f.family;
    out += "'; font-style: normal; font-weight: " + std::to_string(f.weight) +
           "; font-display: swap; src: url(data:font/woff2;base64,";
    append_base64(out, page_asset(f.asset));
    out += ") format('woff2'); }\n";
  }
  return out;
}

// A style sheet of assets/ without its @import lines (the sheets it imports are placed
// by the document itself).
std::string sheet(std::string_view name) {
  std::string_view text = page_asset(name);
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    if (!line.starts_with("@import")) {
      out += line;
      out += '\n';
    }
    pos = end + 1;
  }
  return out;
}

enum class PageKind { kSingle, kProject };

// A little more than the JSON text of a value, so that the page is written into one
// buffer that never grows (attachments make the data element most of the page).
std::size_t json_size_estimate(const Value& v) {
  switch (v.type()) {
    case json::Type::String:
      return v.as_string().size() + v.as_string().size() / 16 + 8;
    case json::Type::Array: {
      std::size_t n = 8;
      for (const Value& item : v.items()) n += json_size_estimate(item) + 1;
      return n;
    }
    case json::Type::Object: {
      std::size_t n = 8;
      for (const auto& m : v.members())
        n += m.key.size() + m.key.size() / 16 + 12 + json_size_estimate(m.value);
      return n;
    }
    default:
      return 24;
  }
}

void data_element(std::string& out, const Value& value);

// Script text inside <script>: a "</script" in it (in a string, say) would end the
// element, so it is written as "<\/script", which means the same to the script.
void append_script(std::string& out, std::string_view text) {
  std::size_t from = 0;
  for (std::size_t at = text.find("</"); at != std::string_view::npos;
       at = text.find("</", at + 2)) {
    std::string_view rest = text.substr(at + 2, 6);
    bool is_script = rest.size() == 6;
    for (std::size_t i = 0; is_script && i < 6; ++i) is_script = (rest[i] | 0x20) == "script"[i];
    if (!is_script) continue;
    out.append(text.substr(from, at - from));
    out += "<\\/";
    from = at + 2;
  }
  out.append(text.substr(from));
}

// The whole document around the body content; the data element follows the body.
std::string document(std::string_view title, PageKind kind, std::string_view body,
                     const Value& data) {
  std::string out;
  out.reserve(body.size() + json_size_estimate(data) + 400000 + page_asset("page.js").size() +
              page_asset("nav.js").size());
  out += "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  out += "<title>";
  html::append_escaped(out, title, html::Quotes::kBoth);
  out += "</title>\n<style>\n";
  out += font_rules();
  out += sheet("palette.css");
  out += sheet("base.css");
  out += sheet("export-base.css");
  out += sheet("prose.css");
  out += sheet("checklist.css");
  out += sheet("export-page.css");
  if (kind == PageKind::kProject) out += sheet("export-project.css");
  out += sheet("export-footer.css");
  out += "</style>\n</head>\n<body>\n";
  out += body;
  data_element(out, data);
  out += '\n';
  out += kVideoViewer;
  out += "\n<script>\n";
  if (kind == PageKind::kProject) {
    append_script(out, page_asset("nav.js"));
    out += '\n';
  }
  append_script(out, page_asset("page.js"));
  out += "\n</script>\n</body>\n</html>\n";
  return out;
}

void data_element(std::string& out, const Value& value) {
  out += "<script type=\"application/json\" id=\"vdl-data\">";
  json::write_to(out, value, {.indent = 0, .escape_lt = true});
  out += "</script>";
}

Value with_kind(const Value& record, std::string_view kind) {
  std::vector<json::Member> members;
  members.push_back({"itemKind", Value(kind)});
  for (const auto& m : record.members()) {
    if (m.key == "itemKind" || m.key == "runs" || m.key == "archive") continue;
    members.push_back(m);
  }
  return Value::object(std::move(members));
}

std::string last_segment_of_folder(std::string_view path) {
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  return std::string(library::last_segment(path));
}

}  // namespace

std::string data_json(const Value& value) {
  return json::write(value, {.indent = 0, .escape_lt = true});
}

std::string static_checklist_block(const Value& checklist, std::string_view kicker,
                                   std::string_view export_id, const ItemAddress& address) {
  std::string out;
  const Value& sections = checklist["sections"];
  std::size_t total = 0;
  for (const Value& s : sections.items()) total += s["tasks"].size();
  const bool headed =
      sections.size() > 1 || (sections.size() == 1 && !blank(sections[0]["name"].as_string()));

  out += "<div class=\"vdl-checklist-page\" data-vdl=\"checklist\"";
  attr(out, "data-checklist", checklist["id"].as_string());
  if (!export_id.empty()) attr(out, "data-export", export_id);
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
  std::size_t number = 1;
  for (const Value& section : sections.items()) {
    const Value& tasks = section["tasks"];
    out += "<section class=\"vdl-section\" data-vdl=\"section\"";
    attr(out, "data-id", section["id"].as_string());
    out += '>';
    std::string steps = "<ol class=\"vdl-steps\">";
    for (const Value& step : tasks.items()) step_row(steps, step, number++, address);
    steps += "</ol>";
    if (!headed) {
      out += steps;
      out += "</section>";
      continue;
    }
    const bool open = !section["collapsed"].as_bool();
    const std::string name(utf16::trim(section["name"].as_string()));
    out += "<details data-vdl=\"section-fold\"";
    if (open) out += " open";
    out += "><summary class=\"vdl-section-head\"";
    attr(out, "title", open ? "Collapse section" : "Expand section");
    out += "><label class=\"vdl-check-all\"><input type=\"checkbox\" data-vdl=\"check-all\"";
    if (tasks.empty()) out += " disabled";
    out += " title=\"Check every step here\"";
    attr(out, "aria-label",
         "Mark every step in " + (name.empty() ? std::string("this section") : name));
    out += "><span class=\"vdl-check-face\" aria-hidden=\"true\">";
    out += kTickMark;
    out += "</span></label><span class=\"";
    out += name.empty() ? "vdl-section-name vdl-placeholder\">Untitled section"
                        : "vdl-section-name\">";
    html::append_escaped(out, name, html::Quotes::kBoth);
    out += "</span>";
    out += chevron("vdl-section-chevron");
    out +=
        "<span class=\"vdl-tools\"></span><span class=\"vdl-section-count\" "
        "data-vdl=\"section-count\">0/";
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
  if (!blank(body)) rendered = prose(body, address, true, heading_prefix, "", &tree);

  std::string out =
      "<div class=\"vdl-doc-page\" data-vdl=\"doc\"><header class=\"vdl-page-head\" "
      "data-vdl=\"page-head\">";
  kicker_line(out, {kicker, "Reference doc"});
  title_row(out, doc["name"].as_string());
  // Contents: the top-level headings of the smallest level, when there are two or more.
  std::vector<Heading> headings;
  collect_headings(tree, headings);
  int smallest = 7;
  for (const Heading& h : headings) smallest = std::min(smallest, h.level);
  std::vector<Heading> entries;
  for (Heading& h : headings) {
    if (h.level == smallest && !h.text.empty()) entries.push_back(std::move(h));
  }
  if (entries.size() >= 2) {
    out += "<nav class=\"vdl-contents\" data-vdl=\"contents\" aria-label=\"Contents\">";
    for (const Heading& e : entries) {
      out += "<a";
      attr(out, "href", "#" + e.id);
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
  if (has_picture_reference(body)) out += picture_switch();
  out += rendered.empty() ? "<div class=\"prose\"><p><em>No content yet.</em></p></div>" : rendered;
  out += "</div></div>";
  return out;
}

std::string checklist_page(const Value& copy, std::string_view kicker, std::string_view export_id) {
  std::string body = "<div class=\"wrap\">";
  body += static_checklist_block(copy, kicker, export_id, nullptr);
  body += footer();
  body += "</div>\n";
  const std::string& name = copy["name"].as_string();
  const std::string title = blank(kicker) ? name : name + " — " + std::string(kicker);
  return document(title, PageKind::kSingle, body, copy);
}

std::string doc_page(const Value& copy, std::string_view kicker) {
  std::string body = "<div class=\"wrap\">";
  body += static_doc_block(copy, kicker, nullptr, "");
  body += footer();
  body += "</div>\n";
  const std::string& name = copy["name"].as_string();
  const std::string title = blank(kicker) ? name : name + " — " + std::string(kicker);
  return document(title, PageKind::kSingle, body, with_kind(copy, "doc"));
}

std::string project_page(const Value& copy, const std::optional<std::string>& start,
                         const std::optional<std::string>& title, std::string_view export_id) {
  std::set<std::string> held;
  for (const char* list : {"checklists", "docs"}) {
    for (const Value& item : copy[list].items()) held.insert(item["id"].as_string());
  }
  ItemAddress address = [&held](const std::string& id) -> std::optional<std::string> {
    if (!held.contains(id)) return std::nullopt;
    return "#" + id;
  };
  std::string body = "<div class=\"shell\"><aside class=\"sidebar\"><div class=\"brand\">";
  body +=
      "<svg class=\"brand-mark\" width=\"18\" height=\"18\" viewBox=\"0 0 16 16\" "
      "aria-hidden=\"true\" fill=\"none\" "
      "stroke=\"currentColor\" stroke-width=\"1.8\" stroke-linecap=\"round\" "
      "stroke-linejoin=\"round\"><path "
      "d=\"M2.5 3l5.5 10 5.5-10\"/></svg>";
  body += "<span class=\"project-name\">";
  html::append_escaped(body, copy["name"].as_string(), html::Quotes::kBoth);
  body += "</span></div><nav class=\"nav\">";
  auto group = [&](const char* label, const char* list, const char* empty, bool checklists) {
    body += "<div class=\"nav-group\"><div class=\"nav-label\">";
    body += label;
    body += "</div><ul class=\"nav-list\">";
    if (copy[list].empty()) {
      body += "<li class=\"nav-empty\">";
      body += empty;
      body += "</li>";
    }
    for (const Value& item : copy[list].items()) {
      const std::string& id = item["id"].as_string();
      body += "<li class=\"nav-row\"";
      attr(body, "data-for", id);
      body += "><a class=\"nav-item\"";
      attr(body, "href", "#" + id);
      body += '>';
      html::append_escaped(body, item["name"].as_string(), html::Quotes::kBoth);
      body += "</a>";
      std::size_t steps = 0;
      if (checklists) {
        for (const Value& s : item["sections"].items()) steps += s["tasks"].size();
      }
      if (steps > 0) {
        body += "<span class=\"nav-progress\"";
        attr(body, "data-for", id);
        body += ">0/" + std::to_string(steps) + "</span>";
      }
      body += "</li>";
    }
    body += "</ul></div>";
  };
  group("Checklists", "checklists", "No checklists.", true);
  group("Docs", "docs", "No docs.", false);
  const auto folders = copy["folders"].items();
  if (!folders.empty()) {
    std::string names;
    for (std::size_t i = 0; i < folders.size(); ++i) {
      if (i > 0) names += ", ";
      names += "“" + last_segment_of_folder(folders[i].as_string()) + "”";
    }
    body += "<div class=\"nav-empty\">";
    const std::string note = folders.size() == 1
                                 ? "More files are in the shared folder " + names + "."
                                 : "More files are in the shared folders " + names + ".";
    html::append_escaped(body, note, html::Quotes::kBoth);
    body += "</div>";
  }
  body +=
      "</nav></aside><div class=\"resizer\" data-vdl=\"resizer\" role=\"separator\" "
      "aria-orientation=\"vertical\" "
      "title=\"Drag to resize · double-click to reset\"></div><main class=\"main\"";
  if (start) attr(body, "data-start", *start);
  body += '>';
  for (const Value& c : copy["checklists"].items()) {
    body += "<article class=\"item\"";
    attr(body, "id", c["id"].as_string());
    body += '>';
    body += static_checklist_block(c, "", export_id, address);
    body += "</article>";
  }
  for (const Value& d : copy["docs"].items()) {
    body += "<article class=\"item\"";
    attr(body, "id", d["id"].as_string());
    body += '>';
    body += static_doc_block(d, "", address, d["id"].as_string() + "-");
    body += "</article>";
  }
  if (copy["checklists"].empty() && copy["docs"].empty()) {
    body +=
        "<div class=\"item\" id=\"empty\"><p class=\"empty-note\">This project has nothing in it "
        "yet.</p></div>";
  }
  body += footer();
  body += "</main></div>\n";
  return document(title.value_or(copy["name"].as_string()), PageKind::kProject, body,
                  with_kind(copy, "project"));
}

Value linked_items_record(const Value& project, std::string_view kind, std::string_view id,
                          std::string_view kicker) {
  const library::ItemKey start{std::string(kind), std::string(id)};
  const ItemGraph graph = item_graph(project, start);
  auto included = [&](const std::string& k, const std::string& i) {
    if (k == start.kind && i == start.id) return true;
    for (const auto& key : graph.items) {
      if (key.kind == k && key.id == i) return true;
    }
    return false;
  };
  json::ArrayBuilder checklists, docs;
  for (const Value& c : project["checklists"].items()) {
    if (included("checklist", c["id"].as_string())) checklists.add(c);
  }
  for (const Value& d : project["docs"].items()) {
    if (included("doc", d["id"].as_string())) docs.add(d);
  }
  std::string name(utf16::trim(kicker));
  if (name.empty()) name = item_name(project, start);
  return Value::object({{"id", "export"},
                        {"name", name},
                        {"checklists", std::move(checklists).build()},
                        {"docs", std::move(docs).build()},
                        {"files", Value::array({})},
                        {"diagrams", Value::array({})},
                        {"runs", Value::array({})},
                        {"archive", Value::array({})}});
}

std::expected<BuiltPage, std::string> build_page(const Value& project, const PageRequest& request) {
  using Kind = PageRequest::Kind;
  const std::string export_id = request.export_id.empty() ? library::new_id() : request.export_id;
  const std::string kicker = request.kicker.value_or(project["name"].as_string());
  auto find = [&](std::string_view list, const std::string& id) -> const Value* {
    for (const Value& item : project[list].items()) {
      if (item["id"].as_string() == id) return &item;
    }
    return nullptr;
  };
  BuiltPage page;
  switch (request.kind) {
    case Kind::kChecklist: {
      const Value* c = find("checklists", request.id);
      if (!c) return std::unexpected("the project has no checklist with id \"" + request.id + "\"");
      const Value copy =
          fill_blank_labels(export_copy_checklist(*c, request.copy), item_names(project));
      page.html = checklist_page(copy, kicker, export_id);
      page.dialog_title = "Export checklist as HTML";
      page.file_name = export_name((*c)["name"].as_string()) + ".html";
      return page;
    }
    case Kind::kDoc: {
      const Value* d = find("docs", request.id);
      if (!d) return std::unexpected("the project has no doc with id \"" + request.id + "\"");
      const Value copy = fill_blank_labels(export_copy_doc(*d, request.copy), item_names(project));
      page.html = doc_page(copy, kicker);
      page.dialog_title = "Export doc as HTML";
      page.file_name = export_name((*d)["name"].as_string()) + ".html";
      return page;
    }
    case Kind::kLinked: {
      if (request.item_kind != "checklist" && request.item_kind != "doc") {
        return std::unexpected("a linked export starts from a checklist or a doc, not \"" +
                               request.item_kind + "\"");
      }
      const Value* item = find(request.item_kind == "doc" ? "docs" : "checklists", request.id);
      if (!item)
        return std::unexpected("the project has no " + request.item_kind + " with id \"" +
                               request.id + "\"");
      const Value record = linked_items_record(project, request.item_kind, request.id, kicker);
      const Value copy = export_copy_project(record, request.copy);
      const std::string& name = (*item)["name"].as_string();
      page.html =
          project_page(copy, request.id, blank(kicker) ? name : name + " — " + kicker, export_id);
      page.dialog_title = "Export as a web page";
      page.file_name = export_name(name) + ".html";
      return page;
    }
    case Kind::kProject: {
      const Value copy = export_copy_project(project, request.copy);
      page.html = project_page(copy, std::nullopt, std::nullopt, export_id);
      page.dialog_title = "Export project as HTML";
      page.file_name = export_name(project["name"].as_string()) + ".html";
      return page;
    }
  }
  return std::unexpected("unknown page kind");
}

std::expected<void, std::string> write_page(const Value& project, const PageRequest& request,
                                            const std::filesystem::path& path) {
  auto page = build_page(project, request);
  if (!page) return std::unexpected(page.error());
  return base::replace_file(path, page->html);
}

}  // namespace vandrel::exchange
