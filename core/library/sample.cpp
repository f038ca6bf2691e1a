/*
 * Builds a ready-made sample library: one project holding one checklist with two sections of steps
 * and one doc, with empty files, diagrams, runs and archives, and that checklist selected. Every
 * id comes from the `new_id` callback, so a caller can pass a predictable generator and get
 * predictable ids. The small helpers build each record with its keys in a fixed order. The
 * overload without arguments draws ids from seams::fresh_id.
 */
#include "core/library/sample.hpp"

#include "core/library/store_seams.hpp"

namespace vandrel::library {
namespace {

using json::Value;

// Keys are added in the order given, into a builder sized for exactly that many members.
Value object(std::initializer_list<std::pair<const char*, Value>> members) {
  json::ObjectBuilder b(members.size());
  for (const auto& [key, value] : members) b.add(key, value);
  return std::move(b).build();
}

Value array(std::initializer_list<Value> items) { return Value::array(std::vector<Value>(items)); }

// Every sample web resource points at the same kSampleVideoAddress; only the label differs.
Value web_resource(const std::function<std::string()>& new_id, const char* label) {
  return object(
      {{"id", new_id()}, {"label", label}, {"kind", "web"}, {"target", kSampleVideoAddress}});
}

// The default empty array gives every step a `resources` key, even when it has no links.
Value step(const std::function<std::string()>& new_id, const char* title, const char* details,
           Value resources = Value::array({})) {
  return object(
      {{"id", new_id()}, {"title", title}, {"details", details}, {"resources", resources}});
}

// Sections start expanded, with `collapsed` stored as false.
Value section(const std::function<std::string()>& new_id, const char* name, Value tasks) {
  return object({{"id", new_id()}, {"name", name}, {"collapsed", false}, {"tasks", tasks}});
}

// One line per element; each line ends with a line break, so the body ends with one.
constexpr const char* kDocLines[] = {
    "The booth feeds two zones. Nothing here needs checking off — it's",
    "just here so you know what you're looking at.",
    "",
    "## Signal path",
    "",
    "- **Stage boxes** run to the snake under the platform",
    "- The snake terminates at the **booth patch panel**",
    "- From there into the **board**, then out to:",
    "  - Main speakers (left / right)",
    "  - Monitor sends",
    "  - The lobby feed",
    "",
    "## Common gotchas",
    "",
    "- Channel 7 is the wireless handheld — it lives on a **different battery** than",
    "  the lapel packs.",
    "- If the lobby goes quiet but the room is fine, check the **zone 2 knob** on the",
    "  amp rack before assuming a dead speaker.",
};

}  // namespace

Value sample_library(const std::function<std::string()>& new_id) {
  std::string body;
  // Empty elements become empty lines, which separate the paragraphs, headings and lists of the
  // Markdown body.
  for (const char* line : kDocLines) {
    body += line;
    body += '\n';
  }
  Value doc = object({{"id", new_id()},
                      {"name", "How the sound system is wired"},
                      {"body", body},
                      {"resources", Value::array({})}});

  Value before_doors = section(
      new_id, "Before doors open",
      array({step(new_id, "Unlock the building & turn on lights",
                  "Main door key is on the blue lanyard in the lockbox (code 5-7-9-0). Light "
                  "switches are in the panel just inside the foyer — flip all of them up."),
             step(new_id, "Power on the sound board",
                  "Turn on the wall power first, then the board, then the speakers — in that "
                  "order to avoid a loud pop. Wait for the board to finish booting before "
                  "touching faders.",
                  array({web_resource(new_id, "Sound board walkthrough (video)")}))}));
  Value hospitality = section(
      new_id, "Hospitality",
      array({step(new_id, "Set up the coffee station",
                  "Two urns: one regular, one decaf. Fill to the line, one scoop of grounds per "
                  "marked level. Start them by 8:15 so they're ready before people arrive."),
             step(new_id, "Put out welcome signage",
                  "Sandwich board by the main entrance, plus the directional sign at the "
                  "parking lot corner.")}));

  // The id is drawn before the checklist is built so the same id can also fill `active` below.
  std::string checklist_id = new_id();
  Value checklist = object(
      {{"id", checklist_id},
       {"name", "Sunday Service Setup"},
       {"description",
        "Everything that needs doing **before 9:00am**. Work top to bottom — the sound board "
        "needs a few minutes to boot, so start that early."},
       {"resources", array({web_resource(new_id, "Full setup walkthrough (video)")})},
       {"sections", array({before_doors, hospitality})}});

  // Kept separately so `activeProjectId` names this project.
  std::string project_id = new_id();
  Value project = object({{"id", project_id},
                          {"name", "Sunday Service"},
                          {"checklists", array({checklist})},
                          {"docs", array({doc})},
                          {"files", Value::array({})},
                          {"diagrams", Value::array({})},
                          {"runs", Value::array({})},
                          {"archive", Value::array({})}});

  // `active` has the same kind/id object shape that ItemRef::make builds, so the sample opens on
  // its checklist.
  return object({{"projects", array({project})},
                 {"activeProjectId", project_id},
                 {"active", object({{"kind", "checklist"}, {"id", checklist_id}})},
                 {"archive", Value::array({})}});
}

// Each call draws fresh ids, so two sample libraries never share record ids.
Value sample_library() {
  return sample_library([] { return seams::fresh_id(); });
}

}  // namespace vandrel::library
