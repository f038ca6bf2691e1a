/*
 * Exercises the fs.* calls of the file-system service through a main-window bridge on a temporary
 * folder. It covers exact round-trips of text and of base64 bytes, replacing a file while leaving
 * no temporaries and keeping its permissions, and writing through links. It also covers createNew
 * refusing any existing name, even under a race, exact failure messages that change nothing, and
 * mkdir, list, stat and exists on files, folders and links. The rest covers copying, which windows
 * may call at all, content digests, and refusing FIFOs at once. Each TEST_F builds FsTest afresh,
 * so tests share no files.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <map>

#include "host/bridge/bridge.hpp"
#include "host/tests/host_fixture.hpp"
#include "host/tests/service_call.hpp"

using namespace vandrel::host;

namespace {

// Like the file-service fixture, but names here lists every kind of entry and the missing marker
// is "<missing>".
class FsTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    ASSERT_TRUE(files_.isValid());
    main_ = std::make_unique<Bridge>(host(), QStringLiteral("main"));
  }
  void TearDown() override {
    main_.reset();
    HostFixture::TearDown();
  }

  QString at(const QString& name) const { return files_.filePath(name); }
  CallResult call(const QString& op, const QJsonObject& args) { return call_op(*main_, op, args); }

  // ASSERT_TRUE in this void helper only returns from the helper; the test continues.
  static void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  static QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  // Entry names in a folder, including hidden ones.
  static QStringList names(const QString& folder) {
    // QDir::System makes FIFOs and other special entries count too, so the FIFO test can see that
    // "pipe" is the only entry; entries are sorted by name.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  }

  QTemporaryDir files_;
  std::unique_ptr<Bridge> main_;
};

QJsonObject path_args(const QString& path) { return {{QStringLiteral("path"), path}}; }

}  // namespace

TEST_F(FsTest, TextAndBytesRoundTripExactly) {
  // The en dash, é, a character outside the basic plane and a CRLF ending check that text is
  // stored as UTF-8 with line endings untouched, under a path that itself has a non-ASCII letter.
  const QString text = QStringLiteral("Zelt aufbauen \u2013 caf\u00e9 \U0001F3AA\nline two\r\n");
  const QString textPath = at(QStringLiteral("notes \u00fcber.txt"));
  ASSERT_TRUE(call(QStringLiteral("fs.writeText"), {{"path", textPath}, {"text", text}}).ok);
  EXPECT_EQ(contents(textPath), text.toUtf8());
  EXPECT_EQ(call(QStringLiteral("fs.readText"), path_args(textPath)).value.toString(), text);

  QByteArray bytes;
  // All 256 byte values, then 100000 zeros, must survive base64 in both directions.
  for (int i = 0; i < 256; ++i) bytes.append(char(i));
  bytes.append(QByteArray(100000, '\0'));
  const QString binPath = at(QStringLiteral("blob.bin"));
  ASSERT_TRUE(call(QStringLiteral("fs.writeBytes"),
                   {{"path", binPath}, {"data", QString::fromLatin1(bytes.toBase64())}})
                  .ok);
  EXPECT_EQ(contents(binPath), bytes);
  const CallResult read = call(QStringLiteral("fs.readBytes"), path_args(binPath));
  ASSERT_TRUE(read.ok) << read.message.toStdString();
  EXPECT_EQ(QByteArray::fromBase64(read.value.toString().toLatin1()), bytes);

  // Empty content is content too.
  ASSERT_TRUE(call(QStringLiteral("fs.writeText"), {{"path", textPath}, {"text", ""}}).ok);
  // Empty text writes a zero-length file rather than being refused as missing text.
  EXPECT_EQ(contents(textPath), QByteArray());
}

TEST_F(FsTest, ReplacingAFileLeavesOnlyTheNewContentAndNoTemporaryFiles) {
  const QString path = at(QStringLiteral("list.md"));
  put(path, QByteArray(5000, 'x'));
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  // Writing 5 bytes over 5000 must leave exactly "short", with no stale tail, and list.md as the
  // only entry in the folder.
  ASSERT_TRUE(call(QStringLiteral("fs.writeText"), {{"path", path}, {"text", "short"}}).ok);
  EXPECT_EQ(contents(path), QByteArray("short"));
  EXPECT_EQ(names(files_.path()), QStringList{QStringLiteral("list.md")});
  // The replaced file keeps its permissions.
  const auto perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                     QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
  // Only the read, write and execute bits are compared, and the file must still be read-write for
  // its owner alone.
  EXPECT_EQ(QFile::permissions(path) & perms, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(FsTest, NamesAsLongAsTheFileSystemAllowsCanBeReplaced) {
  // The name is 254 characters. On a file system with the common 255-byte limit, no name more than
  // one byte longer can exist beside it in the same folder.
  const QString path = at(QString(250, QLatin1Char('n')) + ".txt");
  put(path, "old");
  const CallResult r = call(QStringLiteral("fs.writeText"), {{"path", path}, {"text", "new"}});
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_EQ(contents(path), QByteArray("new"));
}

TEST_F(FsTest, WritingThroughALinkChangesTheFileItPointsTo) {
  const QString target = at(QStringLiteral("real.txt"));
  const QString link = at(QStringLiteral("link.txt"));
  put(target, "old");
  ASSERT_TRUE(QFile::link(target, link));
  // The write follows the link: the link stays a link and the file it points to gets "new".
  ASSERT_TRUE(call(QStringLiteral("fs.writeText"), {{"path", link}, {"text", "new"}}).ok);
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(contents(target), QByteArray("new"));
}

TEST_F(FsTest, CreateNewMakesTheFileOnceAndNeverReplacesIt) {
  const QString path = at(QStringLiteral("picture.png"));
  const QJsonObject first{{"path", path},
                          {"data", QString::fromLatin1(QByteArray("one").toBase64())},
                          {"createNew", true}};
  const QJsonObject second{{"path", path},
                           {"data", QString::fromLatin1(QByteArray("two").toBase64())},
                           {"createNew", true}};
  // The second createNew on a taken name fails with this exact message, and the first content
  // "one" stays.
  ASSERT_TRUE(call(QStringLiteral("fs.writeBytes"), first).ok);
  const CallResult again = call(QStringLiteral("fs.writeBytes"), second);
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.message, QStringLiteral("File already exists: ") + path);
  EXPECT_EQ(contents(path), QByteArray("one"));

  // Two calls racing for the same new name: exactly one wins.
  const QString raced = at(QStringLiteral("raced.bin"));
  // Both calls are sent before either reply is read, so they race for the same new name.
  QSignalSpy replies(main_.get(), &Bridge::reply);
  QJsonObject a = first, b = second;
  a[QStringLiteral("path")] = raced;
  b[QStringLiteral("path")] = raced;
  main_->call(1, QStringLiteral("fs.writeBytes"), QString::fromUtf8(json_text(a)));
  main_->call(2, QStringLiteral("fs.writeBytes"), QString::fromUtf8(json_text(b)));
  while (replies.size() < 2) ASSERT_TRUE(replies.wait(5000));
  // Exactly one reply reports ok, and the content shows the first call issued, writing "one", is
  // the one that won.
  EXPECT_NE(replies[0][1].toBool(), replies[1][1].toBool());
  EXPECT_EQ(contents(raced), QByteArray("one"));

  // A link to a missing file is something at that name as well.
  const QString dangling = at(QStringLiteral("dangling"));
  // A dangling link is taken as an existing name: the write is refused and the missing target is
  // not created through the link.
  ASSERT_TRUE(QFile::link(at(QStringLiteral("nowhere")), dangling));
  QJsonObject onLink = first;
  onLink[QStringLiteral("path")] = dangling;
  EXPECT_EQ(call(QStringLiteral("fs.writeBytes"), onLink).message,
            QStringLiteral("File already exists: ") + dangling);
  EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("nowhere"))));
}

TEST_F(FsTest, FailuresNameThePathAndChangeNothing) {
  const QString missing = at(QStringLiteral("missing.txt"));
  const QString folder = at(QStringLiteral("folder"));
  const QString file = at(QStringLiteral("file.txt"));
  const QString noParent = at(QStringLiteral("no/such/place.txt"));
  ASSERT_TRUE(QDir().mkdir(folder));
  put(file, "keep");
  // Each case names the op, its arguments and the expected message; prefix is set where the end of
  // the message depends on the system's own error text.
  struct Case {
    const char* op;
    QJsonObject args;
    QString message;  // the whole message, or its start when `prefix`
    bool prefix;
  } cases[] = {
      {"fs.readText", path_args(missing), "No such file: " + missing, false},
      {"fs.readBytes", path_args(missing), "No such file: " + missing, false},
      {"fs.readBytes", path_args(folder), "Is a folder, not a file: " + folder, false},
      {"fs.readText", path_args("relative/notes.txt"),
       "The path must be absolute: relative/notes.txt", false},
      {"fs.writeText",
       {{"path", "notes.txt"}, {"text", "x"}},
       "The path must be absolute: notes.txt",
       false},
      {"fs.readText", QJsonObject{}, "The argument \u201Cpath\u201D must be a non-empty text",
       false},
      {"fs.writeText", path_args(file), "The text to write to " + file + " is missing", false},
      {"fs.writeBytes",
       {{"path", file}, {"data", "**not base64**"}},
       "The data to write to " + file + " is not base64",
       false},
      {"fs.writeBytes",
       {{"path", file}, {"data", "a2VlcA=="}, {"createNew", "yes"}},
       "The argument \u201CcreateNew\u201D must be true or false",
       false},
      {"fs.writeText", {{"path", noParent}, {"text", "x"}}, "Could not write " + noParent, true},
      {"fs.writeBytes",
       {{"path", noParent}, {"data", "eA=="}, {"createNew", true}},
       "No such folder: " + at("no/such"),
       false},
      {"fs.writeText", {{"path", folder}, {"text", "x"}}, "Could not write " + folder, true},
      {"fs.mkdir",
       {{"path", at("a/b")}, {"recursive", false}},
       "No such folder: " + at("a"),
       false},
      {"fs.mkdir", {{"path", file}, {"recursive", true}}, "Not a folder: " + file, false},
      {"fs.list", path_args(missing), "No such folder: " + missing, false},
      {"fs.list", path_args(file), "Not a folder: " + file, false},
      {"fs.stat", path_args(missing), "No such file or folder: " + missing, false},
      {"fs.copy", {{"from", missing}, {"to", file}}, "No such file: " + missing, false},
      {"fs.copy", {{"from", folder}, {"to", file}}, "Is a folder, not a file: " + folder, false},
      {"fs.copy",
       {{"from", file}, {"to", "copy.txt"}},
       "The path must be absolute: copy.txt",
       false},
      {"fs.copy", {{"from", file}, {"to", noParent}}, "Could not write " + noParent, true},
  };
  // Every failure must carry code "failed". Exclusive creation names the first missing folder ("No
  // such folder: .../no/such"), while an ordinary write only promises "Could not write ...".
  for (const Case& c : cases) {
    const CallResult r = call(QString::fromLatin1(c.op), c.args);
    const std::string what =
        std::string(c.op) + " " + QString::fromUtf8(json_text(c.args)).toStdString();
    EXPECT_FALSE(r.ok) << what;
    EXPECT_EQ(r.code, QStringLiteral("failed")) << what;
    if (c.prefix) {
      EXPECT_TRUE(r.message.startsWith(c.message)) << what << " → " << r.message.toStdString();
    } else {
      EXPECT_EQ(r.message, c.message) << what;
    }
  }
  // After all the failing calls, file.txt still holds "keep", the folder holds no new entry, and
  // the subfolder is still empty.
  EXPECT_EQ(contents(file), QByteArray("keep"));
  EXPECT_EQ(names(files_.path()), (QStringList{"file.txt", "folder"}));
  EXPECT_TRUE(names(folder).isEmpty());
}

TEST_F(FsTest, MkdirMakesMissingParentsAndAcceptsAnExistingFolder) {
  const QString deep = at(QStringLiteral("images/2024/tent"));
  struct Case {
    QString path;
    bool recursive;
  } cases[] = {{deep, true}, {deep, true}, {deep, false}, {at("images/flat"), false}};
  // Recursive creation of a deep path may be repeated; a non-recursive call on an existing folder,
  // or one level below an existing parent, also succeeds.
  for (const Case& c : cases) {
    const CallResult r =
        call(QStringLiteral("fs.mkdir"), {{"path", c.path}, {"recursive", c.recursive}});
    EXPECT_TRUE(r.ok) << c.path.toStdString() << ": " << r.message.toStdString();
    EXPECT_TRUE(QFileInfo(c.path).isDir()) << c.path.toStdString();
  }
}

TEST_F(FsTest, ListStatAndExistsDescribeWhatIsThere) {
  put(at("b.txt"), "12345");
  put(at(".hidden"), "");
  ASSERT_TRUE(QDir().mkdir(at("sub")));
  ASSERT_TRUE(QFile::link(at("b.txt"), at("to-file")));
  ASSERT_TRUE(QFile::link(at("sub"), at("to-folder")));
  ASSERT_TRUE(QFile::link(at("gone"), at("broken")));

  // fs.list includes hidden entries. A link reports the kind of its target plus isSymlink, and a
  // broken link is neither file nor folder.
  const CallResult list = call(QStringLiteral("fs.list"), path_args(files_.path()));
  ASSERT_TRUE(list.ok) << list.message.toStdString();
  std::map<QString, QJsonObject> byName;
  for (const QJsonValue& e : list.value.toArray())
    byName[e[QStringLiteral("name")].toString()] = e.toObject();
  struct Entry {
    const char* name;
    bool isFile, isDirectory, isSymlink;
  } expected[] = {
      {".hidden", true, false, false},  {"b.txt", true, false, false},
      {"sub", false, true, false},      {"to-file", true, false, true},
      {"to-folder", false, true, true}, {"broken", false, false, true},
  };
  EXPECT_EQ(byName.size(), std::size(expected));
  for (const Entry& e : expected) {
    const QJsonObject got = byName[QString::fromLatin1(e.name)];
    EXPECT_EQ(got.value("isFile").toBool(), e.isFile) << e.name;
    EXPECT_EQ(got.value("isDirectory").toBool(), e.isDirectory) << e.name;
    EXPECT_EQ(got.value("isSymlink").toBool(), e.isSymlink) << e.name;
  }

  // mtime is in milliseconds since the epoch and must lie within 60 s of now; birthtime may be
  // absent, but when present it is a number.
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  const CallResult file = call(QStringLiteral("fs.stat"), path_args(at("b.txt")));
  ASSERT_TRUE(file.ok);
  EXPECT_TRUE(file.value["isFile"].toBool());
  EXPECT_FALSE(file.value["isDirectory"].toBool());
  EXPECT_EQ(file.value["size"].toDouble(), 5);
  ASSERT_TRUE(file.value["mtime"].isDouble());
  EXPECT_LT(std::abs(file.value["mtime"].toDouble() - double(now)), 60000);
  if (!file.value["birthtime"].isUndefined()) EXPECT_TRUE(file.value["birthtime"].isDouble());
  // fs.stat follows a link, so a link to a folder is reported as a folder.
  const CallResult folder = call(QStringLiteral("fs.stat"), path_args(at("to-folder")));
  EXPECT_TRUE(folder.value["isDirectory"].toBool());
  EXPECT_FALSE(folder.value["isFile"].toBool());

  struct Exists {
    const char* name;
    bool exists;
  } exists[] = {{"b.txt", true}, {"sub", true}, {"broken", true}, {"nothing", false}};
  // exists counts the broken link as present, as exclusive creation did.
  for (const Exists& e : exists) {
    const CallResult r =
        call(QStringLiteral("fs.exists"), path_args(at(QString::fromLatin1(e.name))));
    ASSERT_TRUE(r.ok) << e.name;
    EXPECT_EQ(r.value.toBool(), e.exists) << e.name;
  }
}

TEST_F(FsTest, CopyReplacesTheDestinationWithTheSourceBytes) {
  // 3 MiB plus 17 bytes of byte i*31 % 251, for example 310 % 251 = 59 at i = 10. The pattern
  // repeats every 251 bytes, so any piece that is lost, doubled or misordered changes the result.
  QByteArray big(3 * 1024 * 1024 + 17, '\0');
  for (qsizetype i = 0; i < big.size(); ++i) big[i] = char(i * 31 % 251);
  put(at("video.mp4"), big);
  put(at("old.mp4"), "previous content");
  struct Case {
    const char* from;
    const char* to;
  } cases[] = {{"video.mp4", "copy.mp4"}, {"video.mp4", "old.mp4"}, {"video.mp4", "video.mp4"}};
  for (const Case& c : cases) {
    // Copying to a new name, over an older file and onto itself must all leave the source's bytes;
    // the final listing shows no working copies left behind.
    const CallResult r = call(QStringLiteral("fs.copy"), {{"from", at(c.from)}, {"to", at(c.to)}});
    ASSERT_TRUE(r.ok) << c.to << ": " << r.message.toStdString();
    EXPECT_EQ(contents(at(c.to)), big) << c.to;
  }
  EXPECT_EQ(contents(at("video.mp4")), big);
  EXPECT_EQ(names(files_.path()), (QStringList{"copy.mp4", "old.mp4", "video.mp4"}));
}

TEST_F(FsTest, OnlyWindowsOfTheTwoGroupsMayUseTheFileSystem) {
  // The "popout-7" bridge may write but "helper" is refused with code "permission", and no file
  // appears for it.
  Bridge popout(host(), QStringLiteral("popout-7"));
  Bridge stranger(host(), QStringLiteral("helper"));
  const QString byPopout = at(QStringLiteral("from-popout.txt"));
  const QString byStranger = at(QStringLiteral("from-stranger.txt"));
  EXPECT_TRUE(call_op(popout, QStringLiteral("fs.writeText"),
                      QJsonObject{{"path", byPopout}, {"text", "ok"}})
                  .ok);
  const CallResult refused = call_op(stranger, QStringLiteral("fs.writeText"),
                                     QJsonObject{{"path", byStranger}, {"text", "no"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.code, QStringLiteral("permission"));
  EXPECT_TRUE(QFileInfo::exists(byPopout));
  EXPECT_FALSE(QFileInfo::exists(byStranger));
}

// A file resource's hash: the first 16 hex digits of SHA-256 over the file's bytes;
// a file that cannot be read is a failure that names it.
TEST_F(FsTest, ContentDigestOfAFile) {
  // A digest over a name with a non-ASCII letter; a missing file fails with a message that
  // contains its name.
  const QString path = at(QStringLiteral("plan \u00fcber.txt"));
  put(path, QByteArray("abc"));
  CallResult r = call(QStringLiteral("fs.contentDigest"), path_args(path));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value.toString(), QStringLiteral("ba7816bf8f01cfea"));  // SHA-256("abc")
  CallResult missing =
      call(QStringLiteral("fs.contentDigest"), path_args(at(QStringLiteral("gone.txt"))));
  EXPECT_FALSE(missing.ok);
  EXPECT_TRUE(missing.message.contains(QStringLiteral("gone.txt")))
      << missing.message.toStdString();
}

// Opening a FIFO for reading waits for a writer, and the service has one worker for
// every call: each call that would read one must fail at once, and the service must go
// on answering.
TEST_F(FsTest, AFifoIsRefusedAtOnceAndTheServiceKeepsAnswering) {
  // Each reading call must fail within 3 s with the exact "not a regular file" message. fs.exists
  // must still answer true, and no copy.bin may be left.
  const QString fifo = at(QStringLiteral("pipe"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // Should a read wait on the FIFO after all, a writer that comes and goes releases it,
  // so the test fails instead of hanging.
  struct Release {
    QString fifo;
    ~Release() {
      const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
  } release{fifo};
  const QString refused = "Cannot read " + fifo + ": it is not a regular file";
  const struct {
    const char* op;
    QJsonObject args;
  } cases[] = {
      {"fs.readBytes", path_args(fifo)},
      {"fs.readText", path_args(fifo)},
      {"fs.contentDigest", path_args(fifo)},
      {"fs.copy", {{"from", fifo}, {"to", at("copy.bin")}}},
  };
  for (const auto& c : cases) {
    const CallResult r = call_op(*main_, QString::fromLatin1(c.op), c.args, 3000);
    ASSERT_TRUE(r.answered) << c.op << " waited on the FIFO";
    EXPECT_FALSE(r.ok) << c.op;
    EXPECT_EQ(r.message, refused) << c.op;
  }
  const CallResult exists = call_op(*main_, QStringLiteral("fs.exists"), path_args(fifo), 3000);
  ASSERT_TRUE(exists.answered);
  EXPECT_EQ(exists.value, QJsonValue(true));
  EXPECT_EQ(names(files_.path()), QStringList{QStringLiteral("pipe")});
}
