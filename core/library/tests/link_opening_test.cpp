/*
 * Checks the link-opening rules: when a typed address gains an https scheme, which viewer a path's
 * extension selects, and what action open_link_action, open_markdown_link_action and
 * open_resource_action choose for a target. Each test walks a table of inputs and expected
 * results, and the input is streamed into each failure so the failing row is named.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/library/link_opening.hpp"

namespace vandrel::library {
namespace {

// Only text shaped like a dotted host name gains https, and file names such as notes.txt count as
// hosts. Text with a scheme, a drive letter, a leading slash or tilde, a space in the host part,
// an empty label as in x..y or .x.y, or no dot at all is only trimmed. All-space input trims to an
// empty string.
TEST(Addresses, NormaliseAddsHttpsOnlyToBareHostNames) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  example.com  ", "https://example.com"},
      {"example.com/path?q=1", "https://example.com/path?q=1"},
      {"foo.org#frag", "https://foo.org#frag"},
      {"notes.txt", "https://notes.txt"},
      {"sub.my_host-1.co.uk/x y", "https://sub.my_host-1.co.uk/x y"},
      {"http://x.org", "http://x.org"},
      {"MAILTO:a@b.org", "MAILTO:a@b.org"},
      {"C:\\docs\\a.pdf", "C:\\docs\\a.pdf"},
      {"c:/docs/a.pdf", "c:/docs/a.pdf"},
      {"/usr/share/x.txt", "/usr/share/x.txt"},
      {"~/x.txt", "~/x.txt"},
      {"localhost", "localhost"},
      {"my file.txt", "my file.txt"},
      {"a.b c", "a.b c"},
      {"x..y", "x..y"},
      {".x.y", ".x.y"},
      {"   ", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalize_address(in), out) << in;
}

// The extension is read after any query or fragment is dropped and is matched without regard to
// case. A dot that appears only in a folder name gives kNone, and so does a trailing slash.
TEST(Addresses, ViewerKindByExtension) {
  const std::vector<std::pair<std::string, ViewerKind>> cases = {
      {"photo.JPG?x=1", ViewerKind::kPicture},
      {"C:\\v\\clip.mkv", ViewerKind::kVideo},
      {"a.pdf#page=2", ViewerKind::kPdf},
      {"notes.txt", ViewerKind::kNone},
      {"C:\\folder", ViewerKind::kNone},
      {"x.tiff", ViewerKind::kPicture},
      {"noext", ViewerKind::kNone},
      {"C:\\Docs\\manual.PDF", ViewerKind::kPdf},
      {"/v/clip.webm#t=3", ViewerKind::kVideo},
      {"/v/a.b/notes.txt", ViewerKind::kNone},
      {"/v/folder.pdf/", ViewerKind::kNone},
  };
  for (const auto& [path, kind] : cases) EXPECT_EQ(viewer_kind(path), kind) << path;
}

using K = LinkAction::Kind;

// One row per expectation. The viewer and name fields default, so rows that open no viewer only
// need to state kind and target.
struct ActionCase {
  const char* what;
  LinkAction action;
  K kind;
  std::string target;
  ViewerKind viewer = ViewerKind::kNone;
  std::string name = {};
};

// An internal vdl: link gives kIgnore through open_link_action but kInternal through the markdown
// variant. Markdown targets are percent-decoded except for web addresses. A viewer's name is the
// label when one is given; otherwise it is the last path segment, and any query stays on it.
TEST(OpeningLinks, DecidesWhatToOpen) {
  const std::vector<ActionCase> cases = {
      {"only spaces", open_link_action("   "), K::kNothing, ""},
      {"only the scheme", open_link_action("https://"), K::kNothing, "https://"},
      {"host and path", open_link_action("example.com/a"), K::kUrl, "https://example.com/a"},
      {"bare file name with a dot", open_link_action("notes.txt"), K::kUrl, "https://notes.txt"},
      {"pdf on disk", open_link_action("C:/docs/plan.PDF"), K::kViewer, "C:/docs/plan.PDF",
       ViewerKind::kPdf, "plan.PDF"},
      {"picture with a query", open_link_action("C:\\pics\\photo.JPG?x=1"), K::kViewer,
       "C:\\pics\\photo.JPG?x=1", ViewerKind::kPicture, "photo.JPG?x=1"},
      {"labelled video", open_link_action("D:\\v\\clip.mp4", "Intro"), K::kViewer,
       "D:\\v\\clip.mp4", ViewerKind::kVideo, "Intro"},
      {"other file", open_link_action(" /home/u/notes.txt "), K::kPath, "/home/u/notes.txt"},
      {"internal link reaching open link", open_link_action("vdl:doc/x"), K::kIgnore, "vdl:doc/x"},
      {"mail", open_link_action("mailto:a@b.org"), K::kUrl, "mailto:a@b.org"},
      {"markdown: internal", open_markdown_link_action("vdl:checklist/c1"), K::kInternal,
       "vdl:checklist/c1"},
      {"markdown: encoded drive path", open_markdown_link_action("C:/My%20Files/plan.pdf"),
       K::kViewer, "C:/My Files/plan.pdf", ViewerKind::kPdf, "plan.pdf"},
      {"markdown: web address stays encoded", open_markdown_link_action("https://x.org/a%20b"),
       K::kUrl, "https://x.org/a%20b"},
      {"resource: doc", open_resource_action("doc", "d1", ""), K::kInternal, "d1"},
      {"resource: blank web", open_resource_action("web", "  ", "Site"), K::kNothing, ""},
      {"resource: unlabelled picture", open_resource_action("file", "C:\\a\\b.png", ""), K::kViewer,
       "C:\\a\\b.png", ViewerKind::kPicture, "b.png"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.action.kind, c.kind) << c.what;
    EXPECT_EQ(c.action.target, c.target) << c.what;
    EXPECT_EQ(c.action.viewer, c.viewer) << c.what;
    EXPECT_EQ(c.action.name, c.name) << c.what;
  }
  // The markdown variant also splits an internal target into an ItemKey holding the kind and the
  // id.
  EXPECT_EQ(open_markdown_link_action("vdl:checklist/c1").item, (ItemKey{"checklist", "c1"}));
}

}  // namespace
}  // namespace vandrel::library
