// vandrel-cli store-load: the library a start would show, read from a data folder.
#include <filesystem>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <ostream>

#include "cli/command.hpp"
#include "core/json/value.hpp"
#include "core/library/store.hpp"
#include "core/library/store_seams.hpp"

namespace vandrel::cli {
namespace {

constexpr std::string_view kUsageText =
    "Usage: vandrel-cli store-load [--now TIME] [--indent] DATA_FOLDER\n"
    "Reads DATA_FOLDER/vandrel.json as a start does (older layouts upgraded,\n"
    "normalised, expired Recently deleted entries dropped as of TIME, default\n"
    "now) and prints the library as JSON, with the changes of a journal left\n"
    "beside it (vandrel.json.journal) replayed, as a start reads it. Never writes\n"
    "nor moves a file: an unreadable store, or a missing one with a backup beside\n"
    "it, is reported (exit 1) and left as it is; a missing one without a backup\n"
    "prints the sample library.";

// Making and freeing the projects in turn frees some 10^4 small values per project, and
// glibc sweeps its fast bins of small freed blocks whenever a larger block (a doc's text)
// is asked for next: a sweep per doc was a tenth of the run. Without fast bins a freed
// block joins its free neighbours at once.
void free_small_blocks_at_once() {
#if defined(__GLIBC__)
  ::mallopt(M_MXFAST, 0);
#endif
}

int usage_error(Io io, std::string_view problem) {
  return cli::usage_error(io, "store-load", kUsageText, problem);
}

int run(std::span<const std::string> args, Io io) {
  auto parsed = parse_args(args, {"--indent"}, {"--now"});
  if (!parsed) return usage_error(io, parsed.error());
  if (parsed->rest.size() > 1) return usage_error(io, "only one DATA_FOLDER can be read");
  const auto now_text = now_option(*parsed);
  if (!now_text) return usage_error(io, now_text.error());
  const std::string now = *now_text;
  const int indent = parsed->has("--indent") ? 2 : 0;
  const std::string folder = parsed->rest.empty() ? std::string() : parsed->rest[0];
  if (folder.empty()) return usage_error(io, "");

  std::filesystem::path path(folder);
  if (!std::filesystem::is_directory(path)) {
    io.err << "vandrel-cli store-load: " << folder << " is not a folder\n";
    return kFailed;
  }
  library::LibraryStore store(path / library::kStoreFileName);
  // A look, not a start: an upgrade or a first-start sample is shown but not written.
  auto loaded = store.load(now, {.write_back = false});
  if (!loaded) {
    io.err << "vandrel-cli store-load: " << loaded.error() << "\n";
    return kFailed;
  }
  switch (loaded->source) {
    case library::LoadSource::Upgraded:
      io.err << "vandrel-cli store-load: the store has the older \"state\" layout; a start "
                "rewrites it\n";
      break;
    case library::LoadSource::Sample:
      io.err << "vandrel-cli store-load: no stored library; this is the sample a first "
                "start creates\n";
      break;
    case library::LoadSource::Stored:
      break;
  }
  if (loaded->order_rebuilt)
    io.err << "vandrel-cli store-load: the index could not be read; the projects are in the "
              "order of their entries\n";
  if (loaded->unreadable_projects > 0)
    io.err << "vandrel-cli store-load: " << loaded->unreadable_projects << " project entr"
           << (loaded->unreadable_projects == 1 ? "y" : "ies") << " could not be read and "
           << (loaded->unreadable_projects == 1 ? "is" : "are") << " left as stored\n";
  // Each project nobody has read yet is made for its turn in the output and let go after
  // it, so a large library is never held whole.
  free_small_blocks_at_once();
  json::write_to(io.out, loaded->library, {.indent = indent, .make_for_now = true});
  io.out << "\n";
  return kOk;
}

}  // namespace

VANDREL_CLI_COMMAND({"store-load", "print the library stored in a data folder", kUsageText, &run});

}  // namespace vandrel::cli
