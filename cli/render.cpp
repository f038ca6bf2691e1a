// vandrel-cli render: shows what the prose view gets for a Markdown file, as HTML (the
// exported-page form) or as the element tree the interface receives.
#include <ostream>
#include <string>

#include "cli/command.hpp"
#include "core/markdown/render.hpp"

namespace vandrel::cli {
namespace {

constexpr std::string_view kUsageText =
    "Usage: vandrel-cli render [--html|--tree] [--foldable] [--prefix P] [--offsets] FILE|-\n"
    "  --html      HTML of an exported page (the default)\n"
    "  --tree      the element tree as JSON, as the interface receives it\n"
    "  --foldable  number the top-level headings and fold the sections under them\n"
    "  --prefix P  put P before heading and footnote ids\n"
    "  --offsets   add source offsets (UTF-16 code units) to the elements\n"
    "FILE is read as UTF-8; - reads standard input.";

// Renders one FILE as HTML unless --tree is given.
int run(std::span<const std::string> args, Io io) {
  // --html is accepted but never checked, since HTML is the default. When both --html and --tree
  // are given, the tree wins.
  auto parsed = parse_args(args, {"--html", "--tree", "--foldable", "--offsets"}, {"--prefix"});
  if (!parsed) return usage_error(io, "render", kUsageText, parsed.error());
  if (parsed->rest.size() > 1)
    return usage_error(io, "render", kUsageText, "only one FILE may be given");
  if (parsed->rest.empty()) {
    return usage_error(io, "render", kUsageText, "FILE is missing (use - for standard input)");
  }
  markdown::Options options;
  options.foldable = parsed->has("--foldable");
  options.source_offsets = parsed->has("--offsets");
  // Without --prefix, heading and footnote ids get no prefix.
  options.heading_id_prefix = parsed->value("--prefix").value_or("");
  const bool tree = parsed->has("--tree");
  const std::string& path = parsed->rest[0];
  // The Markdown is read without a size limit.
  const std::string text = read_input(path, io.in);
  io.out << (tree ? markdown::render_tree_json(text, options)
                  : markdown::render_html(text, options))
         << "\n";
  return kOk;
}

VANDREL_CLI_COMMAND({"render", "render Markdown as HTML or as the interface's element tree",
                     kUsageText, &run});

}  // namespace
}  // namespace vandrel::cli
