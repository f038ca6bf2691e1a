#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/json/value.hpp"

namespace {

namespace fs = std::filesystem;

struct Result {
  int status;
  std::string output;  // standard output and error together
};

Result run_cli(const std::string& args) {
  const std::string command = std::string(VANDREL_CLI) + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, "popen failed"};
  std::string out;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

class NormalizeCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vandrel-normalize-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string file(const std::string& name, const std::string& text) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  fs::path dir_;
};

TEST_F(NormalizeCommand, NormalisesOlderDataAndPurgesWithTheGivenClock) {
  const std::string path = file("old.json", R"({
      "checklists":[{"id":"c","name":"C","tasks":[{"id":"a","done":true}]}],
      "archive":[{"kind":"project","deletedAt":"2026-01-01T00:00:00.000Z","item":{"id":"x"}},
                 {"kind":"project","deletedAt":"2026-01-31T00:00:00.000Z","item":{"id":"y"}}]})");
  const Result r = run_cli("normalize --now 2026-02-01T00:00:00.000Z " + path);
  ASSERT_EQ(r.status, 0) << r.output;
  const auto lib = vandrel::json::parse(r.output);
  EXPECT_EQ(lib["projects"][0]["name"].as_string(), "My library");
  EXPECT_EQ(lib["projects"][0]["runs"][0]["startedAt"].as_string(), "2026-02-01T00:00:00.000Z");
  ASSERT_EQ(lib["archive"].size(), 1u);
  EXPECT_EQ(lib["archive"][0]["item"]["id"].as_string(), "y");
  EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << "compact: one line";

  const Result indented = run_cli("normalize --indent --now 2026-02-01T00:00:00Z - < " + path);
  ASSERT_EQ(indented.status, 0) << indented.output;
  EXPECT_NE(indented.output.find("\n  \"projects\": ["), std::string::npos) << indented.output;
}

TEST_F(NormalizeCommand, FailuresAreReportedWithTheirExitCodes) {
  const std::string bad = file("bad.json", "{\"projects\": [1,]}");
  const std::string good = file("good.json", "{}");
  struct Case {
    std::string args;
    int status;
    std::string message_part;
  } cases[] = {
      {"normalize " + bad, 1, "byte 16"},
      {"normalize " + (dir_ / "missing.json").string(), 1, "cannot read"},
      {"normalize --now soon " + good, 2, "--now needs a time"},
      {"normalize", 2, ""},
      {"normalize --now", 2, ""},
      {"normalize --bogus " + good, 2, "unknown option"},
      {"normalize " + good + " " + good, 2, ""},
  };
  for (const auto& c : cases) {
    const Result r = run_cli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message_part), std::string::npos) << c.args << "\n" << r.output;
  }
}

}  // namespace
