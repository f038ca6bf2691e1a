// The exports that write more than one page: the project file (members, attachments,
// drawings), the folder export (names, shared copies, failures) and the Markdown export,
// with the streaming of embedded files under all of them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "core/exchange/embedded.hpp"
#include "core/exchange/export_plan.hpp"
#include "core/exchange/folder_export.hpp"
#include "core/exchange/markdown_export.hpp"
#include "core/exchange/project_file.hpp"
#include "core/library/data_folder.hpp"
#include "core/library/pictures.hpp"

namespace vandrel::exchange {
namespace {
namespace fs = std::filesystem;
using json::Value;

// Reads the whole file as bytes; if the file cannot be opened the stream yields nothing and the
// result is empty.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Gives each test its own folder under the temp directory, named from the process id and the test
// name. The folder holds a data folder with the pictures and drawings folders, plus an empty out
// folder. Anything left from an earlier run is removed first. SetUp also writes the 7-byte picture
// data/images/plan.png that the sample projects refer to.
class Exports : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("vandrel-project-exports-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    data_ = root_ / "data";
    out_ = root_ / "out";
    fs::create_directories(library::pictures_folder(data_));
    fs::create_directories(library::drawings_folder(data_));
    fs::create_directories(out_);
    write("data/images/plan.png", "PNGDATA");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Writes bytes to a path under the test root, making parent folders first. It returns the full
  // path so that path can be put into project JSON.
  std::string write(const std::string& rel, std::string_view bytes) {
    const fs::path p = root_ / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  std::string path(const std::string& rel) const { return (root_ / rel).string(); }

  // Builds copy options for the given attachment mode. The log joins what and target with a space
  // and ignores its third argument, so tests compare logs as plain strings.
  CopyOptions copy(AttachmentMode mode) {
    CopyOptions o;
    o.mode = mode;
    o.data_folder = data_;
    o.log = [this](std::string_view what, std::string_view target, std::string_view) {
      logged_.push_back(std::string(what) + " " + std::string(target));
    };
    return o;
  }

  fs::path root_, data_, out_;
  std::vector<std::string> logged_;
};

// A project using a file from a checklist's step, a doc and the Files list, a stored
// picture and two drawings (one listed, one only placed on a page).
Value sample_project(const std::string& manual) {
  // The manual path is pasted into the JSON text twice: as a link target in t1's details and as
  // f1's target. It must therefore contain no characters that JSON needs escaped. t1's details
  // also place diagram-b's picture, which has no files in the data folder.
  return json::parse(R"J({"id":"p1","name":"Spring Fair",
    "checklists":[{"id":"c1","name":"Setup","description":"![Plan](images/plan.png)",
      "resources":[{"id":"r1","label":"","kind":"doc","target":"d1"}],
      "sections":[{"id":"s1","name":"","collapsed":false,"tasks":[{"id":"t1","title":"Read",
        "details":"[the manual](<)J" +
                     manual + R"J(>) and ![](images/diagram-b.svg)","resources":[]}]}]}],
    "docs":[{"id":"d1","name":"Wiring","body":"See [setup](vdl:checklist/c1)."}],
    "files":[{"id":"f1","label":"Manual","kind":"file","target":")J" +
                     manual + R"J("}],
    "diagrams":[{"id":"diagram-a","name":"Stage"}],
    "runs":[{"id":"run1","checklistId":"c1"}],
    "archive":[{"kind":"doc","item":{"id":"d0","name":"Old"}}],
    "groups":[{"id":"g1","name":"G"}]})J");
}

TEST_F(Exports, TheProjectFileHoldsItsMembersInOrderWithDrawingsLast) {
  const std::string manual = write("manual.pdf", "%PDF manual");
  write("data/diagrams/diagram-a.excalidraw", R"({"type":"excalidraw","elements":[]})");
  write("data/images/diagram-a.svg", "<svg>light</svg>");
  write("data/images/diagram-a-dark.svg", "<svg>dark</svg>");
  // diagram-b is placed on a page but its scene is gone: left out, and logged.
  const Value project = sample_project(manual);

  // write_project_file streams into a string through a StreamSink, so the written text can be
  // checked directly.
  std::ostringstream text;
  StreamSink sink(text);
  ASSERT_TRUE(write_project_file(project, copy(AttachmentMode::kEmbed), sink));
  // itemKind comes first, then the project's own members; runs is dropped and drawingFiles is
  // added last.
  EXPECT_TRUE(text.str().starts_with("{\n  \"itemKind\": \"project\",\n  \"id\": \"p1\",\n"));
  const Value file = json::parse(text.str());
  std::vector<std::string> keys;
  for (const auto& m : file.members()) keys.push_back(m.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"itemKind", "id", "name", "checklists", "docs", "files",
                                            "diagrams", "archive", "groups", "drawingFiles"}));
  EXPECT_EQ(file["archive"], project["archive"]);
  // Blank labels of item resources are filled in; pictures travel inside.
  EXPECT_EQ(file["checklists"][0]["resources"][0]["label"].as_string(), "Wiring");
  EXPECT_EQ(library::data_url_bytes(file["files"][0]["data"].as_string()), "%PDF manual");
  const std::string& description = file["checklists"][0]["description"].as_string();
  // The picture at images/plan.png is replaced by its bytes as a PNG data URL.
  EXPECT_NE(description.find("data:image/png;base64,UE5HREFUQQ=="), std::string::npos);

