/*
 * Checks the on-disk side of the library against a real temporary data folder: where pictures,
 * drawings and attachments go, how stored files are named by a content digest of their bytes so
 * equal bytes share one file, how embedded data addresses are written out as files, and which
 * paths and drawing ids are refused. The DataFolder fixture makes a fresh folder before each test
 * and removes it after, with helpers to list a folder's names and write raw bytes. Read and write
 * failures surface as FileError.
 */
#include "core/library/data_folder.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/library/attachments.hpp"
#include "core/library/names.hpp"
#include "core/library/pictures.hpp"

namespace vandrel::library {
namespace {

// A fresh data folder per test, removed afterwards.
class DataFolder : public ::testing::Test {
 protected:
  // The process id plus a random number keeps concurrent runs and earlier leftovers apart.
  void SetUp() override {
    std::random_device rd;
    data_ = fs::temp_directory_path() /
            ("vandrel-data-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(data_);
  }
  void TearDown() override {
    // Removal errors go into error_code so teardown does not throw.
    std::error_code ignored;
    fs::remove_all(data_, ignored);
  }

  // Returns an empty set for a folder that does not exist, so tests can count files in folders not
  // yet made.
  std::set<std::string> names_in(const fs::path& folder) const {
    std::set<std::string> out;
    if (!fs::exists(folder)) return out;
    for (const auto& entry : fs::directory_iterator(folder))
      out.insert(entry.path().filename().string());
    return out;
  }

  // Binary mode writes the bytes exactly as given.
  static void write(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  fs::path data_;
};

TEST_F(DataFolder, LayoutFolders) {
  EXPECT_EQ(pictures_folder(data_), data_ / "images");
  EXPECT_EQ(drawings_folder(data_), data_ / "diagrams");
  // attachments_folder creates the folder on demand, as the before and after checks show.
  EXPECT_FALSE(fs::exists(data_ / "attachments"));
  EXPECT_EQ(attachments_folder(data_), data_ / "attachments");
  EXPECT_TRUE(fs::is_directory(data_ / "attachments"));
  EXPECT_EQ(picture_file(data_, "images/a b.png"), data_ / "images" / "a b.png");
  // picture_file refuses a doubled slash that makes the rest absolute, a parent step and a
  // drive-letter path, returning nullopt.
  EXPECT_EQ(picture_file(data_, "images//etc/passwd"), std::nullopt);
  EXPECT_EQ(picture_file(data_, "images/../vandrel.json"), std::nullopt);
  EXPECT_EQ(picture_file(data_, "C:/x.png"), std::nullopt);
}

TEST_F(DataFolder, SamePictureTwiceIsOneFile) {
  // Stored names are images/ plus digest, a dash and the name: the same bytes under the same name
  // reuse one file, and a new name adds a second file with the same digest.
  const std::string a = store_picture(data_, "PNG-bytes", "photo.png");
  const std::string b = store_picture(data_, "PNG-bytes", "photo.png");
  const std::string c = store_picture(data_, "PNG-bytes", "copy.png");
  const std::string digest = content_digest("PNG-bytes");
  EXPECT_EQ(a, "images/" + digest + "-photo.png");
  EXPECT_EQ(b, a);
  EXPECT_EQ(c, "images/" + digest + "-copy.png");
  EXPECT_EQ(names_in(data_ / "images"),
            (std::set<std::string>{digest + "-photo.png", digest + "-copy.png"}));
  EXPECT_EQ(read_file(*picture_file(data_, a)), "PNG-bytes");
}

TEST_F(DataFolder, PastedScreenshotIsStoredAndReferencedInAngleBrackets) {
  // The pasted name becomes pasted image.png; its target has a space, and picture_markdown wraps
  // it in angle brackets.
  const std::string name = pasted_picture_name("image.png", "image/png");
  const std::string target = store_picture(data_, "screenshot", name);
  EXPECT_EQ(target, "images/" + content_digest("screenshot") + "-pasted image.png");
  EXPECT_EQ(picture_markdown(strip_extension(name), target), "![pasted image](<" + target + ">)");

  write(data_ / "chosen.jpg", "jpeg-bytes");
  EXPECT_EQ(store_picture_from_file(data_, data_ / "chosen.jpg", "chosen.jpg"),
            "images/" + content_digest("jpeg-bytes") + "-chosen.jpg");
  EXPECT_EQ(content_digest_of_file(data_ / "chosen.jpg"), content_digest("jpeg-bytes"));
  // A missing source file throws FileError.
  EXPECT_THROW(store_picture_from_file(data_, data_ / "missing.jpg", "m.jpg"), FileError);
}

// A file is digested a block at a time; the digest is the same as over its bytes at
// once, across block boundaries and for an empty file.
TEST_F(DataFolder, FileDigestReadInBlocksMatchesTheBytes) {
  // A size that is not a whole number of mebibytes, so the data spans blocks with a partial last
  // one; the pattern only needs to vary from byte to byte.
  std::string big(3 * (1 << 20) + 17, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 % 251);
  // Covers empty, one byte, exactly one mebibyte and the large odd size.
  for (const std::string& bytes :
       {std::string(), std::string("x"), std::string(1 << 20, 'a'), big}) {
    write(data_ / "f.bin", bytes);
    EXPECT_EQ(content_digest_of_file(data_ / "f.bin"), content_digest(bytes)) << bytes.size();
  }
  EXPECT_THROW(content_digest_of_file(data_ / "nope.bin"), FileError);
}

TEST_F(DataFolder, BringsInEmbeddedPicturesOncePerAddress) {
  // "hello" and "world" in base64; the third address is broken.
  const std::string hello = "data:image/png;base64,aGVsbG8=";
  const std::string world = "data:image/jpeg;base64,d29ybGQ=";
  const std::string broken = "data:image/png;base64,%%%";
  const std::string md = "![pasted image](" + hello + ")\n![again|200](" + hello + ")\n![](" +
                         world + " \"t\")\n![bad](" + broken + ")";
  // Each distinct address is written once and every reference to it rewritten to the stored
  // target.
  const BroughtIn result = bring_in_embedded_pictures(md, data_);
  // The first alt text names the file, pasted image; the empty alt gets image-2 here, with the
  // extension taken from the MIME type.
  const std::string first = "images/" + content_digest("hello") + "-pasted image.png";
  const std::string second = "images/" + content_digest("world") + "-image-2.jpeg";
  // Targets with a space get angle brackets; the |200 width and the title survive; the broken
  // address stays as it was and is reported in failures.
  EXPECT_EQ(result.text, "![pasted image](<" + first + ">)\n![again|200](<" + first + ">)\n![](" +
                             second + " \"t\")\n![bad](" + broken + ")");
  ASSERT_EQ(result.failures.size(), 1u);
  EXPECT_NE(result.failures[0].find("Could not restore an image from the bundle"),
            std::string::npos);
  EXPECT_EQ(names_in(data_ / "images").size(), 2u);
  EXPECT_EQ(read_file(*picture_file(data_, second)), "world");

  // Text with no data address comes back unchanged with no failures.
  const BroughtIn none = bring_in_embedded_pictures("no pictures", data_);
  EXPECT_EQ(none.text, "no pictures");
  EXPECT_TRUE(none.failures.empty());
}

TEST_F(DataFolder, AttachFilesCopiesByContent) {
  // The third file repeats the first's name and bytes.
  const std::vector<IncomingFile> files = {
      {"Budget.xlsx", "numbers"}, {"a/b?.txt", "text"}, {"Budget.xlsx", "numbers"}};
  const std::vector<Resource> resources = attach_files(data_, files);
  ASSERT_EQ(resources.size(), 3u);
  const fs::path folder = data_ / "attachments";
  EXPECT_EQ(resources[0].label(), "Budget.xlsx");
  EXPECT_EQ(resources[0].kind(), "file");
  // Targets are absolute path strings under attachments; the label keeps the given name while the
  // file name turns the slash into a dash and drops the question mark.
  EXPECT_EQ(resources[0].target(),
            (folder / (content_digest("numbers") + "-Budget.xlsx")).string());
  EXPECT_EQ(resources[1].label(), "a/b?.txt");
  EXPECT_EQ(resources[1].target(), (folder / (content_digest("text") + "-a-b.txt")).string());
  // Equal bytes and name share one file but each resource gets its own 36-character id, so two
  // files exist on disk.
  EXPECT_EQ(resources[2].target(), resources[0].target());
  EXPECT_NE(resources[2].id(), resources[0].id());
  EXPECT_EQ(resources[0].id().size(), 36u);
  EXPECT_EQ(names_in(folder).size(), 2u);
  EXPECT_EQ(read_file(path_from_utf8(resources[1].target())), "text");

  // Names outside ASCII survive the trip through the file system as UTF-8.
  const std::vector<IncomingFile> more = {{"B\u00fchne \u20ac.png", "stage"}};
  const std::vector<Resource> stage = attach_files(data_, more);
  ASSERT_EQ(stage.size(), 1u);
  // The target joins the UTF-8 form of the folder, a forward slash and the name as given.
  EXPECT_EQ(stage[0].target(),
            utf8_of(folder) + "/" + content_digest("stage") + "-B\u00fchne \u20ac.png");
  EXPECT_EQ(read_file(path_from_utf8(stage[0].target())), "stage");
}

TEST_F(DataFolder, AttachFailureMakesNoResources) {
  // A plain file where the attachments folder would go makes attach_files throw, and that file is
  // left as it was.
  write(data_ / "attachments", "a file where the folder should be");
  const std::vector<IncomingFile> files = {{"x.txt", "x"}};
  EXPECT_THROW(attach_files(data_, files), FileError);
  EXPECT_EQ(read_file(data_ / "attachments"), "a file where the folder should be");
}

TEST_F(DataFolder, RenamingAnAttachmentWritesACopyUnderTheNewLabel) {
  const fs::path folder = attachments_folder(data_);
  const std::string digest = content_digest("numbers");
  // Content names are the digest, a dash and the label.
  const fs::path old_path = folder / (digest + "-Budget.xlsx");
  write(old_path, "numbers");
  struct Case {
    std::string label;
    fs::path expected;
  };
  // A label without an extension takes the old .xlsx, one with an extension keeps it, colon and
  // question mark are dropped, the current label returns the old path, and an extension too long
  // to count stays in the name with .xlsx added.
  const std::vector<Case> cases = {
      {"Costs", folder / (digest + "-Costs.xlsx")},
      {"Costs 2026.csv", folder / (digest + "-Costs 2026.csv")},
      {"Plan: final?", folder / (digest + "-Plan final.xlsx")},
      {"Budget.xlsx", old_path},
      {"v1.toolongextension", folder / (digest + "-v1.toolongextension.xlsx")},
  };
  for (const auto& c : cases) {
    const fs::path got = rename_attachment(data_, old_path, c.label);
    EXPECT_EQ(got, c.expected) << c.label;
    EXPECT_EQ(read_file(got), "numbers") << c.label;
  }
  // Renaming writes copies; the old file stays.
  EXPECT_TRUE(fs::exists(old_path));

  // Files outside the attachments folder, or not named by content, keep their path.
  write(data_ / "elsewhere.txt", "x");
  EXPECT_EQ(rename_attachment(data_, data_ / "elsewhere.txt", "New"), data_ / "elsewhere.txt");
  write(folder / "notes.txt", "x");
  EXPECT_EQ(rename_attachment(data_, folder / "notes.txt", "New"), folder / "notes.txt");
  // This prefix does not count as a content digest, so the path is kept.
  write(folder / "0123456789ABCDEF-upper.txt", "x");
  EXPECT_EQ(rename_attachment(data_, folder / "0123456789ABCDEF-upper.txt", "New"),
            folder / "0123456789ABCDEF-upper.txt");
  // A missing file cannot be copied: the caller keeps the old path.
  EXPECT_THROW(rename_attachment(data_, folder / (digest + "-gone.txt"), "New"), FileError);
}

TEST_F(DataFolder, DrawingFilesSaveAndLoad) {
  const std::string id = "diagram-0b8f7c1e-4c3a-4d1e-9f00-123456789abc";
  const json::Value scene = json::parse(R"({"type":"excalidraw","elements":[{"id":"e1"}]})");
  EXPECT_EQ(load_scene(data_, id), std::nullopt);
  // save_drawing writes the scene under diagrams and the light and dark pictures under images, and
  // returns the light picture's target.
  EXPECT_EQ(save_drawing(data_, id, scene, "<svg>light</svg>", "<svg>dark</svg>"),
            "images/" + id + ".svg");
  EXPECT_EQ(read_file(data_ / "diagrams" / (id + ".excalidraw")),
            R"({"type":"excalidraw","elements":[{"id":"e1"}]})");
  EXPECT_EQ(read_file(data_ / "images" / (id + ".svg")), "<svg>light</svg>");
  EXPECT_EQ(read_file(data_ / "images" / (id + "-dark.svg")), "<svg>dark</svg>");
  // load_scene reads back an equal value, and gives nullopt for a missing or unparsable file.
  EXPECT_EQ(load_scene(data_, id), scene);

  write(scene_file(data_, "diagram-broken"), "{not json");
  EXPECT_EQ(load_scene(data_, "diagram-broken"), std::nullopt);
  // No temporary files are left behind.
  EXPECT_EQ(names_in(data_ / "diagrams").size(), 2u);
  // Two names in each folder: the saved and the broken scene, and the two pictures.
  EXPECT_EQ(names_in(data_ / "images").size(), 2u);
}

TEST_F(DataFolder, DrawingIdsCannotNameOtherFiles) {
  // Each id would leave its folder, hide the file, be empty, name a drive or break a line; all are
  // refused.
  for (const std::string id : {"../vandrel", "a/b", "a\\b", ".hidden", "", "C:x", "x\ny"}) {
    EXPECT_FALSE(is_safe_drawing_id(id)) << id;
    EXPECT_THROW(save_drawing(data_, id, json::Value(), "", ""), FileError) << id;
    EXPECT_EQ(load_scene(data_, id), std::nullopt) << id;
  }
  // Saving ../vandrel would have landed here, at the top of the data folder; nothing was written.
  EXPECT_FALSE(fs::exists(data_ / "vandrel.excalidraw"));
  EXPECT_TRUE(is_safe_drawing_id("diagram-0b8f7c1e-4c3a-4d1e-9f00-123456789abc"));
}

}  // namespace
}  // namespace vandrel::library
