// Opening addresses and files with the system. Addresses are limited to the schemes
// mailto, tel, http and https; anything else is refused and nothing opens. A file the
// system would run (a script, an installer, anything executable) opens only after the
// user has said so: opener.openPath answers the question to ask instead of opening,
// and the interface calls again with {confirmed: true}. Which files count as programs
// is decided here and nowhere else.
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSet>

#include "host/app/host.hpp"
#include "host/services/args.hpp"
#include "host/services/opener.hpp"
#include "host/services/services.hpp"

namespace vandrel::host {

namespace {

OpenHandler& handler() {
  static OpenHandler h;
  return h;
}

// Extensions of files that a desktop runs when asked to open them: scripts, launchers,
// executables and installers, across the systems the program runs on.
const QSet<QString>& program_extensions() {
  static const QSet<QString> set = [] {
    QSet<QString> out;
    for (const char* e :
         {"desktop", "sh",       "bash", "zsh",  "ksh",     "csh",        "tcsh", "fish",
          "command", "tool",     "py",   "pyw",  "pyc",     "pyz",        "pl",   "rb",
          "php",     "lua",      "tcl",  "run",  "bin",     "out",        "elf",  "appimage",
          "exe",     "msi",      "msp",  "msix", "appx",    "bat",        "cmd",  "com",
          "scr",     "pif",      "cpl",  "hta",  "js",      "jse",        "vbs",  "vbe",
          "wsf",     "wsh",      "ps1",  "psm1", "reg",     "lnk",        "jar",  "jnlp",
          "deb",     "rpm",      "apk",  "snap", "flatpak", "flatpakref", "app",  "pkg",
          "action",  "workflow", "url"}) {
      out.insert(QString::fromLatin1(e));
    }
    return out;
  }();
  return set;
}

bool has_program_extension(QString name) {
  // Windows ignores trailing dots and spaces: "setup.exe. " runs as "setup.exe".
  while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))) name.chop(1);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot >= 0 && program_extensions().contains(name.mid(dot + 1).toLower());
}

}  // namespace

QString link_scheme(const QString& text) {
  const QString t = text.trimmed();
  qsizetype i = 0;
  if (t.isEmpty() || !(t[0].isLetter() && t[0].unicode() < 128)) return {};
  while (++i < t.size()) {
    const QChar c = t[i];
    const bool ascii = c.unicode() < 128;
    if (!(ascii && (c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('.') ||
                    c == QLatin1Char('-'))))
      break;
  }
  // One letter before ":" is a drive ("C:\plans").
  if (i >= t.size() || t[i] != QLatin1Char(':') || i == 1) return {};
  return t.left(i).toLower();
}

bool is_program(const QString& path) {
  const QFileInfo info(path);
  if (info.isDir()) return false;
  if (has_program_extension(info.fileName())) return true;
  if (info.isSymLink() && has_program_extension(QFileInfo(info.canonicalFilePath()).fileName()))
    return true;
  return info.isFile() && (info.permissions() &
                           (QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther));
}

bool may_open_url(const QUrl& url) {
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
    return !url.host().isEmpty();
  return scheme == QLatin1String("mailto") || scheme == QLatin1String("tel");
}

void set_open_handler(OpenHandler h) { handler() = std::move(h); }

bool open_with_system(const QUrl& url) {
  if (handler()) return handler()(url);
  const QByteArray log = qgetenv("VANDREL_OPENER_LOG");
  if (!log.isEmpty()) {
    QFile file(QString::fromLocal8Bit(log));
    if (!file.open(QIODevice::Append | QIODevice::Text)) return false;
    const QString line = url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile())
                                           : url.toString(QUrl::FullyEncoded);
    return file.write(line.toUtf8() + '\n') > 0;
  }
  return QDesktopServices::openUrl(url);
}

void register_opener_service(Host& host) {
  Operations& ops = host.operations();
  ops.add(
      QStringLiteral("opener.openUrl"), Who::Both,
      [](const CallContext& c, const QJsonValue& args, Reply reply) {
        QString error;
        auto text = string_arg(args, QStringLiteral("url"), &error);
        if (!text) return reply.fail(error);
        // Tolerant: a link written by hand ("https://example.org/my plan") still opens.
        const QUrl url(*text, QUrl::TolerantMode);
        if (!may_open_url(url)) {
          const QString scheme = link_scheme(*text);
          const bool known = scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                             scheme == QLatin1String("mailto") || scheme == QLatin1String("tel");
          return reply.fail(!scheme.isEmpty() && !known
                                ? QStringLiteral("Vandrel doesn\u2019t open %1 links.").arg(scheme)
                                : permission_message(QStringLiteral("opener.openUrl"), c.label) +
                                      QStringLiteral(" for \u201C%1\u201D").arg(*text),
                            QStringLiteral("permission"));
        }
        if (!open_with_system(url)) {
          return reply.fail(QStringLiteral("Could not open %1").arg(*text));
        }
        reply.ok();
      });

  // {path, confirmed?} → null once opened; for a program not yet confirmed, nothing
  // opens and the answer is the question to ask: {needsConfirm: true, name, title,
  // message, kind, ok, cancel}.
  ops.add(
      QStringLiteral("opener.openPath"), Who::Both,
      [](const CallContext&, const QJsonValue& args, Reply reply) {
        QString error;
        auto given = string_arg(args, QStringLiteral("path"), &error);
        if (!given) return reply.fail(error);
        QString text = *given;
        const QString scheme = link_scheme(text);
        if (scheme == QLatin1String("file")) {
          text = QUrl(text).toLocalFile();
        } else if (!scheme.isEmpty()) {
          return reply.fail(QStringLiteral("Vandrel doesn\u2019t open %1 links.").arg(scheme));
        }
        auto path =
            path_arg(QJsonObject{{QStringLiteral("path"), text}}, QStringLiteral("path"), &error);
        if (!path) return reply.fail(error);
        auto confirmed = bool_arg(args, QStringLiteral("confirmed"), false, &error);
        if (!confirmed) return reply.fail(error);
        const QString shown = QDir::toNativeSeparators(*path);
        if (!QFileInfo::exists(*path)) {
          return reply.fail(QStringLiteral("No such file or folder: %1").arg(shown));
        }
        if (!*confirmed && is_program(*path)) {
          const QString name = QFileInfo(*path).fileName();
          return reply.ok(QJsonObject{
              {QStringLiteral("needsConfirm"), true},
              {QStringLiteral("name"), name},
              {QStringLiteral("title"), QStringLiteral("Open a program?")},
              {QStringLiteral("message"),
               QStringLiteral("\u201C%1\u201D is a program. Opening it runs it on this computer.")
                   .arg(name)},
              {QStringLiteral("kind"), QStringLiteral("warning")},
              {QStringLiteral("ok"), QStringLiteral("Run it")},
              {QStringLiteral("cancel"), QStringLiteral("Cancel")}});
        }
        if (!open_with_system(QUrl::fromLocalFile(*path))) {
          return reply.fail(QStringLiteral("Could not open %1").arg(shown));
        }
        reply.ok();
      });
}

}  // namespace vandrel::host