  // Only diagram-a has a scene file, so it alone is carried, with its scene parsed as JSON and
  // both its light and dark SVG text.
  ASSERT_EQ(file["drawingFiles"].size(), 1u);
  const Value& drawing = file["drawingFiles"][0];
  EXPECT_EQ(drawing["id"].as_string(), "diagram-a");
  EXPECT_EQ(drawing["scene"]["type"].as_string(), "excalidraw");
  EXPECT_EQ(drawing["svg"].as_string(), "<svg>light</svg>");
  EXPECT_EQ(drawing["darkSvg"].as_string(), "<svg>dark</svg>");
  // The placed drawing without files: its picture stays a reference, its scene is not
  // carried; both are logged.
  EXPECT_EQ(logged_, (std::vector<std::string>{"Could not embed image images/diagram-b.svg",
                                               "Could not carry a drawing diagram-b"}));
  // The drawing ids list the listed diagram first, then the one that is only placed on a page.
  EXPECT_EQ(project_drawing_ids(project), (std::vector<std::string>{"diagram-a", "diagram-b"}));

  // The streamed text is the value written with two-space indentation.
  EXPECT_EQ(
      text.str(),
      json::write(project_file_value(project, copy(AttachmentMode::kEmbed)), {.indent = 2}) + "\n");
}

TEST_F(Exports, AttachmentsLeftOutAreNamedButNotCarried) {
  const std::string manual = write("manual.pdf", "%PDF manual");
  // kLeaveOut keeps f1's path without data and turns the step's link to the manual into plain text
  // with a note.
  const Value file = project_file_value(sample_project(manual), copy(AttachmentMode::kLeaveOut));
  EXPECT_FALSE(file["files"][0].has("data"));
  EXPECT_EQ(file["files"][0]["target"].as_string(), manual);
  EXPECT_TRUE(file["checklists"][0]["sections"][0]["tasks"][0]["details"].as_string().starts_with(
      "the manual (file not included in this export)"));
  EXPECT_FALSE(file.has("runs"));
}

