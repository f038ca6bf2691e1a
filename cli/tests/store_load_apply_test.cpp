// vandrel-cli store-load and apply, run as a user would run them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/json/value.hpp"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

// Standard output is read through the pipe, while standard error goes to a file in folder, so the
// two are checked apart. args is pasted into the shell command unquoted, so the paths it holds
// must not contain spaces. code is -1 when the program did not exit normally.
Outcome run(const std::string& args, const fs::path& folder) {
  const fs::path err_file = folder / "stderr.txt";
  std::string command = std::string(VANDREL_CLI) + " " + args + " 2>" + err_file.string();
  Outcome r;
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  int status = ::pclose(pipe);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The error file is read only after pclose, when the program has finished writing it.
  std::ifstream in(err_file);
  std::ostringstream s;
  s << in.rdbuf();
  r.err = s.str();
  return r;
}

class CliLibraryTest : public ::testing::Test {
 protected:
  // The folder is named by process id and test name so tests never share one. It is removed first
  // in case an earlier run left it behind.
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("vandrel-cli-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "data");
  }
  void TearDown() override { fs::remove_all(folder_); }
  void put(const fs::path& p, std::string_view text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
  }
  std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path folder_;
};

// An empty data folder loads the built-in sample library and says so on stderr, and no store file
// gets created.
TEST_F(CliLibraryTest, StoreLoadPrintsTheLibraryAndNeverWrites) {
  Outcome first = run("store-load " + (folder_ / "data").string(), folder_);
  EXPECT_EQ(first.code, 0) << first.err;
  EXPECT_THAT(first.err, HasSubstr("sample"));
  EXPECT_EQ(vandrel::json::parse(first.out)["projects"][0]["name"].as_string(), "Sunday Service");
  EXPECT_FALSE(fs::exists(folder_ / "data" / "vandrel.json"));

  put(folder_ / "data" / "vandrel.json", R"({"meta": {"projectIds": ["A"]}, "project:A": {"project":
      {"id": "A", "name": "Alpha"}}})");
  // A store holding only one project record is filled out to the full shape, with an empty
  // checklists list.
  Outcome stored =
      run("store-load --now 2025-03-01T00:00:00.000Z " + (folder_ / "data").string(), folder_);
  EXPECT_EQ(stored.code, 0) << stored.err;
  EXPECT_EQ(vandrel::json::parse(stored.out)["projects"][0]["checklists"],
            vandrel::json::parse("[]"));
}

// A store that fails to parse exits 1, prints nothing on stdout and is left byte for byte as it
// was. Running without a folder is a usage error, exit 2.
TEST_F(CliLibraryTest, StoreLoadReportsAnUnreadableStoreAndLeavesIt) {
  const std::string broken = R"({"meta": {"projectIds": [)";
  put(folder_ / "data" / "vandrel.json", broken);
  Outcome r = run("store-load " + (folder_ / "data").string(), folder_);
  EXPECT_EQ(r.code, 1);
  EXPECT_THAT(r.err, HasSubstr("is not valid JSON"));
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read(folder_ / "data" / "vandrel.json"), broken);

  EXPECT_EQ(run("store-load", folder_).code, 2);
}

TEST_F(CliLibraryTest, StoreLoadTouchesNothingAroundTheStore) {
  const fs::path data = folder_ / "data";
  const std::string gen = "0123456789abcdef0123456789abcdef";
  put(data / "vandrel.json", R"({"generation": ")" + gen + R"(", "meta": {"projectIds": ["A"]},
      "project:A": {"project": {"id": "A", "name": "Alpha"}}})");
  // The length in the record header is computed from the record itself, so only the checksum is
  // wrong. The journal header carries the same generation as the store.
  const std::string record =
      R"({"set":{"project:A":{"project":{"id":"A","name":"Beta"}}},"delete":[]})";
  // A record whose checksum is wrong.
  put(data / "vandrel.json.journal",
      "VANDREL-JOURNAL 2 " + gen + "\n" + std::to_string(record.size()) + " 0\n" + record + "\n");
  const std::string journal = read(data / "vandrel.json.journal");
  Outcome r = run("store-load " + data.string(), folder_);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(vandrel::json::parse(r.out)["projects"][0]["name"].as_string(), "Alpha")
      << "a record whose checksum fails is not replayed";
  // The generation belongs to the store's bookkeeping and must not show up in the printed project.
  EXPECT_FALSE(vandrel::json::parse(r.out)["projects"][0].has("generation"));
  EXPECT_EQ(read(data / "vandrel.json.journal"), journal) << "and nothing is set aside";

  // A missing store with a backup beside it is reported as unreadable, and left so.
  fs::rename(data / "vandrel.json", data / "vandrel.json.bak");
  fs::remove(data / "vandrel.json.journal");
  Outcome missing = run("store-load " + data.string(), folder_);
  EXPECT_EQ(missing.code, 1);
  EXPECT_THAT(missing.err, HasSubstr("missing, but a backup from"));
  EXPECT_FALSE(fs::exists(data / "vandrel.json"));
}

