/*
 * Builds the single self-contained HTML file of an exported page into one string. document()
 * writes the head and then the body. The head holds font faces as base64 data addresses and the
 * asset style sheets with their @import lines removed. The body holds the given content, the JSON
 * data element, the video viewer and the page scripts. The buffer is reserved once, sized with
 * json_size_estimate. Script text goes through append_script and the data element escapes "<", so
 * no embedded text can close its element early; with_kind and data_json shape and write records
 * the way that element carries them.
 */
#include "core/exchange/page_document.hpp"

#include "core/base/html_escape.hpp"
#include "core/exchange/export_copy.hpp"
#include "core/exchange/page_assets.hpp"
#include "vandrel/app_info.hpp"

namespace vandrel::exchange {
using json::Value;

namespace {

// The video dialog starts hidden; as with the blocks, its data-vdl values are the hooks the page
// scripts bring to life.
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

// Writes one @font-face rule per entry, each embedding the whole woff2 file as base64 so the page
// fetches no font. With font-display swap, text shows in a fallback face until the font is ready.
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
  // Splits on '\n' by hand. A last line without a newline still gets one, and pos = end + 1 steps
  // past the end to stop the loop. Only lines beginning with "@import" at the first column are
  // dropped; an indented one is kept.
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

// A little more than the JSON text of a value, so that the page is written into one
// buffer that never grows (attachments make the data element most of the page).
std::size_t json_size_estimate(const Value& v) {
  // Recurses over the value. A string counts its size, plus a sixteenth of it, plus 8: a 1600-byte
  // string gives 1600 + 100 + 8 = 1708. Each array item adds 1 more, and each object member adds
  // its key with the same margin plus 12. Numbers, booleans and null count 24.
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
  // Checks each "</" for "script" after it, ignoring ASCII case via | 0x20, so "</SCRIPT" is
  // caught too. On a match it copies the text up to the "<", writes "<\/" and resumes at the
  // letters, so "a</Script>" becomes "a<\/Script>". A "</" with fewer than six characters after it
  // is left as is.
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
}  // namespace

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
  // The sheets go in a fixed order, so a later one wins over an earlier rule of equal specificity;
  // the project sheet is added only on project pages.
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
  // The data element sits after the body content and before the script element, so it is already
  // parsed when the inline scripts run.
  data_element(out, data);
  out += '\n';
  out += kVideoViewer;
  out += "\n<script>\n";
  // The sidebar script goes only on project pages, ahead of page.js in the same script element.
  if (kind == PageKind::kProject) {
    append_script(out, page_asset("nav.js"));
    out += '\n';
  }
  append_script(out, page_asset("page.js"));
  out += "\n</script>\n</body>\n</html>\n";
  return out;
}

namespace {

void data_element(std::string& out, const Value& value) {
  out += "<script type=\"application/json\" id=\"vdl-data\">";
  json::write_to(out, value, {.indent = 0, .escape_lt = true});
  out += "</script>";
}

}  // namespace

std::string made_with_footer() {
  std::string out = "<footer class=\"made-with\">Made with <a";
  html::append_attribute(out, "href", app_info::site_url);
  out +=
      " target=\"_blank\" rel=\"noopener noreferrer\">Vandrel</a> — a desktop app for walking your "
      "team through "
      "setting up an event.</footer>";
  return out;
}

// Puts "itemKind" first, then every other member in its original order. Any existing itemKind is
// dropped, so a record never carries two kinds; runs and archive are dropped as well.
Value with_kind(const Value& record, std::string_view kind) {
  std::vector<json::Member> members;
  members.push_back({"itemKind", Value(kind)});
  for (const auto& m : record.members()) {
    if (m.key == "itemKind" || m.key == "runs" || m.key == "archive") continue;
    members.push_back(m);
  }
  return Value::object(std::move(members));
}

std::string data_json(const Value& value) {
  return json::write(value, {.indent = 0, .escape_lt = true});
}

}  // namespace vandrel::exchange
