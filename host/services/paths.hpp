#pragma once
// Path texts as the interface sees them: absolute, in the platform's form. These
// functions only look at the text; none of them touches the disk.
#include <QString>
#include <QStringList>
#include <optional>

namespace vandrel::host {

// The parts joined with the platform's separator, without doubled separators;
// "." and ".." segments are resolved the way the platform's own join does.
// Empty parts are skipped.
QString join_paths(const QStringList& parts);

// The path without its last component ("/a/b" → "/a", "/a" → "/"); nothing for a
// root or a bare name, which have no parent.
std::optional<QString> parent_path(const QString& path);

// The last component ("/a/b.txt" → "b.txt", trailing separators ignored); nothing
// for a root or an empty text.
std::optional<QString> base_name(const QString& path);

// True for an absolute path in the platform's form.
bool is_absolute_path(const QString& path);

}  // namespace vandrel::host