TEST_F(Exports, AProjectFileIsWrittenWholeOrNotAtAll) {
  // 300001 bytes is more than the 196608 bytes the embed test below treats as the encoder's block.
  const std::string manual = write("manual.pdf", std::string(300001, 'm'));
  const fs::path target = out_ / "fair.vdl";
  std::uint64_t done = 0, total = 0;
  // The progress callback gets bytes done and the total, and only the last call is kept. The total
  // is 2 × 300001 + 7 = 600009.
  ASSERT_TRUE(write_project_file(sample_project(manual), copy(AttachmentMode::kEmbed), target,
                                 [&](std::uint64_t d, std::uint64_t t) { done = d, total = t; }));
  // The manual appears twice (a step's link and the Files list): read twice, streamed;
  // the picture (7 bytes) too.
  EXPECT_EQ(total, 2 * 300001u + 7);
  EXPECT_EQ(done, total);
  const Value file = json::parse(slurp(target));
  EXPECT_EQ(library::data_url_bytes(file["files"][0]["data"].as_string()),
            std::string(300001, 'm'));

  // A missing folder: an error naming it, and nothing written anywhere.
  auto failed = write_project_file(sample_project(manual), copy(AttachmentMode::kEmbed),
                                   out_ / "no" / "x.vdl");
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().find("no/x.vdl"), std::string::npos) << failed.error();
  EXPECT_EQ(std::distance(fs::directory_iterator(out_), {}), 1);
}

TEST(Embeds, StreamingWritesTheSameBase64AsInMemoryForEveryTail) {
  const fs::path dir = fs::temp_directory_path() / ("vandrel-embeds-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Sizes around the encoder's block (a multiple of three) and its tails.
  for (std::size_t size : {0u, 1u, 2u, 3u, 4u, 196607u, 196608u, 196609u, 400000u}) {
    std::string bytes(size, '\0');
    // The byte values vary along the file, so a block written out of place or twice changes the
    // output.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
    const fs::path file = dir / "f.bin";
    std::ofstream(file, std::ios::binary) << bytes;
    Embeds embeds;
    // address puts a reference to the file into the text. write streams the text with that
    // reference replaced by the file's base64 data URL, and expand does the same in memory. Both
    // must equal the base64 of the bytes encoded in one go.
    const std::string text = "a " + embeds.address(file, "f.bin") + " b";
    std::ostringstream streamed;
    StreamSink sink(streamed);
    embeds.write(text, sink);
    std::string expected;
    append_base64(expected, bytes);
    // A .bin file is labelled application/octet-stream.
    EXPECT_EQ(streamed.str(), "a data:application/octet-stream;base64," + expected + " b") << size;
    EXPECT_EQ(embeds.expand(text), streamed.str()) << size;
  }
  // A file removed after it was named fails the write, naming it; an atomic write then
  // leaves nothing.
  Embeds embeds;
  const fs::path gone = dir / "gone.bin";
  std::ofstream(gone) << "x";
  // The file is read only when the text is written, not when it is named, so removing it in
  // between makes the write fail.
  const std::string text = embeds.address(gone, "gone.bin");
  fs::remove(gone);
  // write_atomically hands the callback a sink for the target. When the callback's write fails, no
  // out.html is left in the folder.
  auto written = write_atomically(dir / "out.html", [&](Sink& s) { embeds.write(text, s); });
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().find("gone.bin"), std::string::npos) << written.error();
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1);  // f.bin alone
  fs::remove_all(dir);
}

