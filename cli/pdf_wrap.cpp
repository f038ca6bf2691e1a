// vandrel-cli pdf-wrap: the one-page PDF that shows a JPEG picture filling its page.
#include <charconv>
#include <cmath>
#include <ostream>

#include "cli/command.hpp"
#include "core/files/pdf_wrap.hpp"

namespace vandrel::cli {
namespace {

constexpr std::string_view kUsageText =
    "Usage: vandrel-cli pdf-wrap --image W H --page W H JPEG_FILE|-\n"
    "\n"
    "Writes to standard output a one-page PDF 1.4 file that shows the JPEG\n"
    "picture (read from JPEG_FILE, or standard input for \"-\") filling its page.\n"
    "--image: the picture's width and height in pixels (whole numbers).\n"
    "--page: the page's width and height in CSS pixels (96 per inch), written\n"
    "as points (× 0.75) rounded to two decimals; each must come to at least one point.\n"
    "The picture must be a JPEG of 1 (grey), 3 (RGB) or 4 (CMYK) colour components.";

int usage_error(Io io, std::string_view problem) {
  return cli::usage_error(io, "pdf-wrap", kUsageText, problem);
}

// The whole text must be a decimal number that fits in uint32_t. A sign, a space, a trailing unit
// such as "12px" or an overflow makes it fail.
bool read_whole(const std::string& text, uint32_t& out) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && p == end && !text.empty();
}

// from_chars also accepts "inf" and "nan", hence the isfinite check. A value such as "1e400" fails
// with an out-of-range error.
bool read_size(const std::string& text, double& out) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && p == end && !text.empty() && std::isfinite(out) && out > 0;
}

// The options are parsed by hand because --image and --page each take two values, which parse_args
// does not support.
int run(std::span<const std::string> args, Io io) {
  files::PdfWrapSize size;
  bool have_image = false, have_page = false;
  std::string input;
  bool have_input = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--image" || a == "--page") {
      // Two values must follow. For example, {"--image", "10"} has i = 0 and size 2, so 2 >= 2
      // gives this error.
      if (i + 2 >= args.size()) return usage_error(io, a + " needs a width and a height");
      const std::string& w = args[i + 1];
      const std::string& h = args[i + 2];
      if (a == "--image") {
        if (!read_whole(w, size.image_width) || !read_whole(h, size.image_height) ||
            size.image_width == 0 || size.image_height == 0)
          return usage_error(
              io, "--image needs two positive whole numbers, not \"" + w + "\" \"" + h + "\"");
        have_image = true;
      } else {
        if (!read_size(w, size.page_width) || !read_size(h, size.page_height))
          return usage_error(io,
                             "--page needs two positive numbers, not \"" + w + "\" \"" + h + "\"");
        have_page = true;
      }
      // Skips the two values that were just read.
      i += 2;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      return usage_error(io, "unknown option \"" + a + "\"");
    } else if (have_input) {
      return usage_error(io, "only one JPEG_FILE");
    } else {
      input = a;
      have_input = true;
    }
  }
  if (!have_image) return usage_error(io, "--image W H is required");
  if (!have_page) return usage_error(io, "--page W H is required");
  if (!have_input) return usage_error(io, "JPEG_FILE (or - for standard input) is required");
  // Too large or unreadable input throws, and main reports it as kFailed.
  const std::string jpeg = read_input(input, io.in, files::kMaxJpegBytes);
  if (jpeg.empty()) {
    io.err << "vandrel-cli pdf-wrap: " << (input == "-" ? std::string("standard input") : input)
           << " is empty, not a JPEG picture\n";
    return kFailed;
  }
  std::string pdf;
  try {
    pdf = files::pdf_wrap(jpeg, size);
  } catch (const files::PdfWrapError& e) {
    io.err << "vandrel-cli pdf-wrap: " << e.what() << "\n";
    return kFailed;
  }
  // The flush makes write errors on standard output show up in the stream state before it is
  // checked.
  io.out.write(pdf.data(), static_cast<std::streamsize>(pdf.size()));
  io.out.flush();
  return io.out ? kOk : kFailed;
}

VANDREL_CLI_COMMAND({"pdf-wrap", "wrap a JPEG picture into a one-page PDF", kUsageText, &run});

}  // namespace
}  // namespace vandrel::cli
