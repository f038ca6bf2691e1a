/*
 * Tests the export helpers. size_text, export_name, attachments_question and append_base64 are
 * checked against fixed tables. The export_copy functions and files_in_use_project are checked
 * against a temporary data folder. The ExportCopy fixture writes one picture and two files there,
 * and removes the folder after each test. Its options collect "what target" log lines and place
 * any file at "files/<name>". Most checks compare exact output text, so a change of wording in the
 * export must be matched here.
 */
#include "core/exchange/export_copy.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "core/library/pictures.hpp"

namespace vandrel::exchange {
namespace {
namespace fs = std::filesystem;
using json::Value;

TEST(SizeText, BytesKilobytesMegabytesGigabytes) {
  struct Case {
    std::uint64_t bytes;
    const char* text;
  };
  // Units step by 1024. 1536 shows as 1.5 KB and 1.0 GB keeps its decimal, yet 10239 already reads
  // 10 KB. 1048575 stays 1024 KB, and gigabytes are the top unit, so 5497558138880 reads 5120 GB.
  const Case cases[] = {
      {0, "0 B"},          {1023, "1023 B"},       {1024, "1.0 KB"},           {1536, "1.5 KB"},
      {10239, "10 KB"},    {10240, "10 KB"},       {1048575, "1024 KB"},       {52428800, "50 MB"},
      {5368709, "5.1 MB"}, {1073741824, "1.0 GB"}, {5497558138880, "5120 GB"},
  };
  for (const Case& c : cases) EXPECT_EQ(size_text(c.bytes), c.text) << c.bytes;
}

TEST(ExportName, RunsOfOtherCharactersBecomeOneDash) {
  // Letters are lowercased, and each run of other characters becomes one dash. Outer spaces
  // disappear, but a trailing "!" still leaves a dash. Non-ASCII letters count as other
  // characters, so "Café & Bar" gives "caf-bar". A result with no letters or digits becomes
  // "checklist".
  const std::pair<const char*, const char*> cases[] = {
      {"Sunday Service Setup", "sunday-service-setup"},
      {"  Sound check!  ", "sound-check-"},
      {"Café & Bar: 2026", "caf-bar-2026"},
      {"---", "checklist"},
      {"", "checklist"},
      {"Ünïcödé", "-n-c-d-"},
      {"ABC", "abc"},
  };
  for (const auto& [name, stem] : cases) EXPECT_EQ(export_name(name), stem) << name;
}

TEST(AttachmentsQuestion, NamesCountAndSizeAndWarnsAboveFiftyMegabytes) {
  const std::string one = attachments_question(1, 1536);
  EXPECT_TRUE(one.starts_with(
      "This has 1 file attachment totaling 1.5 KB.\n\nInclude them in the export?"));
  EXPECT_EQ(one.find("very large"), std::string::npos);
  // Exactly kLargeExport bytes asks without the warning, and one byte more adds it; the count
  // picks "attachment" or "attachments".
  EXPECT_EQ(attachments_question(2, kLargeExport).find("very large"), std::string::npos);
  const std::string big = attachments_question(3, kLargeExport + 1);
  EXPECT_NE(big.find("This has 3 file attachments totaling 50 MB."), std::string::npos);
  EXPECT_TRUE(
      big.ends_with("\n\nThat much makes a very large file — slow to open, and too big to email. "
                    "For a project this size, "
                    "Export this project… as a Folder keeps the files as files beside the page."));
}

TEST(Base64, MatchesTheStandardEncodingAcrossPieces) {
  // The standard alphabet with "=" padding for one- and two-byte tails; "\xff\xfe" covers bytes
  // above 0x7f.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe", "//4="}};
  for (const auto& [in, out] : cases) {
    std::string s;
    append_base64(s, in);
    EXPECT_EQ(s, out);
  }
}

class ExportCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    // The process id plus a random number keeps concurrent runs from sharing a folder; TearDown
    // ignores removal errors.
    data_ = fs::temp_directory_path() /
            ("vandrel-export-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(data_ / "images");
    write(data_ / "images" / "plan.png", "PNGDATA");
    write(data_ / "manual.pdf", "%PDF-1.4 manual");
    write(data_ / "big file.pdf", std::string(100000, 'x'));
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(data_, ignored);
  }
  static void write(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  std::string path(const char* name) const { return (data_ / name).string(); }

  // One checklist that uses a stored picture, a missing picture, a file link twice, a
  // web link, an internal link, a place in the page and a file resource.
  Value checklist() const {
    const std::string manual = path("manual.pdf");
    // The manual's absolute path is spliced into the raw JSON. The links wrap it in <…>, so the
    // markdown target may hold characters such as spaces.
    return json::parse(
        R"J({"id":"c1","name":"Setup","description":"![Plan|300](images/plan.png) and ![gone](images/gone.png)",
      "resources":[{"id":"r1","label":"Manual","kind":"file","target":")J" +
        manual + R"J("},
                   {"id":"r2","label":"Site","kind":"web","target":"https://example.com"}],
      "sections":[{"id":"s1","name":"","tasks":[
        {"id":"t1","title":"Read","details":"Read [the manual](<)J" +
        manual + R"J(> \"Manual\") twice: [again](<)J" + manual +
        R"J(>).\nAlso [web](https://example.com), [doc](vdl:doc/d1), [top](#section-1) and ![Plan](images/plan.png).","resources":[]}]}]})J");
  }