TEST_F(Exports, FolderExportNamesFilesFromLabelsAndSharesCopies) {
  // Plans A and B share the file name plan.pdf from different folders. Report's label has no
  // extension, minutes has an upper-case label, notes has the label ../.., and missing.pdf is
  // never written.
  const std::string plan_a = write("a/plan.pdf", "plan A");
  const std::string plan_b = write("b/plan.pdf", "plan B");
  const std::string report = write("report.docx", "docx");
  const std::string upper = write("minutes.docx", "minutes");
  const std::string sneaky = write("notes.txt", "notes");
  const std::string gone = path("missing.pdf");
  fs::create_directories(out_ / "Spring Fair");  // taken: the export becomes "Spring Fair 2"
  const Value project = json::parse(R"J({"id":"p1","name":"Spring Fair","checklists":[{"id":"c1",
    "name":"Setup","sections":[{"id":"s1","name":"","tasks":[{"id":"t1","title":"Go",
      "details":"[plan](<)J" + plan_a +
                                    R"J(>), [missing](<)J" + gone + R"J(>)",
      "resources":[{"id":"r1","label":"Plan.pdf","kind":"file","target":")J" +
                                    plan_a + R"J("}]}]}]}],
    "docs":[{"id":"d1","name":"Notes","body":"![Plan](images/plan.png)"}],
    "files":[{"id":"f1","label":"Plan.pdf","kind":"file","target":")J" +
                                    plan_b + R"J("},
             {"id":"f2","label":"Report","kind":"file","target":")J" +
                                    report + R"J("},
             {"id":"f3","label":"MINUTES.DOCX","kind":"file","target":")J" +
                                    upper + R"J("},
             {"id":"f4","label":"../..","kind":"file","target":")J" +
                                    sneaky + R"J("}],
    "diagrams":[],"runs":[],"archive":[]})J");
  FolderOptions options;
  options.data_folder = data_;
  options.log = [this](std::string_view what, std::string_view target, std::string_view) {
    logged_.push_back(std::string(what) + " " + std::string(target));
  };
  // The page goes to index.html inside the new folder, and copied files go into its files folder.
  auto made = export_folder(project, out_, options);
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(made->filename(), "Spring Fair 2");
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(*made / "files")) names.insert(e.path().filename());
  // The step's link and resource share one copy of plan A; plan B gets " 2"; ".docx" is
  // appended to "Report" but ".DOCX" is kept; "../.." names nothing, so the path's own
  // name is used, inside the folder.
  EXPECT_EQ(names, (std::set<std::string>{"plan.pdf", "Plan 2.pdf", "Report.docx", "MINUTES.DOCX",
                                          "notes.txt"}));
  EXPECT_EQ(slurp(*made / "files" / "Plan 2.pdf"), "plan B");
  EXPECT_EQ(slurp(*made / "files" / "plan.pdf"), "plan A");
  // Only the missing file is logged; in the page its link becomes text with the not-included note.
  EXPECT_EQ(logged_, std::vector<std::string>{"Could not copy into the export " + gone});
  const std::string page = slurp(*made / "index.html");
  EXPECT_NE(page.find("href=\"files/plan.pdf\""), std::string::npos);
  // The space in the copied name is percent-encoded in the link.
  EXPECT_NE(page.find("href=\"files/Plan%202.pdf\""), std::string::npos);
  EXPECT_NE(page.find("missing (file not included in this export)"), std::string::npos);
  // The stored picture is inlined into the page as a data URL.
  EXPECT_NE(page.find("data:image/png;base64,UE5HREFUQQ=="), std::string::npos);
  // Nothing of the building is left beside it.
  std::set<std::string> beside;
  for (const auto& e : fs::directory_iterator(out_)) beside.insert(e.path().filename());
  EXPECT_EQ(beside, (std::set<std::string>{"Spring Fair", "Spring Fair 2"}));
}

