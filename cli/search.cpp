// vandrel-cli search: the search index over a library file, queried once.
#include <ostream>

#include "cli/command.hpp"
#include "core/json/value.hpp"
#include "core/search/index.hpp"

namespace vandrel::cli {
namespace {

constexpr std::string_view kUsageText =
    "Usage: vandrel-cli search [--limit N] LIBRARY_FILE QUERY\n"
    "Indexes the library in LIBRARY_FILE (\"-\" for standard input) and prints the\n"
    "items that match QUERY, best first, one JSON object a line:\n"
    "{\"projectId\", \"kind\", \"itemId\", \"stepId\" (steps only), \"field\", \"snippet\",\n"
    "\"ranges\"}, where ranges are [start, end] UTF-16 offsets of the matched words in\n"
    "the snippet. Every word must match the start of a word, ignoring case and\n"
    "accents; \"a quoted phrase\" matches in order. An empty QUERY lists the most\n"
    "recently changed items. N defaults to 50.";

int usage_error(Io io, std::string_view problem) {
  return cli::usage_error(io, "search", kUsageText, problem);
}

// Takes exactly two arguments, the library file and the query. Any other count prints only the
// usage text.
int run(std::span<const std::string> args, Io io) {
  auto parsed = parse_args(args, {}, {"--limit"});
  if (!parsed) return usage_error(io, parsed.error());
  if (parsed->rest.size() != 2) return usage_error(io, "");
  search::QueryOptions options;
  if (auto limit = parsed->value("--limit")) {
    // stoll throws on text that is not a number and on overflow. Trailing text such as "10x" (used
    // < size) and negative numbers are rejected too. All of these give the same usage message,
    // while 0 is accepted.
    try {
      std::size_t used = 0;
      long long n = std::stoll(*limit, &used);
      if (used != limit->size() || n < 0) throw std::invalid_argument("");
      options.limit = static_cast<std::size_t>(n);
    } catch (const std::exception&) {
      return usage_error(io, "--limit must be a whole number, 0 or more");
    }
  }
  const std::string& file = parsed->rest[0];
  const auto read = read_json_input(file, io, "vandrel-cli search: ");
  if (!read) return kFailed;
  const json::Value& lib = *read;
  // The shape is checked before indexing, so a JSON file that is not a library gets its own
  // message.
  if (!lib.is_object() || !lib["projects"].is_array()) {
    io.err << "vandrel-cli search: " << file << " is not a library (an object with \"projects\")\n";
    return kFailed;
  }
  // The index is built once over the whole library and then queried once.
  search::Index index;
  index.build(lib);
  for (const search::Result& r : index.query(parsed->rest[1], options))
    io.out << json::write(search::to_json(r)) << "\n";
  return kOk;
}

}  // namespace

VANDREL_CLI_COMMAND({"search", "search a library file's projects", kUsageText, &run});

}  // namespace vandrel::cli