// Each command that takes a path, and apply with the folder in either position, must name the
// folder as the problem, exit 1 and print nothing.
TEST_F(CliLibraryTest, AFolderGivenAsAFileFailsWithAMessage) {
  const std::string dir = (folder_ / "data").string();
  put(folder_ / "ops.json", "[]");
  put(folder_ / "lib.json", R"({"projects": []})");
  for (const std::string& args :
       {"normalize " + dir, "links " + dir, "render " + dir, "names content " + dir,
        "apply " + dir + " " + (folder_ / "ops.json").string(),
        "apply " + (folder_ / "lib.json").string() + " " + dir}) {
    Outcome r = run(args, folder_);
    EXPECT_EQ(r.code, 1) << args;
    EXPECT_THAT(r.err, HasSubstr("is a folder")) << args;
    EXPECT_TRUE(r.out.empty()) << args;
  }
}

TEST_F(CliLibraryTest, NowMustBeAFullTimeText) {
  put(folder_ / "lib.json", R"({"projects": []})");
  put(folder_ / "ops.json", "[]");
  const std::string lib = (folder_ / "lib.json").string();
  const std::string data = (folder_ / "data").string();
  const std::string commands[] = {"normalize --now {} " + lib, "store-load --now {} " + data,
                                  "apply --now {} " + lib + " " + (folder_ / "ops.json").string()};
  for (const std::string& command : commands) {
    // Rejected here: a date only, minutes without seconds, a word, an impossible date, and a time
    // with no zone. Accepted below: a full time with a numeric offset.
    for (const char* bad : {"2026-01-31", "2026-01-31T12:00", "yesterday",
                            "2026-02-30T12:00:00.000Z", "2026-01-31T12:00:00.000"}) {
      std::string args = command;
      args.replace(args.find("{}"), 2, bad);
      Outcome r = run(args, folder_);
      EXPECT_EQ(r.code, 2) << args;
      EXPECT_THAT(r.err, HasSubstr("--now needs a full time")) << args;
    }
    std::string args = command;
    args.replace(args.find("{}"), 2, "2026-01-31T13:00:00+01:00");
    EXPECT_EQ(run(args, folder_).code, 0) << args;
  }
}

TEST_F(CliLibraryTest, StoreLoadRefusesAStoreThatIsNotAFile) {
  // A FIFO stands where the store file goes. Opening a FIFO for reading blocks until a writer
  // appears, so this run returns only if the file type is checked before the store is opened.
  ASSERT_EQ(::mkfifo((folder_ / "data" / "vandrel.json").c_str(), 0600), 0);
  Outcome r = run("store-load " + (folder_ / "data").string(), folder_);
  EXPECT_EQ(r.code, 1);
  EXPECT_THAT(r.err, HasSubstr("not a regular file"));
}

// The operations run in listed order: the toggle starts a run stamped with --now, the rename comes
// next, and the doc edit last.
TEST_F(CliLibraryTest, ApplyRunsOperationsInOrder) {
  put(folder_ / "lib.json", R"({"projects": [{"id": "P", "name": "Event", "checklists": [
      {"id": "C", "name": "L", "description": "", "resources": [], "sections": [
        {"id": "X", "name": "", "collapsed": false, "tasks": [{"id": "S", "title": "t", "details": "", "resources": []}]}]}],
      "docs": [{"id": "D", "name": "Notes", "body": "a😀c", "resources": []}],
      "files": [], "diagrams": [], "runs": [], "archive": []}],
      "activeProjectId": "P", "active": null, "archive": []})");
  put(folder_ / "ops.json", R"([
      {"op": "toggleTasks", "projectId": "P", "checklistId": "C", "taskIds": ["S"], "done": true},
      {"op": "renameProject", "projectId": "P", "name": "Fair"},
      {"op": "editDocText", "projectId": "P", "docId": "D", "from": 3, "to": 3, "insert": "b", "length": 4}])");
  // Here editDocText positions count UTF-16 units. "a😀c" is 4 long because the emoji takes 2, so
  // inserting "b" at 3 lands between the emoji and the c, giving "a😀bc".
  Outcome r = run("apply --now 2025-03-01T10:00:00.000Z " + (folder_ / "lib.json").string() + " " +
                      (folder_ / "ops.json").string(),
                  folder_);
  ASSERT_EQ(r.code, 0) << r.err;
  auto lib = vandrel::json::parse(r.out);
  EXPECT_EQ(lib["projects"][0]["name"].as_string(), "Fair");
  EXPECT_EQ(lib["projects"][0]["runs"][0]["startedAt"].as_string(), "2025-03-01T10:00:00.000Z");
  EXPECT_EQ(lib["projects"][0]["runs"][0]["done"], vandrel::json::parse(R"(["S"])"));
  EXPECT_EQ(lib["projects"][0]["docs"][0]["body"].as_string(), "a😀bc");

  put(folder_ / "bad.json",
      R"([{"op": "renameProject", "projectId": "P", "name": "ok"}, {"op": "nope"}])");
  // The first operation is valid but the second is unknown. Operations are numbered from 1, and
  // the whole apply fails with no library printed.
  Outcome bad = run(
      "apply " + (folder_ / "lib.json").string() + " " + (folder_ / "bad.json").string(), folder_);
  EXPECT_EQ(bad.code, 1);
  EXPECT_THAT(bad.err, HasSubstr("operation 2: unknown operation \"nope\""));
  EXPECT_EQ(bad.out, "");
}

}  // namespace
