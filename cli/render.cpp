// vandrel-cli render: shows what the prose view gets for a Markdown file, as HTML (the
// exported-page form) or as the element tree the interface receives.
#include <ostream>
#include <string>

#include "cli/command.hpp"
#include "core/markdown/render.hpp"

namespace vandrel::cli {
namespace {

int run(std::span<const std::string> args, Io io) {
  markdown::Options options;
  bool tree = false;
  std::string path;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--html") {
      tree = false;
    } else if (a == "--tree") {
      tree = true;
    } else if (a == "--foldable") {
      options.foldable = true;
    } else if (a == "--offsets") {
      options.source_offsets = true;
    } else if (a == "--prefix") {
      if (i + 1 >= args.size()) {
        io.err << "vandrel-cli render: --prefix needs a value\n";
        return kUsage;
      }
      options.heading_id_prefix = args[++i];
    } else if (a.size() > 1 && a.starts_with('-')) {
      io.err << "vandrel-cli render: unknown option \"" << a << "\"\n";
      return kUsage;
    } else if (path.empty()) {
      path = a;
    } else {
      io.err << "vandrel-cli render: only one FILE may be given\n";
      return kUsage;
    }
  }
  if (path.empty()) {
    io.err << "vandrel-cli render: FILE is missing (use - for standard input)\n";
    return kUsage;
  }
  const std::string text = read_input(path, io.in);
  const markdown::Node fragment = markdown::render(text, options);
  io.out << (tree ? markdown::to_json(fragment) : markdown::to_html(fragment)) << "\n";
  return kOk;
}

VANDREL_CLI_COMMAND(
    {"render", "Render Markdown as HTML or as the interface's element tree",
     "Usage: vandrel-cli render [--html|--tree] [--foldable] [--prefix P] [--offsets] FILE|-\n"
     "  --html      HTML of an exported page (the default)\n"
     "  --tree      the element tree as JSON, as the interface receives it\n"
     "  --foldable  number the top-level headings and fold the sections under them\n"
     "  --prefix P  put P before heading and footnote ids\n"
     "  --offsets   add source offsets (UTF-16 code units) to the elements\n"
     "FILE is read as UTF-8; - reads standard input.",
     &run});

}  // namespace
}  // namespace vandrel::cli
