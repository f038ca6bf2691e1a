#pragma once
// How files are named: content names of stored files, safe and plain file names,
// unique names among taken ones, MIME types by extension, pasted pictures.
// All lengths count UTF-16 code units (what the interface counts).
#include <span>
#include <string>
#include <string_view>

namespace vandrel::library {

// Longest stored file name, in UTF-16 code units.
inline constexpr std::size_t kMaxFileNameLength = 80;

// Longest safe name, in UTF-8 bytes: a file system name holds 255 bytes, and a stored
// file's name carries the content prefix ("{16 hex digits}-") and, while it is being
// written, a temporary suffix (up to 16 bytes).
inline constexpr std::size_t kMaxSafeNameBytes = 255 - 17 - 16;

// The first 16 lower-case hex digits of the SHA-256 digest of the bytes.
std::string content_digest(std::string_view bytes);

// The file name made safe for the data folder: separators become "-", characters
// that no file system accepts are dropped, leading dots go, and a long name is cut
// to 80 units and to kMaxSafeNameBytes bytes (on a character boundary) keeping (the
// start of) its extension. Never empty ("attachment").
std::string safe_file_name(std::string_view name);

// "{digest}-{safe name}": the name under which bytes are stored by content.
std::string content_name(std::string_view bytes, std::string_view name);

// A name the user sees (exported pages, copied files): forbidden characters become
// spaces, whitespace collapses, cut to 80 units. May be empty; callers pick a
// fallback.
std::string plain_file_name(std::string_view name);

// `wanted` when no taken name equals it ignoring letter case, else the first free
// of "{base} 2{ext}", "{base} 3{ext}", …
std::string unique_name(std::string_view wanted, std::span<const std::string> taken);

// MIME type by the extension after the last "."; "application/octet-stream" when
// it is not one we know.
std::string_view mime_type(std::string_view file_name);

// The name a pasted picture is stored under: the clipboard's generic names
// ("image.png", "Untitled.jpg", "clipboard.gif", or none) become
// "pasted image.{subtype}".
std::string pasted_picture_name(std::string_view name, std::string_view mime);

// The subtype of a MIME type (after "/", without a trailing "+xml"); may be empty.
std::string_view mime_subtype(std::string_view mime);

// Folds letter case for comparisons that ignore it: full Unicode case folding.
std::string fold_case(std::string_view text);

// The file name without its extension (an extension starts at the last "." that is
// not the first character).
std::string_view strip_extension(std::string_view name);

// The name a file carried inside an imported project is restored under: "{uuid}-" and
// the last segment of the path it had (or "attachment"). The segment keeps its form,
// except that characters no file system accepts in a name are dropped: the path comes
// from the imported file, and a ":" would name a hidden stream on Windows.
std::string restored_attachment_name(std::string_view uuid, std::string_view old_path);

// The last segment of a path, after the last "/" or "\".
std::string_view last_segment(std::string_view path);

}  // namespace vandrel::library
