// The tip list, its placeholders and the choice of the next tip.
#include "core/update/tips.hpp"

#include <algorithm>
#include <random>
#include <utility>

#include "core/json/value.hpp"

namespace vandrel::update {

namespace {

// The function-local static is built on the first call and never changed afterwards. The returned
// reference, and the Tip pointers find_tip hands out, stay valid for the rest of the program. The
// order listed here is the order all_tips reports, and the order shuffled_tip_ids shuffles from.
// So with a fixed seed, adding or moving a tip changes the whole permutation.
const std::vector<Tip>& tip_list() {
  // Every string_view points at a string literal, which lives for the whole program, so ids, views
  // and texts can be handed out without copies. An empty views list, as in "settings-key" and
  // "find-anything", suits every view. Ids must be unique because find_tip stops at the first
  // match.
  static const std::vector<Tip> tips = {
      {"option-click-edit",
       {"checklist", "doc"},
       "{alt}+click any writing — a doc, a checklist's description, a step's explanation — to "
       "start editing right at that spot."},
      {"command-enter", {"checklist", "doc"}, "{mod}Enter closes whichever editor is open."},
      {"bold-italic",
       {"checklist", "doc"},
       "{mod}B and {mod}I make the selected words bold or italic."},
      {"inline-code",
       {"checklist", "doc"},
       "{mod}E marks the selected words as code, for a command or a file name."},
      {"text-size",
       {"checklist", "doc", "none"},
       "{mod}+ and {mod}− change the text size. {mod}0 puts it back."},
      {"settings-key", {}, "{mod}, opens Settings."},
      {"drop-picture",
       {"checklist", "doc"},
       "Drop a picture into an open editor, a step's or a doc's, and it appears right there, kept "
       "by the app so it can't go missing. Drag its corner to resize it."},
      {"drop-file",
       {"checklist", "doc", "none"},
       "Drop a file on the sidebar to add it to Files. Drop it on a checklist step, or into a doc "
       "you're editing, and it's attached right there instead."},
      {"link-folder",
       {"checklist", "doc", "none"},
       "Link folders to the project with the folder button beside External folders — as many as "
       "you like. A shared Dropbox, Google Drive, OneDrive or iCloud folder works too, so files "
       "your team adds there show up here."},
      {"attach-project-file",
       {"checklist"},
       "+ File, in a step's Resources, offers the files the project already has, linked folders' "
       "included, so there's no hunting for them on disk."},
      {"diagram-save-to",
       {"diagram"},
       "The canvas's ☰ menu saves a diagram to your computer as an Excalidraw or draw.io file to "
       "keep editing elsewhere, or as an SVG, PNG or PDF. The SVG and PNG keep the drawing inside, "
       "so they can be brought back in and edited. {mod}S saves the diagram itself."},
      {"diagram-to-files",
       {"diagram"},
       "Add to Files, in a diagram's ⋯ menu, saves the drawing, or just the part you've selected, "
       "as a PDF, PNG or SVG to print or send."},
      {"rename-step", {"checklist"}, "Click a step's title to rename it in place."},
      {"import-diagram",
       {"checklist", "doc", "none"},
       "Bring in a drawing from the ⋯ menu beside Diagrams: an Excalidraw or draw.io file, a "
       "Mermaid chart (.mmd), or a PNG or SVG saved from either app with its drawing inside."},
      {"diagram-grouped-text",
       {"diagram"},
       "Double-click the words in a shape to edit them, even when the shape sits inside a group. "
       "To select one shape in a group without editing it, hold {ctrl} as you click."},
      {"diagram-tab-text",
       {"diagram"},
       "While typing in a shape, press Tab to move on to the next shape's words, row by row, or "
       "Shift+Tab to go back. Inside a group, such as a table, Tab stays within it."},
      {"diagram-copy",
       {"diagram"},
       "Save copy in the diagram editor, or {copy}, starts a new drawing from an existing one, and "
       "leaves the original alone."},
      {"popout-window",
       {"checklist", "doc", "none"},
       "Put a checklist or doc in a window of its own to work on two side by side: the window "
       "button at the top of the page, a right-click in the sidebar, or {window}. To bring it "
       "back, use the arrow button in that window, or Bring back in the main window."},
      {"popout-diagram",
       {"diagram"},
       "The window button at the top of the diagram editor moves a saved drawing into a window of "
       "its own, to work on beside a checklist or doc. The arrow button there brings it back."},
      {"rename-diagram-name-box",
       {"diagram"},
       "Rename a diagram in the name box at the top of the editor. The new name follows it to "
       "every page it's on."},
      {"drop-into-folder",
       {"checklist", "doc", "none"},
       "Drag a file, checklist, doc or diagram onto one of your External folders to save a copy "
       "there, where anyone who shares that folder can see it."},
      {"sidebar-folders",
       {"checklist", "doc", "none"},
       "New folder, in the ⋯ menu beside a section's +, makes a folder for its checklists, docs, "
       "diagrams or files. Drag items onto a folder to file them, or back among the section's "
       "loose items to take them out; the folder stays. Folders can go inside folders too."},
      {"arrange-sidebar",
       {"checklist", "doc", "none"},
       "The ⋯ menu beside each section arranges it by name, by date added, or with the most or "
       "least recently changed first. Each section keeps its own choice."},
      {"fold-doc-sections",
       {"doc"},
       "Click a heading in a doc to fold away what's under it. Click again to show it. Smaller "
       "headings beneath it stay inside their section."},
      {"doc-contents",
       {"doc"},
       "A doc with two or more headings gets a Contents row across the top. Click an entry to jump "
       "to that section."},
      {"edit-link",
       {"checklist", "doc"},
       "Put the cursor in a link while editing and a bar appears: Edit changes its words or "
       "address, Go to follows it."},
      {"hover-e-edit", {"checklist"}, "Point at a step and press E to open its editor."},
      {"fold-all",
       {"doc"},
       "Fold all, at the end of a doc's Contents row, folds every section at once; it turns into "
       "Open all to bring them back. A doc remembers what you folded."},
      {"heading-levels",
       {"doc"},
       "H1 in the editor's toolbar makes a heading that folds and is listed in a doc's Contents. "
       "H2 under it makes a subheading that stays inside its section."},
      {"doc-markdown",
       {"doc"},
       "Export on a doc can save it as Markdown, plain text any editor opens. The ⋯ menu beside "
       "Docs brings a .md or .txt file in as a doc."},
      {"export-linked",
       {"checklist", "doc"},
       "Exporting a checklist or doc as a web page can bring along the checklists and docs it "
       "links to, so the links work in the file. The Export panel lists what would come."},
      {"video-viewer",
       {"checklist", "doc", "none"},
       "Video files play right in the app: click one in Files, on a step or in the writing. Open "
       "in default app is there if a format won't play. Exported web pages play them the same "
       "way."},
      {"file-viewer",
       {"checklist", "doc", "none"},
       "Pictures and PDFs open right in the app too, the same as videos. Pinch to zoom, or click a "
       "picture for full size. Press Escape to close one, or use Open in default app to see it in "
       "its usual program."},
      {"arrange-linked-folders",
       {"checklist", "doc", "none"},
       "External folders can be arranged too: the ⋯ beside the heading sorts their files by name, "
       "by when they arrived on this computer, or with the most or least recently changed first."},
      {"drag-file-to-resources",
       {"checklist", "doc", "none"},
       "Drag a file from Files in the sidebar onto a step or a Resources area to attach it there."},
      {"drag-into-subfolders",
       {"checklist", "doc", "none"},
       "While dragging into the sidebar, hold near its top or bottom edge to scroll, and rest on a "
       "folded folder to open it. An external folder's subfolders take drops too."},
      {"diagram-text-size",
       {"diagram"},
       "In a diagram, under Font size in the panel on the left, the number with ▾ opens more sizes "
       "than S, M, L and XL, from 4 to 72. Pick one to resize the selected words, or the words you "
       "are typing, without stopping. With nothing selected it sets the size of the next words you "
       "write."},
      {"rename-file",
       {"checklist", "doc", "none"},
       "To rename a file, point at it in Files and click the pencil, or right-click it. The new "
       "name shows everywhere the file is used, and a copy the app keeps takes that name on disk "
       "too."},
      {"link-back",
       {"checklist", "doc"},
       "After following a link to another checklist or doc, \"Back to …\" across the top takes you "
       "back. So does {back}."},
      {"send-feedback",
       {"checklist", "doc", "none"},
       "Something wrong, or missing? Send feedback from the About box — it goes straight to the "
       "person who makes the app."},
      {"find-anything",
       {},
       "{mod}K, or Find Anything… in the View menu, finds a checklist, step, doc or drawing in "
       "any project. The arrow keys and Enter open what it finds."},
  };
  return tips;
}

// This is a linear scan that returns the first tip with the id. It returns nullptr for an id no
// tip has, which is how next_tip passes over ids in an order that no longer name a tip.
const Tip* find_tip(std::string_view id) {
  for (const Tip& tip : tip_list()) {
    if (tip.id == id) return &tip;
  }
  return nullptr;
}

}  // namespace

// The span views the static vector directly. It stays valid because the vector is never modified
// after construction.
std::span<const Tip> all_tips() { return tip_list(); }

// These are plain case-sensitive substring checks anywhere in the text, so any agent containing
// "Mac" matches, while a lowercase "mac" does not.
bool is_apple_agent(std::string_view user_agent) {
  return user_agent.find("Mac") != std::string_view::npos ||
         user_agent.find("iPhone") != std::string_view::npos ||
         user_agent.find("iPad") != std::string_view::npos;
}

std::string fill_placeholders(std::string_view text, bool apple) {
  // On Apple systems {mod} becomes "⌘" with no plus, so "{mod}B" reads "⌘B". Elsewhere it becomes
  // "Ctrl+", giving "Ctrl+B". {ctrl} also maps to ⌘ on Apple systems.
  static const std::pair<std::string_view, std::string_view> apple_keys[] = {
      {"{mod}", "⌘"},    {"{alt}", "Option"}, {"{ctrl}", "⌘"},
      {"{copy}", "⇧⌘S"}, {"{window}", "⌘⇧N"}, {"{back}", "⌘["}};
  static const std::pair<std::string_view, std::string_view> other_keys[] = {
      {"{mod}", "Ctrl+"},           {"{alt}", "Alt"},
      {"{ctrl}", "Ctrl"},           {"{copy}", "Ctrl+Shift+S"},
      {"{window}", "Ctrl+Shift+N"}, {"{back}", "Alt+←"}};
  // Both arrays have the same type and length, so the conditional binds a reference to one of them
  // without copying.
  const auto& keys = apple ? apple_keys : other_keys;
  std::string out;
  // Reserving the input size is only an estimate, since replacements can be longer or shorter; the
  // string grows as needed.
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    bool replaced = false;
    if (text[i] == '{') {
      for (const auto& [name, value] : keys) {
        // starts_with on the remaining text matches only a complete name. A "{" that begins no
        // known name, such as "{mo" or "{other}", is copied literally, and scanning resumes at the
        // next character. For example, "{mod}Enter" on other systems matches at i=0, appends
        // "Ctrl+", jumps i by 5 to 'E', and ends as "Ctrl+Enter".
        if (text.substr(i).starts_with(name)) {
          out += value;
          i += name.size();
          replaced = true;
          break;
        }
      }
    }
    // Unmatched bytes are copied one at a time, so multi-byte UTF-8 characters such as "—" or "⋯"
    // pass through intact.
    if (!replaced) out += text[i++];
  }
  return out;
}

