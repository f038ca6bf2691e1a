#pragma once
// Opening addresses and files with the system's own programs, and the seam that lets
// tests see what would have been opened instead.
#include <QString>
#include <QUrl>
#include <functional>

namespace vandrel::host {

// The address schemes the program hands to the system: mailto, tel, http, https.
bool may_open_url(const QUrl& url);

// The scheme of a link ("javascript", "data", "file", …) in lower case, or empty when
// the text has none (a path; a drive letter "C:" is no scheme).
QString link_scheme(const QString& text);

// True for a file the system would run rather than show: a regular file with an
// executable bit, or a name (of the file, or of what a link at it points to) ending in
// a program's or installer's extension (.sh, .desktop, .exe, .AppImage, .deb, …).
// Folders are never programs.
bool is_program(const QString& path);

// Replaces the system's opener, e.g. with one that records; an empty function puts
// the system's back. Returns whether opening worked.
using OpenHandler = std::function<bool(const QUrl&)>;
void set_open_handler(OpenHandler handler);

// Opens `url` with the handler set above; else, when the environment variable
// VANDREL_OPENER_LOG names a file, appends one line to it (the address, or the
// path for a local file) instead of opening anything, so end-to-end tests can
// check what would have opened; else with the system.
bool open_with_system(const QUrl& url);

}  // namespace vandrel::host
