/*
 * Tests the opener service with the system's open call replaced by a recorder, so each case checks
 * both the answer and what would have been opened. openUrl is expected to open only https, http,
 * mailto and tel addresses, for the "main" and "popout-" windows, and to refuse everything else
 * with the code "permission". openPath opens existing absolute paths as local-file addresses, asks
 * for confirmation first when the file is a program, and names the scheme of links it will not
 * open. One test sets VANDREL_OPENER_LOG instead and reads back the file written in place of
 * opening.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include "host/bridge/bridge.hpp"
#include "host/services/opener.hpp"
#include "host/tests/host_fixture.hpp"
#include "host/tests/service_call.hpp"

using namespace vandrel::host;

namespace {

// Records what would have been opened instead of opening it.
class OpenerTest : public HostFixture {
 protected:
  // The handler returns true, which counts as a successful open, so only the service's own checks
  // can make a call fail here.
  void SetUp() override {
    HostFixture::SetUp();
    set_open_handler([this](const QUrl& url) {
      opened.append(url);
      return true;
    });
  }
  // Clearing the handler stops later code from calling a recorder that captures this fixture after
  // the fixture is gone.
  void TearDown() override {
    set_open_handler({});
    HostFixture::TearDown();
  }
  // Addresses in the order the handler got them; each case clears it first, so its size is that
  // case's open count.
  QList<QUrl> opened;
};

}  // namespace

TEST_F(OpenerTest, AddressesOfTheFourSchemesOpenAndNothingElseDoes) {
  struct Case {
    const char* url;
    bool opens;
  } cases[] = {
      {"https://example.org/guide?x=1#top", true},
      {"http://example.org", true},
      {"HTTPS://example.org/a", true},
      {"mailto:crew@example.org?subject=Tents", true},
      {"tel:+441234567890", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"vdl:checklist/6f1c", false},
      {"ftp://example.org/file", false},
      {"data:text/html,<b>x</b>", false},
      {"app://ui/index.html", false},
      {"http:///no-host", false},
      {"/relative/path", false},
      {"example.org", false},
  };
  // Both window labels get the same table, so a main window and a pop-out must be treated alike.
  for (const char* label : {"main", "popout-4"}) {
    Bridge bridge(host(), QString::fromLatin1(label));
    for (const Case& c : cases) {
      opened.clear();
      const CallResult r = call_op(bridge, "opener.openUrl", QJsonObject{{"url", c.url}});
      EXPECT_EQ(r.ok, c.opens) << label << " " << c.url << ": " << r.message.toStdString();
      EXPECT_EQ(opened.size(), c.opens ? 1 : 0) << label << " " << c.url;
      if (c.opens) {
        // The handler must receive the address exactly as QUrl parses the given text, with nothing
        // rewritten.
        EXPECT_EQ(opened.value(0), QUrl(QString::fromLatin1(c.url))) << c.url;
      } else {
        EXPECT_EQ(r.code, "permission") << c.url;
      }
    }
  }
  // A label that is neither "main" nor a pop-out is refused even for an address that opens from
  // those windows.
  Bridge stranger(host(), QStringLiteral("viewer"));
  opened.clear();
  EXPECT_EQ(call_op(stranger, "opener.openUrl", QJsonObject{{"url", "https://example.org"}}).code,
            "permission");
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(OpenerTest, PathsOpenAsLocalFilesWhenTheyExist) {
  QTemporaryDir dir;
  // Spaces, '#' and an accented letter would be mangled if the path were handled as address text;
  // toLocalFile must give back the exact path.
  const QString file = dir.filePath("Plan v2 #3 \u00e9.pdf");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  Bridge main(host(), QStringLiteral("main"));
  // A folder opens the same way as a file.
  for (const QString& path : {file, dir.path()}) {
    opened.clear();
    ASSERT_TRUE(call_op(main, "opener.openPath", QJsonObject{{"path", path}}).ok)
        << path.toStdString();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].isLocalFile());
    EXPECT_EQ(opened[0].toLocalFile(), path);
  }
  opened.clear();
  const QString missing = dir.filePath("gone.pdf");
  // Neither a missing file nor a relative path reaches the handler, and each gets its own message.
  EXPECT_EQ(call_op(main, "opener.openPath", QJsonObject{{"path", missing}}).message,
            "No such file or folder: " + missing);
  EXPECT_EQ(call_op(main, "opener.openPath", QJsonObject{{"path", "gone.pdf"}}).message,
            "The path must be absolute: gone.pdf");
  EXPECT_TRUE(opened.isEmpty());
}

// The log gets one line per opened target: the address with its space encoded as "%20", and the
// path as given; the refused ftp address writes nothing.
TEST_F(HostFixture, TheOpenerLogStandsInForTheSystemWhenSet) {
  QTemporaryDir dir;
  const QString log = dir.filePath("opened.txt");
  qputenv("VANDREL_OPENER_LOG", QFile::encodeName(log));
  Bridge main(host(), QStringLiteral("main"));
  const CallResult a =
      call_op(main, "opener.openUrl", QJsonObject{{"url", "https://example.org/a b"}});
  const CallResult b = call_op(main, "opener.openPath", QJsonObject{{"path", dir.path()}});
  const CallResult c = call_op(main, "opener.openUrl", QJsonObject{{"url", "ftp://example.org"}});
  // Unset before any assertion can end the test early, so the variable never leaks into later
  // tests.
  qunsetenv("VANDREL_OPENER_LOG");
  EXPECT_TRUE(a.ok && b.ok) << a.message.toStdString() << b.message.toStdString();
  EXPECT_FALSE(c.ok);
  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(f.readAll()), "https://example.org/a%20b\n" + dir.path() + "\n");
}

// Files the system would run are not opened until the user says so; everything else
// opens at once, as before.
TEST_F(OpenerTest, ProgramsAreOpenedOnlyOnceConfirmed) {
  QTemporaryDir dir;
  // Every file made here holds the same shell script; only the owner execute bit varies, so the
  // checks can only go by name, bit or link target.
  auto make = [&](const QString& name, bool executable) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\necho hi\n");
    f.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner |
                                    (executable ? QFile::ExeOwner : QFile::Permissions()));
    return path;
  };
  // A folder whose name ends like a script must still open at once.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Site plans.sh.d")));
  make(QStringLiteral("real.sh"), false);
  // "notes.txt" is a link to a script without the execute bit, so the link's own name does not
  // decide.
  ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("real.sh")), dir.filePath("notes.txt")));
  const struct {
    QString name;
    bool executable;  // false with an empty name: an existing entry
    bool program;
  } cases[] = {
      {"plan.pdf", false, false},        {"photo.JPG", false, false},
      {"notes.md", false, false},        {"Budget.xlsx", false, false},
      {"Site plans.sh.d", false, false},  // a folder, whatever its name
      {"setup.sh", false, true},         {"setup.SH", false, true},
      {"run.bash", false, true},         {"tool.py", false, true},
      {"Launcher.desktop", false, true}, {"Stage.AppImage", false, true},
      {"install.exe", false, true},      {"install.exe. ", false, true},
      {"setup.msi", false, true},        {"go.bat", false, true},
      {"app.jar", false, true},          {"pkg.deb", false, true},
      {"pkg.rpm", false, true},          {"script.pl", false, true},
      {"script.rb", false, true},        {"installer.run", false, true},
      {"firmware.bin", false, true},     {"no-extension", true, true},
      {"plan.pdf.bak", true, true},  // the executable bit counts, whatever the name
      {"notes.txt", false, true},    // a link whose target is a script
  };
  Bridge main(host(), QStringLiteral("main"));
  for (const auto& c : cases) {
    const std::string what = c.name.toStdString();
    const QString path = dir.filePath(c.name);
    // The folder and the link already exist and are left as they are; only missing entries are
    // made.
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink()) make(c.name, c.executable);
    opened.clear();
    const CallResult first = call_op(main, "opener.openPath", QJsonObject{{"path", path}});
    ASSERT_TRUE(first.ok) << what << ": " << first.message.toStdString();
    // A file that is not a program opens on the first call, and the answer carries no value.
    if (!c.program) {
      EXPECT_EQ(first.value, QJsonValue()) << what;
      EXPECT_EQ(opened.size(), 1) << what;
      continue;
    }
    EXPECT_TRUE(opened.isEmpty()) << what << " opened without asking";
    // For a program the first answer is the text of a confirmation dialog, and nothing is opened
    // yet.
    const QJsonValue q = first.value;
    EXPECT_EQ(q["needsConfirm"], QJsonValue(true)) << what;
    EXPECT_EQ(q["name"].toString(), c.name) << what;
    EXPECT_EQ(q["title"].toString(), "Open a program?");
    EXPECT_EQ(q["message"].toString(),
              "\u201C" + c.name + "\u201D is a program. Opening it runs it on this computer.");
    EXPECT_EQ(q["ok"].toString(), "Run it");
    EXPECT_EQ(q["cancel"].toString(), "Cancel");
    // The same path sent again with "confirmed" set opens it, with a null answer.
    const CallResult second =
        call_op(main, "opener.openPath", QJsonObject{{"path", path}, {"confirmed", true}});
    EXPECT_TRUE(second.ok && second.value.isNull()) << what;
    ASSERT_EQ(opened.size(), 1) << what;
    EXPECT_EQ(opened[0].toLocalFile(), path) << what;
  }
}

// Links of schemes that are neither web, mail nor a path say so, whether they reach the
// address opener or the path opener.
TEST_F(OpenerTest, OtherSchemesSayVandrelDoesNotOpenThem) {
  // The message names the scheme in lower case ("VBScript" gives "vbscript"), and the same refusal
  // comes from both operations.
  QTemporaryDir dir;
  QFile f(dir.filePath("plan.pdf"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  const struct {
    const char* op;
    QString target;
    QString message;  // empty: it opens
  } cases[] = {
      {"opener.openPath", "javascript:alert(1)", "Vandrel doesn\u2019t open javascript links."},
      {"opener.openPath", "VBScript:msgbox", "Vandrel doesn\u2019t open vbscript links."},
      {"opener.openPath", "data:text/html,<b>x</b>", "Vandrel doesn\u2019t open data links."},
      {"opener.openPath", "smb://server/share/plan.pdf", "Vandrel doesn\u2019t open smb links."},
      {"opener.openUrl", "javascript:alert(1)", "Vandrel doesn\u2019t open javascript links."},
      {"opener.openUrl", "ftp://example.org/file", "Vandrel doesn\u2019t open ftp links."},
      {"opener.openPath", "C:plans", "The path must be absolute: C:plans"},
      {"opener.openPath", QUrl::fromLocalFile(dir.filePath("plan.pdf")).toString(), ""},
  };
  // "C:plans" is expected to be judged as a relative path, not as a link of scheme "c", and a file
  // address pointing to an existing file opens through openPath.
  Bridge main(host(), QStringLiteral("main"));
  for (const auto& c : cases) {
    const std::string what = std::string(c.op) + " " + c.target.toStdString();
    opened.clear();
    const CallResult r =
        call_op(main, c.op,
                QJsonObject{{c.op == std::string("opener.openUrl") ? "url" : "path", c.target}});
    EXPECT_EQ(r.ok, c.message.isEmpty()) << what;
    EXPECT_EQ(r.message, c.message) << what;
    EXPECT_EQ(opened.size(), c.message.isEmpty() ? 1 : 0) << what;
  }
}