  CopyOptions options(AttachmentMode mode) {
    CopyOptions o;
    o.mode = mode;
    o.data_folder = data_;
    o.log = [this](std::string_view what, std::string_view target, std::string_view) {
      logged_.push_back(std::string(what) + " " + std::string(target));
    };
    // The placed path ignores the source path and uses the name it is given, which shows which
    // name each use passes.
    o.place = [](std::string_view p, std::string_view name) -> std::optional<std::string> {
      return "files/" + std::string(name);
    };
    return o;
  }

  fs::path data_;
  std::vector<std::string> logged_;
};

TEST_F(ExportCopy, PicturesAlwaysTravelInsideAndFileLinksFollowTheMode) {
  const std::string picture = "data:image/png;base64,UE5HREFUQQ==";
  const std::string manual_data = "data:application/pdf;base64,JVBERi0xLjQgbWFudWFs";
  struct Case {
    AttachmentMode mode;
    std::string details;
    std::optional<std::string> resource_data;
  };
  // Each case uses the same checklist. Leaving out turns each file link into its text plus a note.
  // Embedding swaps the target for a data address and keeps the link title. Placing uses the
  // placed path. The resource is placed under its label, "files/Manual", while links use the file
  // name, "files/manual.pdf".
  const Case cases[] = {
      {AttachmentMode::kLeaveOut,
       "Read the manual (file not included in this export) twice: again (file not included in this "
       "export).",
       std::nullopt},
      {AttachmentMode::kEmbed,
       "Read [the manual](" + manual_data + " \"Manual\") twice: [again](" + manual_data + ").",
       manual_data},
      {AttachmentMode::kPlace,
       "Read [the manual](files/manual.pdf \"Manual\") twice: [again](files/manual.pdf).",
       "files/Manual"},
  };
  // logged_ is cleared per case, so the final check sees only that mode's lines: the one missing
  // picture.
  for (const Case& c : cases) {
    logged_.clear();
    const Value copy = export_copy_checklist(checklist(), options(c.mode));
    // In every mode only the readable picture is embedded; the missing one keeps its relative
    // target.
    EXPECT_EQ(copy["description"].as_string(),
              "![Plan|300](" + picture + ") and ![gone](images/gone.png)");
    const std::string& details = copy["sections"][0]["tasks"][0]["details"].as_string();
    EXPECT_TRUE(details.starts_with(c.details)) << details;
    // Web, internal and in-page links stay; the step's picture is embedded too.
    EXPECT_TRUE(details.ends_with(
        "Also [web](https://example.com), [doc](vdl:doc/d1), [top](#section-1) and ![Plan](" +
        picture + ")."))
        << details;
    const Value& file = copy["resources"][0];
    if (c.resource_data) {
      EXPECT_EQ(file["data"].as_string(), *c.resource_data);
    } else {
      EXPECT_FALSE(file.has("data"));
    }
    // The web resource never gets a data member.
    EXPECT_FALSE(copy["resources"][1].has("data"));
    // The picture that cannot be read keeps its target and is logged.
    EXPECT_EQ(logged_, std::vector<std::string>{"Could not embed image images/gone.png"});
  }
}

TEST_F(ExportCopy, AFileThatCannotBeReadIsLeftOutAndLogged) {
  Value c = json::parse(
      R"J({"id":"c","name":"n","resources":[{"id":"r","label":"","kind":"file","target":")J" +
      path("nope.pdf") + R"J("}],"sections":[{"id":"s","name":"","tasks":[{"id":"t","title":"x",
                        "details":"[the file](<)J" +
      path("nope.pdf") + R"J(>)"}]}]})J");
  const Value copy = export_copy_checklist(c, options(AttachmentMode::kEmbed));
  EXPECT_EQ(copy["sections"][0]["tasks"][0]["details"].as_string(),
            "the file (file not included in this export)");
  EXPECT_FALSE(copy["resources"][0].has("data"));
  // One log entry, although the unreadable file is used by both a link and a resource.
  EXPECT_EQ(logged_.size(), 1u);  // read once for the link and the resource
}

