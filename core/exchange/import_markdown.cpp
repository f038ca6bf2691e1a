// Markdown and text files as new docs: the name and body split, and the pictures that
// live beside the file. A relative picture is resolved against the file's folder after
// following every symbolic link, and a path that then lies outside that folder is left
// as written: a file from someone else must not make the program read, say, a key file
// from the user's home folder into a doc.
#include "core/exchange/import_markdown.hpp"

#include <map>
#include <set>
#include <system_error>

#include "core/exchange/export_copy.hpp"
#include "core/library/data_folder.hpp"
#include "core/library/links.hpp"
#include "core/library/names.hpp"
#include "core/library/pictures.hpp"
#include "core/library/records.hpp"

namespace vandrel::exchange {

namespace fs = std::filesystem;

namespace {

// ASCII letters only, for the scheme and drive-letter tests below.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Only one byte order mark at the very start is dropped; "a\r\r\nb" becomes "a\n\nb", since a CR
// followed by LF makes one break and a lone CR makes another.
std::string plain_line_endings(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// True when `inner` is `folder` or lies below it (both absolute and without "..").
bool lies_within(const fs::path& folder, const fs::path& inner) {
  // Compares whole path elements, so "/home/a/b" lies within "/home/a" but "/home/ab" does not, as
  // a plain text prefix test would claim.
  auto f = folder.begin();
  auto i = inner.begin();
  for (; f != folder.end(); ++f, ++i) {
    // A folder ending in a separator yields an empty last element; reaching it means every earlier
    // element matched.
    if (f->empty() && std::next(f) == folder.end()) return true;  // trailing separator
    if (i == inner.end() || *f != *i) return false;
  }
  return true;
}

// A relative picture found beside the file.
struct Beside {
  // Kept as written because it is the key that replace_picture_targets swaps for the stored name.
  std::string target;  // as written
  fs::path file;       // the real file, links followed
  std::string name;    // the decoded path's last segment
  // Summed against the import's limit and added to the progress as each picture is stored.
  std::uintmax_t size = 0;
};

}  // namespace

NameAndBody split_name_and_body(std::string_view raw, std::string_view path) {
  std::string text = plain_line_endings(raw);
  std::size_t start = 0;
  while (start < text.size() &&
         (text[start] == ' ' || text[start] == '\t' || text[start] == '\n' || text[start] == '\f'))
    ++start;
  // "#Title" (no gap) and "## Sub" (a second "#" right after the first) both fail the p > gap
  // test, so only a first-level heading names the doc.
  if (start < text.size() && text[start] == '#') {
    std::size_t p = start + 1;
    const std::size_t gap = p;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
    const std::size_t eol = text.find('\n', p);
    // A heading with no line break after it, as the file's last line, does not name the doc; the
    // whole text stays the body.
    if (p > gap && eol != std::string::npos) {
      std::string_view heading(text.data() + p, eol - p);
      // "# Title ##  " gives "Title": trailing spaces, tabs and closing hashes are all removed.
      while (!heading.empty() &&
             (heading.back() == ' ' || heading.back() == '\t' || heading.back() == '#'))
        heading.remove_suffix(1);
      std::string name(library::trim_space(heading));
      if (!name.empty()) {
        std::size_t body = eol + 1;
        while (body < text.size() && text[body] == '\n') ++body;
        return {std::move(name), text.substr(body)};
      }
    }
  }
  // "notes.md" gives "notes"; ".md" leaves an empty stem and the name "Imported doc".
  std::string_view stem = library::last_segment(path);
  const std::size_t dot = stem.rfind('.');
  if (dot != std::string_view::npos) stem = stem.substr(0, dot);
  return {stem.empty() ? std::string("Imported doc") : std::string(stem), std::move(text)};
}

// "img/a.png" and "1:x" are relative; "/a", "~/a", "C:\a", "https:x" and "a:b" are not, since a
// letter followed by letters, digits, "+", "." or "-" then ":" reads as a scheme.
bool is_relative_picture(std::string_view t) {
  if (t.empty() || t.front() == '/' || t.front() == '~') return false;
  if (t.size() >= 3 && is_letter(t[0]) && t[1] == ':' && (t[2] == '\\' || t[2] == '/'))
    return false;
  if (is_letter(t[0])) {
    std::size_t i = 1;
    while (i < t.size() && (is_letter(t[i]) || (t[i] >= '0' && t[i] <= '9') || t[i] == '+' ||
                            t[i] == '.' || t[i] == '-'))
      ++i;
    if (i < t.size() && t[i] == ':') return false;
  }
  return true;
}

Imported read_markdown_file(std::string_view text, std::string_view path,
                            const ImportOptions& options) {
  NameAndBody split = split_name_and_body(text, path);
  std::error_code ec;
  // An empty parent means a bare file name, resolved against the current folder; if canonical
  // fails, ec stays set and the loop keeps every picture as written.
  const fs::path folder = fs::canonical(library::path_from_utf8(path).parent_path().empty()
                                            ? fs::current_path()
                                            : library::path_from_utf8(path).parent_path(),
                                        ec);
  std::vector<Beside> beside;
  std::vector<std::string> unreadable;  // log lines, written once the import goes ahead
  std::uint64_t bytes = 0;
  std::set<std::string> seen;
  for (const std::string& target : library::picture_targets(split.body)) {
    // `seen` keeps a target repeated in the body from being read, stored or counted twice toward
    // the limit.
    if (!is_relative_picture(target) || !seen.insert(target).second || ec) continue;
    const std::string decoded = library::decode_target(target);
    std::string_view name = library::last_segment(decoded);
    std::error_code e;
    // weakly_canonical follows links along the existing part of the path, so a link inside the
    // folder that points outside is caught by lies_within.
    const fs::path real = fs::weakly_canonical(folder / library::path_from_utf8(decoded), e);
    if (e || !lies_within(folder, real)) continue;  // climbs out: left as written
    // A missing file only adds a log line, which reaches the result only if the import goes ahead.
    if (!fs::is_regular_file(real, e)) {
      unreadable.push_back("Could not bring in a picture from the Markdown file: " + target +
                           ": no such file");
      continue;
    }
    const std::uintmax_t size = fs::file_size(real, e);
    if (e) continue;
    beside.push_back(
        {target, real, name.empty() ? std::string("attachment") : std::string(name), size});
    bytes += size;
  }
  // Embedded pictures join the total, so the limit is judged on everything before any file is
  // written.
  bytes += embedded_bytes(split.body);
  if (bytes > options.max_bytes)
    throw ImportError("That file's pictures come to " + size_text(bytes) + ", more than the " +
                      size_text(options.max_bytes) + " an import brings in. Nothing was imported.");

  Imported out;
  out.log = std::move(unreadable);
  std::map<std::string, std::string> stored;
  try {
    std::uint64_t done = 0;
    for (const Beside& b : beside) {
      try {
        const std::string picture = library::read_file(b.file);
        const fs::path file =
            library::pictures_folder(options.data_folder) / library::content_name(picture, b.name);
        std::error_code e;
        // Checked before storing so that a picture file already present is not listed as created
        // and is never removed when the import is discarded.
        const bool existed = fs::exists(file, e);
        stored[b.target] = library::store_picture(options.data_folder, picture, b.name);
        if (!existed) out.created.push_back(file);
      } catch (const std::exception& e) {
        out.log.push_back("Could not bring in a picture from the Markdown file: " + b.target +
                          ": " + e.what());
      }
      // Progress advances by each picture's size whether or not it was stored.
      done += b.size;
      if (options.progress) options.progress(done, bytes);
    }
    std::string body = library::replace_picture_targets(split.body, stored);
    ImportOptions rest = options;
    // What is left of the limit goes to the doc's own reading; min keeps the subtraction from
    // wrapping, e.g. 1 MiB with 300 KiB used leaves 724 KiB.
    rest.max_bytes = options.max_bytes - std::min(options.max_bytes, done);
    Imported doc = read_imported_value(
        json::Value::object({{"itemKind", "doc"}, {"name", split.name}, {"body", body}}), rest);
    out.kind = "doc";
    out.item = doc.item;
    out.created.insert(out.created.end(), doc.created.begin(), doc.created.end());
    out.log.insert(out.log.end(), doc.log.begin(), doc.log.end());
  } catch (...) {
    discard_created(out);
    throw;
  }
  return out;
}

}  // namespace vandrel::exchange
