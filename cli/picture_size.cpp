// vandrel-cli picture-size: a picture's size in pixels from its header, and whether the
// viewer calls it too large to show.
#include <ostream>

#include "cli/command.hpp"
#include "core/files/picture_size.hpp"

namespace vandrel::cli {
namespace {

constexpr std::string_view kUsageText =
    "Usage: vandrel-cli picture-size FILE\n"
    "Prints \"WIDTH HEIGHT\" read from the picture's header (PNG, GIF, BMP, JPEG, WebP),\n"
    "followed by \" too-large\" when the viewer cannot draw that many pixels.";

int run(std::span<const std::string> args, Io io) {
  if (args.size() != 1) return usage_error(io, "picture-size", kUsageText, "give one FILE");
  const auto size = files::picture_size_of_file(args[0]);
  if (!size) {
    io.err << "vandrel-cli picture-size: " << args[0] << ": no picture size could be read\n";
    return kFailed;
  }
  io.out << size->width << ' ' << size->height
         << (files::too_large_to_show(*size) ? " too-large" : "") << '\n';
  return io.out ? kOk : kFailed;
}

}  // namespace

VANDREL_CLI_COMMAND({"picture-size", "a picture's size from its header", kUsageText, &run});

}  // namespace vandrel::cli
