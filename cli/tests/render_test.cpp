// vandrel-cli render, run as a program on real files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Result {
  int status;
  std::string out;
};

// Writes the input to a file in a folder named by this process id and redirects that file into the
// program, so every call has standard input even when it is empty. 2>&1 folds the error text into
// out so that messages can be matched. The folder is removed after each call.
Result run(const std::string& arguments, const std::string& input = {}) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("vandrel-render-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto in = dir / "stdin.txt";
  std::ofstream(in, std::ios::binary) << input;
  const std::string command =
      std::string(VANDREL_CLI) + " render " + arguments + " < '" + in.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = pclose(pipe);
  std::filesystem::remove_all(dir);
  return {WEXITSTATUS(status), out};
}

TEST(CliRender, PrintsEitherForm) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("vandrel-render-file-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The space in the name checks that the quoted path reaches the program as one argument.
  const auto file = dir / "doc with space.md";
  std::ofstream(file, std::ios::binary) << "# Title\n\nHello **world** <b>x</b>\n";
  const std::string quoted = "'" + file.string() + "'";

  struct Case {
    std::string args;
    std::string expected;
  };
  // With --offsets each node carries its byte span in the source. "# Title" is [0,7]. The
  // paragraph starts after the blank line at 9 and ends at 33. "**world**" starts 6 bytes into it,
  // at 15, and spans 9 bytes to 24. Raw <b> is escaped in HTML and left as plain text in the tree.
  const Case cases[] = {
      {quoted,
       "<div class=\"prose\"><h1>Title</h1><p>Hello <strong>world</strong> "
       "&lt;b&gt;x&lt;/b&gt;</p></div>\n"},
      {"--html " + quoted,
       "<div class=\"prose\"><h1>Title</h1><p>Hello <strong>world</strong> "
       "&lt;b&gt;x&lt;/b&gt;</p></div>\n"},
      {"--tree " + quoted,
       "[[\"h1\",\"Title\"],[\"p\",\"Hello \",[\"strong\",\"world\"],\" <b>x</b>\"]]\n"},
      {"--tree --foldable --prefix d- --offsets " + quoted,
       "[[\"details\",{\"open\":true,\"data-fold\":1},[\"summary\",[\"h1\",{\"id\":\"d-section-1\","
       "\"@\":[0,7]},"
       "\"Title\"]],[\"p\",{\"@\":[9,33]},\"Hello \",[\"strong\",{\"@\":[15,24]},\"world\"],\" "
       "<b>x</b>\"]]]\n"},
  };
  for (const Case& c : cases) {
    const Result r = run(c.args);
    EXPECT_EQ(r.status, 0) << c.args << "\n" << r.out;
    EXPECT_EQ(r.out, c.expected) << c.args;
  }
  std::filesystem::remove_all(dir);
}

TEST(CliRender, ReadsStandardInput) {
  // "-" as FILE reads the text that run pipes in.
  const Result r = run("--tree -", "- [x] done\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "[[\"ul\",[\"li\",{\"class\":\"task-list-item\"},[\"input\",{\"type\":\"checkbox\","
            "\"disabled\":true,"
            "\"checked\":true}],\"done\"]]]\n");
}

// Usage mistakes exit 2, and an unreadable file exits 1 with its path in the message.
TEST(CliRender, RejectsBadCommandLinesAndMissingFiles) {
  struct Case {
    std::string args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"", 2, "FILE is missing"},
      {"--prefix", 2, "--prefix needs a value"},
      {"--bogus -", 2, "unknown option"},
      {"a.md b.md", 2, "only one FILE"},
      {"/nonexistent/vandrel/missing.md", 1, "cannot read /nonexistent/vandrel/missing.md"},
  };
  for (const Case& c : cases) {
    const Result r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
  }
}

}  // namespace
