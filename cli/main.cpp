/*
 * The program's entry point and the helpers its commands share. Commands live in one registry
 * list, and main looks them up by their first argument. The rest of the arguments go to the
 * command's run function, and exit codes come from kOk, kUsage and kFailed. A std::exception that
 * escapes run is printed with the command's name and ends the run as kFailed. Commands read their
 * input with read_input, which takes a file or "-" for standard input and has an optional byte
 * limit. They parse options with parse_args and report bad usage with usage_error.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "cli/command.hpp"
#include "core/base/about.hpp"
#include "core/library/ids.hpp"
#include "vandrel/app_info.hpp"

namespace vandrel::cli {

// The list is a function-local static, so it is built on the first call. Any caller, including one
// that runs during static initialisation, gets a constructed vector.
std::vector<Command>& registry() {
  static std::vector<Command> commands;
  return commands;
}

// Reads the whole input with no size limit. The file is opened in binary mode, so its bytes come
// back unchanged.
std::string read_input(std::string_view path, std::istream& in) {
  std::ostringstream text;
  if (path == "-") {
    text << in.rdbuf();
    return text.str();
  }
  std::error_code ec;
  // The error_code overload does not throw. If the check fails it returns false, and the open
  // below reports the problem.
  if (std::filesystem::is_directory(std::filesystem::path(path), ec))
    throw std::runtime_error("cannot read " + std::string(path) + ": it is a folder");
  std::ifstream file{std::string(path), std::ios::binary};
  if (!file) throw std::runtime_error("cannot read " + std::string(path));
  text << file.rdbuf();
  return text.str();
}

// Gives the same result as the unlimited version but throws once the data would exceed max_bytes.
// The message rounds the limit down to whole MiB, so 64 << 20 bytes shows as "64 MiB".
std::string read_input(std::string_view path, std::istream& in, std::size_t max_bytes) {
  const std::string shown = path == "-" ? std::string("standard input") : std::string(path);
  auto too_large = [&] {
    return std::runtime_error("cannot read " + shown + ": it is larger than " +
                              std::to_string(max_bytes >> 20) + " MiB");
  };
  std::istream* source = &in;
  std::ifstream file;
  std::size_t expected = 0;
  if (path != "-") {
    std::error_code ec;
    // When the status can't be read, ec is set and the check is skipped, so the open below reports
    // the failure instead. Directories, pipes and devices are turned down here.
    const auto status = std::filesystem::status(std::filesystem::path(path), ec);
    if (!ec && status.type() != std::filesystem::file_type::regular)
      throw std::runtime_error("cannot read " + shown + ": it is not a regular file");
    const auto size = std::filesystem::file_size(std::filesystem::path(path), ec);
    if (!ec && size > max_bytes) throw too_large();
    if (!ec) expected = static_cast<std::size_t>(size);
    file.open(std::string(path), std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + shown);
    source = &file;
  }
  std::string out;
  // A file is read in one go into a text of its size (growing the text as it fills
  // would hold up to twice the file for a moment).
  if (expected > 0) {
    // The callback returns the count actually read, so a file that shrank since file_size leaves a
    // shorter text.
    out.resize_and_overwrite(expected, [&](char* data, std::size_t n) {
      source->read(data, static_cast<std::streamsize>(n));
      return static_cast<std::size_t>(source->gcount());
    });
  }
  // Then, and for standard input, in blocks up to one byte past the limit: a file that
  // grows while it is read stops there too.
  char block[1 << 16];
  // After a full presized read the stream is still good, so one more read runs. At the end of the
  // file it appends nothing and stops the loop.
  while (*source && out.size() <= max_bytes) {
    source->read(block, sizeof block);
    out.append(block, static_cast<std::size_t>(source->gcount()));
  }
  if (out.size() > max_bytes) throw too_large();
  return out;
}

// Returns nullopt after printing the error with the caller's prefix. Parse errors also name the
// source, while read errors already carry the path in their message.
std::optional<json::Value> read_json_input(std::string_view path, Io io, std::string_view prefix) {
  try {
    return json::parse(read_input(path, io.in));
  } catch (const json::ParseError& e) {
    io.err << prefix << (path == "-" ? std::string_view("standard input") : path) << ": "
           << e.what() << "\n";
  } catch (const std::exception& e) {
    io.err << prefix << e.what() << "\n";
  }
  return std::nullopt;
}

// Without --now this gives the current time. With --now, the text must match the full regex, with
// date, time and zone, and then parse_time must accept it. It is printed back through format_time,
// so callers always get the formatted form.
std::expected<std::string, std::string> now_option(const Args& args) {
  const std::optional<std::string> text = args.value("--now");
  if (!text) return library::now_text();
  static const std::regex full(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2}))");
  const auto time = std::regex_match(*text, full) ? library::parse_time(*text) : std::nullopt;
  if (!time)
    return std::unexpected("--now needs a full time such as 2026-01-31T12:00:00.000Z, not \"" +
                           *text + "\"");
  return library::format_time(*time);
}

// An argument shorter than two characters or not starting with '-' goes to rest, so "-" alone
// means standard input. A flag only matches without "=". An option takes the text after "=" or
// else the next argument, whatever that argument is, and a repeated option keeps its last value.
// For example, {"--now=T", "f"} gives values["--now"] = "T" and rest {"f"}.
std::expected<Args, std::string> parse_args(std::span<const std::string> args,
                                            std::initializer_list<std::string_view> flags,
                                            std::initializer_list<std::string_view> options) {
  auto listed = [](std::initializer_list<std::string_view> list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  };
  Args out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() < 2 || a[0] != '-') {
      out.rest.push_back(a);
      continue;
    }
    const std::size_t eq = a.find('=');
    const std::string name = a.substr(0, eq);
    if (listed(flags, name) && eq == std::string::npos) {
      out.flags.insert(name);
    } else if (listed(options, name)) {
      if (eq != std::string::npos) {
        out.values[name] = a.substr(eq + 1);
      } else if (i + 1 < args.size()) {
        out.values[name] = args[++i];
      } else {
        return std::unexpected(name + " needs a value");
      }
    } else {
      return std::unexpected("unknown option \"" + a + "\"");
    }
  }
  return out;
}

// An empty problem prints only the usage text.
int usage_error(Io io, std::string_view command, std::string_view usage, std::string_view problem) {
  if (!problem.empty()) io.err << "vandrel-cli " << command << ": " << problem << "\n";
  io.err << usage << "\n";
  return kUsage;
}

namespace {

// A linear search that returns the first command with this name, or nullptr.
const Command* find(std::string_view name) {
  auto& all = registry();
  auto it = std::find_if(all.begin(), all.end(), [&](const Command& c) { return c.name == name; });
  return it == all.end() ? nullptr : &*it;
}

// Sorts a copy, so the registry keeps its order. Names are padded to the longest one plus two
// spaces: with "runs" and "pdf-wrap" the width is 8, so "runs" is followed by 6 spaces.
void print_help(std::ostream& out) {
  auto all = registry();
  std::sort(all.begin(), all.end(),
            [](const Command& a, const Command& b) { return a.name < b.name; });
  out << version_line() << " — " << app_info::description << "\n"
      << "The engine of the Vandrel desktop application, for scripts and checks.\n\n"
      << "Usage: vandrel-cli COMMAND [ARGS…]\n"
      << "       vandrel-cli --version | --help | help COMMAND\n";
  if (!all.empty()) {
    out << "\nCommands:\n";
    std::size_t width = 0;
    for (const auto& c : all) width = std::max(width, c.name.size());
    for (const auto& c : all) {
      out << "  " << c.name << std::string(width - c.name.size() + 2, ' ') << c.summary << "\n";
    }
  }
}

}  // namespace
}  // namespace vandrel::cli

// With no arguments, help goes to standard error with kUsage. An explicit --help or -h goes to
// standard output with kOk.
int main(int argc, char** argv) {
  using namespace vandrel::cli;
  std::vector<std::string> args(argv + 1, argv + argc);
  Io io{std::cin, std::cout, std::cerr};
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    print_help(args.empty() ? std::cerr : std::cout);
    return args.empty() ? kUsage : kOk;
  }
  if (args[0] == "--version" || args[0] == "-V") {
    std::cout << vandrel::version_line() << "\n";
    return kOk;
  }
  if (args[0] == "help") {
    if (args.size() < 2) {
      print_help(std::cout);
      return kOk;
    }
    const Command* c = find(args[1]);
    if (!c) {
      std::cerr << "vandrel-cli: unknown command \"" << args[1] << "\"\n";
      return kUsage;
    }
    std::cout << c->usage << "\n";
    return kOk;
  }
  const Command* command = find(args[0]);
  if (!command) {
    std::cerr << "vandrel-cli: unknown command \"" << args[0] << "\" (see vandrel-cli --help)\n";
    return kUsage;
  }
  try {
    // subspan(1) drops the command name, so run sees only its own arguments.
    return command->run(std::span<const std::string>(args).subspan(1), io);
  } catch (const std::exception& e) {
    std::cerr << "vandrel-cli " << command->name << ": " << e.what() << "\n";
    return kFailed;
  }
}