TEST(FolderExportNames, LabelsBecomePlainNamesInsideTheFolder) {
  struct Case {
    const char* label;
    const char* path;
    std::vector<std::string> taken;
    const char* name;
  };
  // Slashes and backslashes in a label become spaces. A label of .. falls back to the path's own
  // name. A leading dot is dropped and the path's extension added. An empty label with a path that
  // has no name gives file. A taken name gets " 2" before its extension. An extension is added
  // only when the label has none and the path has one.
  const Case cases[] = {
      {"Plan.pdf", "/x/plan.pdf", {}, "Plan.pdf"},
      {"Plan.pdf", "/y/plan.pdf", {"Plan.pdf"}, "Plan 2.pdf"},
      {"Report", "/x/report.docx", {}, "Report.docx"},
      {"REPORT.DOCX", "/x/report.docx", {}, "REPORT.DOCX"},
      {"a/b\\c", "/x/c.txt", {}, "a b c.txt"},
      {"..", "/x/real.txt", {}, "real.txt"},
      {".hidden", "/x/a.txt", {}, "hidden.txt"},
      {"", "/x/", {}, "file"},
      {"Notes", "/x/README", {}, "Notes"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(export_file_name(c.label, c.path, c.taken), c.name) << c.label;
}

TEST_F(Exports, FolderExportOfAnUnnamedProjectAndIntoNoFolder) {
  // A name of only a space and a slash leaves nothing usable, so the folder is called Project.
  const Value project = json::parse(R"({"id":"p","name":" / ","checklists":[],"docs":[]})");
  FolderOptions options;
  options.data_folder = data_;
  auto made = export_folder(project, out_, options);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->filename(), "Project");
  EXPECT_NE(slurp(*made / "index.html").find("This project has nothing in it yet."),
            std::string::npos);
  EXPECT_TRUE(fs::is_directory(*made / "files"));
  // Exporting into a folder that does not exist fails.
  EXPECT_FALSE(export_folder(project, out_ / "nowhere", options));
}

TEST_F(Exports, MarkdownTextWordsLinksAndEncodesPictureTargets) {
  const Value doc = json::parse(
      R"J({"id":"d","name":"  Setup notes ","body":"\nSee [the list](vdl:checklist/c1), [web](https://example.com) and [file](/tmp/a.pdf).\n![Plan](images/plan.png) ![web](https://example.com/a.png)\n\n"})J");
  // The title is trimmed and becomes a level-one heading. A vdl: link keeps only its text, while
  // other links stay. The stored picture points at the given folder and the file name from the
  // map, each percent-encoded including the parentheses, and the web picture is left alone. Blank
  // lines at both ends are dropped, and the text ends with one newline.
  EXPECT_EQ(
      markdown_text(doc, "Setup notes images", {{"images/plan.png", "abc (1).png"}}),
      "# Setup notes\n\nSee the list, [web](https://example.com) and [file](/tmp/a.pdf).\n"
      "![Plan](Setup%20notes%20images/abc%20%281%29.png) ![web](https://example.com/a.png)\n");
  // A blank name becomes Untitled doc.
  EXPECT_EQ(markdown_text(json::parse(R"({"name":" ","body":"x"})"), "f", {}),
            "# Untitled doc\n\nx\n");
  // A colon and a slash each become a hyphen, a blank name gives doc, and a run of characters not
  // allowed in file names collapses into one hyphen.
  const std::pair<const char*, const char*> names[] = {
      {"Load-in: a/b", "Load-in- a-b.md"}, {"  ", "doc.md"}, {"What?*\"<>|", "What-.md"}};
  for (const auto& [name, file] : names) EXPECT_EQ(markdown_file_name(name), file) << name;
}

TEST_F(Exports, MarkdownExportCopiesStoredPicturesBesideTheFile) {
  // store_picture returns a path relative to the data folder; the part after its first slash is
  // the stored file's name.
  const std::string stored = library::store_picture(data_, "PNGBYTES", "stage plan.png");
  const Value doc = json::parse(R"J({"id":"d","name":"Notes","body":"![a](<)J" + stored +
                                R"J(>) ![b](images/lost.png)"})J");
  MarkdownOptions options;
  options.data_folder = data_;
  options.log = [this](std::string_view what, std::string_view target, std::string_view) {
    logged_.push_back(std::string(what) + " " + std::string(target));
  };
  const fs::path file = out_ / "Setup notes.md";
  // Pictures are copied into a folder named from the Markdown file's stem plus images, beside the
  // file.
  ASSERT_TRUE(export_markdown(doc, file, options));
  const std::string name = stored.substr(stored.find('/') + 1);
  EXPECT_EQ(slurp(out_ / "Setup notes images" / name), "PNGBYTES");
  EXPECT_EQ(slurp(file), "# Notes\n\n![a](Setup%20notes%20images/" + encode_uri_component(name) +
                             ") ![b](images/lost.png)\n");
  // A picture that is not stored keeps its link unchanged and is logged.
  EXPECT_EQ(logged_, std::vector<std::string>{
                         "Could not copy a picture for the Markdown export images/lost.png"});

  // Without stored pictures, no folder.
  ASSERT_TRUE(export_markdown(json::parse(R"({"name":"Plain","body":"text"})"), out_ / "plain.md",
                              options));
  // With no stored pictures, no pictures folder is made.
  EXPECT_FALSE(fs::exists(out_ / "plain images"));
  EXPECT_EQ(slurp(out_ / "plain.md"), "# Plain\n\ntext\n");
}

}  // namespace
}  // namespace vandrel::exchange

