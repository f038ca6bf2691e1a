// Path texts, worked on with '/' separators and handed back in the platform's form.
// Roots ("/", and "C:/" or "//" on Windows) are never trimmed or split; nothing here
// touches the disk.
#include "host/services/paths.hpp"

#include <QDir>

namespace vandrel::host {

namespace {

// Works on '/' separators throughout; the result goes back to native ones.
QString to_slashes(const QString& path) { return QDir::fromNativeSeparators(path); }

// Length of the root prefix of a slash-separated path: "/" → 1, "C:/" → 3, else 0.
qsizetype root_length(const QString& p) {
#ifdef Q_OS_WIN
  if (p.size() >= 3 && p[0].isLetter() && p[1] == QLatin1Char(':') && p[2] == QLatin1Char('/'))
    return 3;
  if (p.startsWith(QLatin1String("//"))) return 2;
#endif
  return p.startsWith(QLatin1Char('/')) ? 1 : 0;
}

// The path without trailing separators (a root keeps its own).
QString trim_trailing(QString p) {
  const qsizetype root = root_length(p);
  while (p.size() > root && p.endsWith(QLatin1Char('/'))) p.chop(1);
  return p;
}

}  // namespace

QString join_paths(const QStringList& parts) {
  QString joined;
  for (const QString& raw : parts) {
    if (raw.isEmpty()) continue;
    const QString part = to_slashes(raw);
    if (!joined.isEmpty() && !joined.endsWith(QLatin1Char('/'))) joined += QLatin1Char('/');
    joined += part;
  }
  if (joined.isEmpty()) return joined;
  return QDir::toNativeSeparators(QDir::cleanPath(joined));
}

std::optional<QString> parent_path(const QString& path) {
  const QString p = trim_trailing(to_slashes(path));
  const qsizetype root = root_length(p);
  if (p.size() <= root) return std::nullopt;  // a root, or empty
  const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return std::nullopt;  // a bare name
  if (slash < root) return QDir::toNativeSeparators(p.left(root));
  return QDir::toNativeSeparators(trim_trailing(p.left(slash)));
}

std::optional<QString> base_name(const QString& path) {
  const QString p = trim_trailing(to_slashes(path));
  const qsizetype root = root_length(p);
  if (p.size() <= root) return std::nullopt;
  return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

bool is_absolute_path(const QString& path) { return !path.isEmpty() && QDir::isAbsolutePath(path); }

}  // namespace vandrel::host