bool suits(const Tip& tip, std::string_view view) {
  // The view must equal one of the listed names exactly. A view string that matches no listed name
  // still suits the tips with an empty list.
  return tip.views.empty() || std::ranges::find(tip.views, view) != tip.views.end();
}

std::vector<std::string> shuffled_tip_ids(std::uint64_t seed) {
  std::vector<std::string> ids;
  for (const Tip& tip : tip_list()) ids.emplace_back(tip.id);
  // The standard fixes mt19937_64's output for a seed, but leaves uniform_int_distribution's
  // mapping to the library. So a seed reproduces the same order only with the same standard
  // library.
  std::mt19937_64 random(seed);
  // Fisher–Yates with an unbiased index for each step.
  for (std::size_t i = ids.size(); i > 1; --i) {
    // At step i the index ranges over 0..i-1, including i-1 itself, so an element may stay in
    // place; slot i-1 is final afterwards. With zero or one id the loop never runs.
    std::uniform_int_distribution<std::size_t> pick(0, i - 1);
    std::swap(ids[i - 1], ids[pick(random)]);
  }
  return ids;
}

std::optional<std::string> next_tip(std::span<const std::string> order, std::string_view view,
                                    std::optional<std::string_view> after,
                                    std::span<const std::string> dismissed) {
  // order is narrowed to ids that name a known tip suiting the view, keeping order's sequence. The
  // views point into order's strings, so they are valid only while order is.
  std::vector<std::string_view> for_view;
  for (const std::string& id : order) {
    const Tip* tip = find_tip(id);
    if (tip != nullptr && suits(*tip, view)) for_view.emplace_back(id);
  }
  // Returning here also keeps the modulo below from dividing by zero.
  if (for_view.empty()) return std::nullopt;
  std::size_t start = 0;
  // When after names no tip of this view, for instance a tip of another view, start stays 0 and
  // the walk begins at the first tip.
  if (after) {
    const auto at = std::ranges::find(for_view, *after);
    if (at != for_view.end()) start = std::size_t(at - for_view.begin()) + 1;
  }
  // The walk goes once round, wrapping with modulo. With for_view [a,b,c], after c and a
  // dismissed, start is 3: index 0 gives a, which is dismissed, then index 1 gives b, which is
  // returned. With after b and both a and c dismissed, nothing qualifies and the result is none.
  for (std::size_t k = 0; k < for_view.size(); ++k) {
    const std::string_view id = for_view[(start + k) % for_view.size()];
    // after is passed over even when it is the only tip left, so the same tip never comes twice in
    // a row.
    if (after && id == *after) continue;
    if (std::ranges::find(dismissed, id) != dismissed.end()) continue;
    // The result is copied into a string because id points into the caller's order.
    return std::string(id);
  }
  return std::nullopt;
}

std::vector<std::string> read_dismissed(std::string_view text) {
  json::Value v;
  try {
    v = json::parse(text);
  } catch (const json::ParseError&) {
    // Text that fails to parse, including an empty one, gives an empty set.
    return {};
  }
  std::vector<std::string> ids;
  for (const json::Value& item : v.items()) {
    // A single non-string entry discards the whole list rather than keeping the strings around it.
    if (!item.is_string()) return {};
    ids.push_back(item.as_string());
  }
  return ids;
}

}  // namespace vandrel::update
