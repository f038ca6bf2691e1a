/*
 * Runs the CLI's normalize command on library files. It checks that older data comes out in the
 * current shape and that archive entries are purged against the time passed with --now. It also
 * checks how each failure maps to an exit code. The output is parsed back with the core JSON
 * reader, so fields are checked rather than exact text.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/tests/cli_run.hpp"
#include "core/json/value.hpp"

namespace {

namespace fs = std::filesystem;

using cli_test::Result;
using cli_test::run_cli;

class NormalizeCommand : public cli_test::FolderTest {};

TEST_F(NormalizeCommand, NormalisesOlderDataAndPurgesWithTheGivenClock) {
  const std::string path = file("old.json", R"({
      "checklists":[{"id":"c","name":"C","tasks":[{"id":"a","done":true}]}],
      "archive":[{"kind":"project","deletedAt":"2026-01-01T00:00:00.000Z","item":{"id":"x"}},
                 {"kind":"project","deletedAt":"2026-01-31T00:00:00.000Z","item":{"id":"y"}}]})");
  // With now at 2026-02-01, x (deleted 31 days earlier) is purged and y (deleted one day earlier)
  // is kept. The old checklist with its own tasks ends up in a project named "My library", and its
  // done task starts a run stamped with now.
  const Result r = run_cli("normalize --now 2026-02-01T00:00:00.000Z " + path);
  ASSERT_EQ(r.status, 0) << r.output;
  const auto lib = vandrel::json::parse(r.output);
  EXPECT_EQ(lib["projects"][0]["name"].as_string(), "My library");
  EXPECT_EQ(lib["projects"][0]["runs"][0]["startedAt"].as_string(), "2026-02-01T00:00:00.000Z");
  ASSERT_EQ(lib["archive"].size(), 1u);
  EXPECT_EQ(lib["archive"][0]["item"]["id"].as_string(), "y");
  EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << "compact: one line";

  // The "-" argument reads the library from standard input, and --now without milliseconds is
  // still accepted.
  const Result indented = run_cli("normalize --indent --now 2026-02-01T00:00:00Z - < " + path);
  ASSERT_EQ(indented.status, 0) << indented.output;
  EXPECT_NE(indented.output.find("\n  \"projects\": ["), std::string::npos) << indented.output;
}

TEST_F(NormalizeCommand, FailuresAreReportedWithTheirExitCodes) {
  // The ']' after the trailing comma sits at zero-based byte 16, which the error message is
  // expected to name.
  const std::string bad = file("bad.json", "{\"projects\": [1,]}");
  const std::string good = file("good.json", "{}");
  struct Case {
    std::string args;
    int status;
    std::string message_part;
  } cases[] = {
      {"normalize " + bad, 1, "byte 16"},
      {"normalize " + (dir_ / "missing.json").string(), 1, "cannot read"},
      {"normalize --now soon " + good, 2, "--now needs a full time"},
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
