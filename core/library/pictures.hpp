#pragma once
// Picture references in Markdown text ("![alt|width](target)"): reading and
// rewriting them, naming pictures that arrive embedded as data addresses, and
// deciding which address the interface loads a picture from.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vandrel::library {

// An alt text split into its text and the optional display width after "|".
struct Alt {
  std::string text;
  std::optional<double> width;
  friend bool operator==(const Alt&, const Alt&) = default;
};

// "text|480" → ("text", 480). The width is one to five digits after "|", with
// optional spaces around them; otherwise the whole alt text is the text.
Alt parse_alt(std::string_view alt);

// The alt text for a text and width: "text|480", or the text alone when the width
// is none or zero. The width is rounded to a whole number.
std::string format_alt(std::string_view text, std::optional<double> width);

// "![alt](target)" with "[" and "]" removed from the alt text and the target
// written by the link grammar's rule.
std::string picture_markdown(std::string_view alt, std::string_view target);

// Targets (as written) and alt texts of every picture reference, in order.
std::vector<std::string> picture_targets(std::string_view markdown);
std::vector<std::string> alt_texts(std::string_view markdown);

// Picture targets that are embedded pictures ("data:image/…"), in order.
std::vector<std::string> embedded_pictures(std::string_view markdown);

// Every picture whose target as written is a key gets the mapped target; the alt
// text and anything after the target stay.
std::string replace_picture_targets(std::string_view markdown,
                                    const std::map<std::string, std::string>& targets);

// Pictures whose decoded target equals the decoded `target` get `new_text` as alt
// text, keeping their width; the target is kept exactly as written.
std::string rename_picture(std::string_view markdown, std::string_view target,
                           std::string_view new_text);

// Pictures whose decoded target equals the decoded `target` get the new width (or
// lose it).
std::string resize_picture(std::string_view markdown, std::string_view target,
                           std::optional<double> width);

// Removes the pictures whose decoded target equals the decoded `target`, then tidies
// the text: no spaces or tabs at line ends, at most one blank line in a row, trimmed.
// Text with no such picture is returned unchanged.
std::string remove_picture(std::string_view markdown, std::string_view target);

// The file name for an embedded picture: its alt text reduced to letters, digits,
// "_", "-" and spaces (or "image-{position + 1}"), "." and the MIME subtype.
std::string embedded_picture_name(std::string_view data_url, std::string_view alt,
                                  std::size_t position);

// The bytes a data address carries (base64 or percent-encoded), or none when it is
// not a well-formed data address.
std::optional<std::string> data_url_bytes(std::string_view data_url);

// True for "images/…" targets that hold no "..": files of the pictures folder.
bool is_stored_picture(std::string_view target);

// What a window knows when it draws a picture.
struct DisplayContext {
  // The pictures folder as an absolute path, once located.
  std::optional<std::string> pictures_folder;
  // Raised whenever pictures may have changed; drawing renderings carry it.
  long long image_version = 0;
  // The host's local-file address of an absolute path.
  std::function<std::string(std::string_view path)> local_file_address;
};

struct DisplayAddress {
  std::string address;                  // load this
  std::optional<std::string> fallback;  // drawings: the light rendering, if the dark fails
  bool locate_pictures_folder = false;  // the folder is not known yet: find it, then redraw
  friend bool operator==(const DisplayAddress&, const DisplayAddress&) = default;
};

// The address the interface loads for a picture target.
DisplayAddress display_address(std::string_view target, const DisplayContext& context);

// The result of bringing embedded pictures into the pictures folder.
struct BroughtIn {
  std::string text;                   // pictures now point at "images/…" where stored
  std::vector<std::string> failures;  // one line per data address left in place
};

// Stores every distinct embedded picture of the text in the data folder's pictures
// folder and points its references at the stored file. A picture that cannot be
// decoded or written keeps its data address and is reported in `failures`.
BroughtIn bring_in_embedded_pictures(std::string_view markdown,
                                     const std::filesystem::path& data_folder);

}  // namespace vandrel::library