TEST_F(ExportCopy, ProgressCountsTheBytesReadAndTheEncodingIsComplete) {
  CopyOptions o = options(AttachmentMode::kEmbed);
  std::uint64_t last = 0;
  o.progress = [&](std::uint64_t n) { last = n; };
  Value doc =
      json::parse(R"J({"id":"d","name":"n","body":"[big](<)J" + path("big file.pdf") + R"J(>)"})J");
  const Value copy = export_copy_doc(doc, o);
  // The last progress value equals the file's full 100000 bytes.
  EXPECT_EQ(last, 100000u);
  const std::string& body = copy["body"].as_string();
  const std::size_t start = body.find("data:application/pdf;base64,");
  ASSERT_NE(start, std::string::npos);
  // Cuts from "data:" to just before the link's closing ")", so the decoded address must give back
  // every byte.
  const std::string address = body.substr(start, body.size() - 1 - start);
  EXPECT_EQ(library::data_url_bytes(address), std::string(100000, 'x'));
}

TEST_F(ExportCopy, BlankLabelsNameTheItemOrSayItIsMissing) {
  const Value project = json::parse(R"J({"id":"p","name":"P",
    "checklists":[{"id":"c1","name":"Setup","resources":[{"id":"a","label":" ","kind":"doc","target":"d1"},
        {"id":"b","label":"","kind":"checklist","target":"gone"},{"id":"c","label":"Kept","kind":"doc","target":"d1"},
        {"id":"w","label":"","kind":"web","target":"https://x"}],
      "sections":[{"id":"s","name":"","tasks":[{"id":"t","title":"x","resources":[{"id":"e","label":"","kind":"checklist","target":"c1"}]}]}]}],
    "docs":[{"id":"d1","name":"Wiring","body":""}]})J");
  const Value copy = export_copy_project(project, options(AttachmentMode::kLeaveOut));
  const Value& res = copy["checklists"][0]["resources"];
  // A label of one space counts as blank and takes the doc's name. A blank label whose target is
  // gone says "(missing checklist)". A set label stays, a blank web label stays blank, and step
  // resources are filled the same way.
  EXPECT_EQ(res[0]["label"].as_string(), "Wiring");
  EXPECT_EQ(res[1]["label"].as_string(), "(missing checklist)");
  EXPECT_EQ(res[2]["label"].as_string(), "Kept");
  EXPECT_EQ(res[3]["label"].as_string(), "");
  EXPECT_EQ(copy["checklists"][0]["sections"][0]["tasks"][0]["resources"][0]["label"].as_string(),
            "Setup");
}

TEST_F(ExportCopy, FilesInUseAreListedOncePerPlaceWithTheirTotalSize) {
  const Value project =
      json::parse(
          R"J({"id":"p","name":"P","files":[{"id":"f","label":"M","kind":"file","target":")J" +
          path("manual.pdf") + R"J("},{"id":"w","label":"","kind":"web","target":"https://x"}],
    "checklists":[],"docs":[]})J")
          .with("checklists", Value::array({checklist()}));
  // The web resource is not counted, and the step's two links to the manual count once for that
  // text. Three entries for the same file give three times its size.
  const auto files = files_in_use_project(project);
  // The project's file, the checklist's resource, then its step's link (once per text).
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].label, "M");
  EXPECT_EQ(files[2].label, "manual.pdf");
  EXPECT_EQ(total_size(files), 3 * std::string("%PDF-1.4 manual").size());
  // A path that does not exist adds 0 to the total.
  EXPECT_EQ(total_size({{path("nope"), "nope"}}), 0u);
}

}  // namespace
}  // namespace vandrel::exchange