namespace vandrel::exchange {
namespace {

TEST(AttachmentsWarning, VideosFirstThenTheTotalAndTheProjectPointsAtTheFolder) {
  struct Case {
    FileSizes sizes;
    bool project;
    bool folder;
    std::optional<std::string> text;
  };
  // The sizes below give total bytes, then the video count, then the video bytes.
  const std::uint64_t mb = 1024 * 1024;
  // One 25 MB video gives no warning while 26 MB warns, so the video limit lies between the two.
  // Two videos of 30 MB with the first flag set point at the Folder export. With both flags set,
  // the large-file text comes with the folder note. 51 MB without videos warns, and 50 MB with the
  // first flag set does not.
  const Case cases[] = {
      {{25 * mb, 1, 25 * mb}, false, false, std::nullopt},
      {{26 * mb, 1, 26 * mb},
       false,
       false,
       "Includes a video (26 MB). That makes the file slow to open and too big to email; leave "
       "attached files out to keep it small."},
      {{60 * mb, 2, 30 * mb},
       true,
       false,
       "Includes 2 videos (30 MB). Export as a Folder keeps them as files beside the page."},
      {{60 * mb, 2, 30 * mb},
       true,
       true,
       "That makes a very large file — slow to open, and too big to email. Export as a Folder "
       "keeps the files as files beside the page."},
      {{51 * mb, 0, 0},
       false,
       false,
       "That makes a very large file — slow to open, and too big to email."},
      {{50 * mb, 0, 0}, true, false, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(attachments_warning(c.sizes, c.project, c.folder), c.text) << c.sizes.bytes;
}

TEST(ExportFiles, TheLinkedItemsBringTheirFilesAndVideosCountOncePerPath) {
  const fs::path dir = fs::temp_directory_path() / ("vandrel-plan-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string clip = (dir / "clip.MP4").string();
  std::ofstream(clip) << std::string(1000, 'v');
  const Value project = json::parse(R"J({"id":"p","name":"P",
    "checklists":[{"id":"c1","name":"Setup","description":"See [wiring](vdl:doc/d1)","sections":[]}],
    "docs":[{"id":"d1","name":"Wiring","body":"[clip](<)J" +
                                    clip + R"J(>)",
             "resources":[{"id":"r","label":"Clip","kind":"file","target":")J" +
                                    clip + R"J("}]}]})J");
  // With false, no files are returned.
  EXPECT_TRUE(export_files(project, "checklist", "c1", false).empty());
  const auto files = export_files(project, "checklist", "c1", true);
  // c1 reaches d1 through its description, and d1 names the clip twice, as a link and as a
  // resource, so two entries come back.
  EXPECT_EQ(files.size(), 2u);
  const FileSizes sizes = measure(files);
  // Bytes are counted per entry, 2 × 1000, but the video is counted once for its one path; the
  // upper-case .MP4 still counts as a video.
  EXPECT_EQ(sizes.bytes, 2000u);
  EXPECT_EQ(sizes.videos, 1u);
  EXPECT_EQ(sizes.video_bytes, 1000u);
  const auto linked = linked_items(project, "checklist", "c1");
  ASSERT_TRUE(linked);
  // c1's linked items are just d1, listed by name.
  EXPECT_EQ(linked->names, std::vector<std::string>{"Wiring"});
  // d1 links to nothing, so no linked items are returned.
  EXPECT_FALSE(linked_items(project, "doc", "d1"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vandrel::exchange
