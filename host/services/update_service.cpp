// The updater: the feed at "/latest.json" on the maker's site, the download with
// progress events, and the install, which checks the package's minisign signature
// before anything is unpacked. Only a portable copy updates itself; any other copy
// answers that there is no update for it, and the interface sends the user to the
// installer. Every failure removes what it wrote; the running copy is never touched
// until the restart (exec_restart).
#include "host/services/update_service.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "core/base/files.hpp"
#include "core/json/value.hpp"
#include "core/update/feedback.hpp"
#include "core/update/manifest.hpp"
#include "core/update/signature.hpp"
#include "core/update/state.hpp"
#include "core/update/tips.hpp"
#include "host/app/host.hpp"
#include "host/services/qt_text.hpp"
#include "host/services/services.hpp"
#include "vandrel/app_info.hpp"

namespace vandrel::host {

namespace {

// Checked twice: the progress handler in check aborts as soon as the running count passes it, and
// the whole body is measured again once it has arrived.
constexpr qint64 kMaxFeed = 1 << 20;             // the feed is a few hundred bytes
// Caps both the announced Content-Length and the bytes actually written, so a reply with a wrong
// or missing length is still stopped.
constexpr qint64 kMaxPackage = qint64(1) << 30;  // far above any real package
// The timer restarts on every progress signal, so this measures the silence between chunks, not
// the length of the whole download.
constexpr int kStallMs = 30000;                  // no byte for this long ends a download

// The swap waiting for the restart: the portable folder and the new copy beside it.
struct PendingSwap {
  // The portable folder the running program lives in, the one holding bin/ and the "portable"
  // marker file.
  QString root;
  // This is the copy folder inside a ".vandrel-update-*" staging folder, so removing the staging
  // folder means removing this path's parent.
  QString staged;  // holds the new copy's folder, ready to take root's place
};
// One swap for the whole process, held in a function-local static so the free function
// exec_restart can read what install recorded.
std::optional<PendingSwap>& pending() {
  static std::optional<PendingSwap> swap;
  return swap;
}

// Empty until set_updater_program is called; updater_program then falls back to the running
// executable's path.
QString& program_override() {
  static QString path;
  return path;
}

// Where the replaced copy goes: "/x/vandrel" gives "/x/vandrel.previous". exec_restart clears it
// before each swap, and tidy removes it on the next start.
QString previous_of(const QString& root) { return root + QStringLiteral(".previous"); }

bool is_loopback(const QUrl& url) {
  const QString host = url.host();
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

// A network request that stays on the site, times out, and stops past a size limit.
struct Fetch {
  // Deleted with deleteLater by the finished handler of whichever call started it.
  QNetworkReply* reply = nullptr;
  // Empty while the fetch runs normally; a handler that aborts writes its reason here first. It is
  // shared, so every copy of Fetch captured by a lambda reads the same text, and the finished
  // handlers report it instead of the reply's generic abort error.
  std::shared_ptr<QString> stopped = std::make_shared<QString>();
};

Fetch start_fetch(QNetworkAccessManager* network, const QUrl& site, const QUrl& url,
                  int connect_ms) {
  QNetworkRequest request(url);
  // Under the user-verified policy Qt follows a redirect only after redirectAllowed is emitted, so
  // every hop passes through the check below.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::UserVerifiedRedirectPolicy);
  // Always fetched from the network, so a cached feed cannot hide a newer release.
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  Fetch f;
  f.reply = network->get(request);
  QNetworkReply* reply = f.reply;
  auto stopped = f.stopped;
  QObject::connect(
      reply, &QNetworkReply::redirected, reply, [reply, site, stopped](const QUrl& to) {
        // Each hop is checked on its own, so a chain of redirects is followed only while every
        // step stays on the site.
        if (on_site(site, to)) {
          Q_EMIT reply->redirectAllowed();
          return;
        }
        *stopped = QStringLiteral("The site redirected to %1, which is not the maker's site")
                       .arg(to.toString());
        reply->abort();
      });
  // No answer within the time-out, or no bytes for a while once it flows, ends it.
  auto* timer = new QTimer(reply);
  // One timer serves two limits: connect_ms until the first progress signal, then kStallMs after
  // each one.
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, reply, [reply, stopped, url] {
    *stopped = QStringLiteral("%1 did not answer in time").arg(url.toString());
    reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::downloadProgress, timer,
                   [timer] { timer->start(kStallMs); });
  // E.g. a check with the default 15000: no progress within 15 s aborts; once bytes flow, any 30 s
  // gap aborts.
  timer->start(connect_ms);
  return f;
}

// The engine's key for Linux and the CPU architecture Qt reports; read_manifest gets it together
// with the running version.
QString platform_key() {
  return qs(update::platform_key("linux", QSysInfo::currentCpuArchitecture().toStdString()));
}

// The calls go check, then download, then install: check sets release_ and root_, download sets
// downloaded_, and install uses both and records the pending swap. Parented to the host, so it
// lives as long as the host.
class Updater : public QObject {
 public:
  explicit Updater(Host& host)
      : QObject(&host), host_(host), network_(new QNetworkAccessManager(this)) {}

  QUrl site() const { return host_.config().siteUrl; }

  // Answers ok with no value both when this copy is not portable and when the feed offers nothing
  // newer; only a usable release gives {version, date, notes}.
  void check(int timeout_ms, Reply reply) {
    const QString root = portable_root(updater_program());
    if (root.isEmpty()) return reply.ok();  // installed another way: the installer updates it
    QUrl feed = site();
    QString path = feed.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    feed.setPath(path + QStringLiteral("/latest.json"));
    Fetch f = start_fetch(network_, site(), feed, timeout_ms);
    QNetworkReply* r = f.reply;
    QObject::connect(r, &QNetworkReply::downloadProgress, r, [r](qint64 received, qint64) {
      if (received > kMaxFeed) r->abort();
    });
    QObject::connect(r, &QNetworkReply::finished, this, [this, r, f, reply, root]() mutable {
      r->deleteLater();
      // A reason set by a redirect or time-out comes before the reply's own error.
      if (!f.stopped->isEmpty()) return reply.fail(*f.stopped);
      const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      // A transport error without any HTTP status means the site was never reached; an error that
      // carries a status, such as 404, falls to the status check next.
      if (r->error() != QNetworkReply::NoError && status == 0)
        return reply.fail(
            QStringLiteral("Could not reach the update feed: %1").arg(r->errorString()));
      if (status < 200 || status > 299)
        return reply.fail(QStringLiteral("The update feed answered %1").arg(status));
      const QByteArray body = r->readAll();
      if (body.size() > kMaxFeed) return reply.fail(QStringLiteral("The update feed is too large"));
      auto release =
          update::read_manifest(std::string_view(body.constData(), size_t(body.size())),
                                platform_key().toStdString(), host_.config().version.toStdString());
      // The outer result fails on an unreadable feed; an empty inner value means no newer release
      // for this platform and version.
      if (!release) return reply.fail(qs(release.error()));
      if (!release->has_value()) return reply.ok();
      const QUrl url(qs((*release)->url), QUrl::StrictMode);
      // The package address is checked before it is kept, so download never starts a request off
      // the site.
      if (!on_site(site(), url))
        return reply.fail(
            QStringLiteral("The update feed names a package outside the maker's site"));
      // Only a successful check replaces release_ and root_; a failed one keeps what an earlier
      // check found.
      release_ = **release;
      root_ = root;
      reply.ok(QJsonObject{{QStringLiteral("version"), qs(release_->version)},
                           {QStringLiteral("date"), qs(release_->pub_date)},
                           {QStringLiteral("notes"), qs(release_->notes)}});
    });
  }

  void download(Reply reply) {
    if (!release_) return reply.fail(QStringLiteral("There is no update to download; check first"));
    // busy_ blocks a second download while one runs; the finished handler clears it whatever the
    // outcome.
    if (busy_) return reply.fail(QStringLiteral("An update is already being downloaded"));
    // A package downloaded earlier but not installed is deleted first, so the Updater keeps at
    // most one finished package in the updates folder.
    discardDownload();
    const QString folder = QDir(host_.config().dataDir).absoluteFilePath(QStringLiteral("updates"));
    QDir().mkpath(folder);
    auto file = std::make_shared<QFile>(
        QDir(folder).absoluteFilePath(qs("package-" + base::random_hex(8) + ".tar.gz")));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
      return reply.fail(QStringLiteral("Could not write the update: %1").arg(file->errorString()));
    busy_ = true;
    // The 15-second limit holds only until the first progress signal; after that the stall limit
    // applies.
    Fetch f = start_fetch(network_, site(), QUrl(qs(release_->url)), 15000);
    QNetworkReply* r = f.reply;
    // Shared by the three handlers below and kept alive by the lambdas that hold them.
    auto started = std::make_shared<bool>(false);
    auto written = std::make_shared<qint64>(0);
    auto emit_event = [this](const QJsonObject& payload) {
      host_.windows().emitTo(QStringLiteral("main"), QStringLiteral("updater:download"),
                             json_text(payload));
    };
    // metaDataChanged can fire more than once; the status check skips headers that are not 2xx,
    // and started keeps Started to a single event.
    QObject::connect(r, &QNetworkReply::metaDataChanged, this, [r, started, f, emit_event] {
      if (*started) return;
      const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      if (status < 200 || status > 299) return;
      *started = true;
      const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
      // An announced length over the cap aborts before any byte is written; a missing length is
      // allowed and reaches the page as null.
      if (length.isValid() && length.toLongLong() > kMaxPackage) {
        *f.stopped = QStringLiteral("The update is larger than any package could be");
        r->abort();
        return;
      }
      emit_event(QJsonObject{{QStringLiteral("event"), QStringLiteral("Started")},
                             {QStringLiteral("contentLength"),
                              length.isValid() ? QJsonValue(length.toDouble()) : QJsonValue()}});
    });
    QObject::connect(r, &QNetworkReply::readyRead, this, [r, file, written, f, emit_event] {
      const QByteArray chunk = r->readAll();
      if (chunk.isEmpty() || !f.stopped->isEmpty()) return;
      const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      // Bodies of non-2xx answers, such as error pages, are read and dropped, never written into
      // the package.
      if (status < 200 || status > 299) return;
      *written += chunk.size();
      // Counts the bytes actually received, so a body longer than its announced length is still
      // stopped at the cap.
      if (*written > kMaxPackage) {
        *f.stopped = QStringLiteral("The update is larger than any package could be");
        return r->abort();
      }
      if (file->write(chunk) != chunk.size()) {
        *f.stopped = QStringLiteral("Could not write the update: %1").arg(file->errorString());
        return r->abort();
      }
      // Each progress event carries only this chunk's size; the page adds the sizes up against
      // contentLength.
      emit_event(QJsonObject{{QStringLiteral("event"), QStringLiteral("Progress")},
                             {QStringLiteral("chunkLength"), double(chunk.size())}});
    });
    QObject::connect(
        r, &QNetworkReply::finished, this,
        [this, r, f, file, written, reply, emit_event]() mutable {
          r->deleteLater();
          busy_ = false;
          const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
          // The order decides which message the page sees: a handler's own reason, then the
          // reply's error, then the status, then a short body, then the flush.
          QString error = *f.stopped;
          if (error.isEmpty() && r->error() != QNetworkReply::NoError)
            error = QStringLiteral("The download failed: %1").arg(r->errorString());
          if (error.isEmpty() && (status < 200 || status > 299))
            error = QStringLiteral("The site answered %1").arg(status);
          const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
          // E.g. Content-Length 1000, but the connection closes after 800 written bytes: 1000
          // differs from 800, so the file is removed and the call fails. Without a length this
          // check is skipped.
          if (error.isEmpty() && length.isValid() && length.toLongLong() != *written)
            error = QStringLiteral("The download ended early");
          if (error.isEmpty() && !file->flush())
            error = QStringLiteral("Could not write the update: %1").arg(file->errorString());
          file->close();
          // downloaded_ still holds the empty value discardDownload left, so after a failure
          // install refuses.
          if (!error.isEmpty()) {
            file->remove();
            return reply.fail(error);
          }
          downloaded_ = file->fileName();
          emit_event(QJsonObject{{QStringLiteral("event"), QStringLiteral("Finished")}});
          reply.ok();
        });
  }

  void install(Reply reply) {
    if (!release_ || downloaded_.isEmpty())
      return reply.fail(QStringLiteral("There is no downloaded update to install"));
    const QString package = downloaded_;
    // Cleared before any check, so each package is tried once: fail deletes it, and a verified
    // package is deleted once tar has read it.
    downloaded_.clear();
    // Captures by reference, so it is only called inside this function.
    auto fail = [&](const QString& why) {
      QFile::remove(package);
      reply.fail(why);
    };
    const auto key =
        update::read_public_key(update_public_key(site(), siteOverridden()).toStdString());
    if (!key) return fail(QStringLiteral("The update key is unreadable: %1").arg(qs(key.error())));
    const auto signature = update::read_signature(release_->signature);
    if (!signature) return fail(qs(signature.error()));
    // The signature is checked on the file on disk before tar reads it, so nothing is unpacked
    // from an unverified package.
    if (auto ok = update::verify_file(package.toStdString(), *signature, *key); !ok)
      return fail(qs(ok.error()));

    // Verified: unpack beside the portable folder, so the swap is a rename.
    const QString parent = QFileInfo(root_).absolutePath();
    const QString staged =
        QDir(parent).absoluteFilePath(qs(".vandrel-update-" + base::random_hex(6)));
    if (!QDir().mkpath(staged)) return fail(QStringLiteral("Could not write beside %1").arg(root_));
    QProcess tar;
    tar.start(QStringLiteral("tar"), {QStringLiteral("-xzf"), package, QStringLiteral("-C"), staged,
                                      QStringLiteral("--no-same-owner")});
    // Waits at most two minutes; a time-out, a crash or a nonzero exit code all count as not
    // unpacked.
    const bool unpacked = tar.waitForFinished(120000) && tar.exitStatus() == QProcess::NormalExit &&
                          tar.exitCode() == 0;
    QFile::remove(package);
    // The package holds one folder: the new portable copy.
    const QStringList top =
        QDir(staged).entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
    const QString copy = top.size() == 1 ? QDir(staged).absoluteFilePath(top.front()) : QString();
    // The single entry must be laid out as a portable copy: its bin/vandrel must lead
    // portable_root back to that entry, which needs bin/ and the marker file, and it must be
    // executable.
    if (!unpacked || copy.isEmpty() ||
        portable_root(copy + QStringLiteral("/bin/vandrel")) != copy ||
        !QFileInfo(copy + QStringLiteral("/bin/vandrel")).isExecutable()) {
      QDir(staged).removeRecursively();
      return reply.fail(
          unpacked ? QStringLiteral("The update does not hold a portable copy of the program")
                   : QStringLiteral("The update could not be unpacked"));
    }
    // A later install replaces a swap that is still waiting: the earlier staging folder is
    // removed, and only this copy will be swapped in.
    if (pending()) QDir(QFileInfo(pending()->staged).absolutePath()).removeRecursively();
    pending() = PendingSwap{root_, copy};
    reply.ok();
  }

  // The variable only has to be set; an empty value still counts.
  bool siteOverridden() const { return qEnvironmentVariableIsSet("VANDREL_SITE_URL"); }

  // What a previous run left: the copy an update replaced, once this one has started, and
  // unpacked updates that never got their restart.
  void tidy() {
    // A copy that is not portable never staged anything, so there is nothing to tidy.
    const QString root = portable_root(updater_program());
    if (root.isEmpty()) return;
    // exec_restart sets this variable just before it starts the new copy; comparing it with this
    // root's ".previous" name makes sure only the copy swapped into this very folder removes it.
    if (qEnvironmentVariable("VANDREL_UPDATED_FROM") == previous_of(root)) {
      QDir(previous_of(root)).removeRecursively();
      // Unset so that processes started from here do not inherit it.
      qunsetenv("VANDREL_UPDATED_FROM");
    }
    QDir parent(QFileInfo(root).absolutePath());
    // tidy runs once at start, before any install in this run, so every staging folder found here
    // comes from an earlier run whose restart never happened.
    for (const QString& name : parent.entryList({QStringLiteral(".vandrel-update-*")},
                                                QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
      QDir(parent.absoluteFilePath(name)).removeRecursively();
  }

 private:
  void discardDownload() {
    if (!downloaded_.isEmpty()) QFile::remove(downloaded_);
    downloaded_.clear();
  }

  Host& host_;
  // A child of the Updater, so it and its replies go away with it.
  QNetworkAccessManager* network_;
  // Set by check, and read by both download and install.
  std::optional<update::Release> release_;
  // The portable folder found by the check that set release_; install stages the new copy beside
  // it.
  QString root_;
  // The path of a complete package that has not been installed yet; empty otherwise.
  QString downloaded_;
  bool busy_ = false;
};

// A value that is not an array gives an empty list; items that are not texts become empty strings.
std::vector<std::string> strings_of(const QJsonValue& v) {
  std::vector<std::string> out;
  for (const QJsonValue& item : v.toArray()) out.push_back(item.toString().toStdString());
  return out;
}

QJsonValue text_or_null(const std::optional<std::string>& s) {
  return s ? QJsonValue(qs(*s)) : QJsonValue();
}

// The engine's rules the interface asks for: the update state and the versions it offers,
// the tips, the version info line and what feedback sends.
void register_update_rules(Host& host) {
  auto& ops = host.operations();
  // The running version, read once at registration and captured by the rules below.
  const std::string running = host.config().version.toStdString();
  ops.add(QStringLiteral("updates.versions"), Who::Main,
          [running](const CallContext&, const QJsonValue& args, Reply reply) {
            const update::UpdateState state =
                update::read_update_state(args[QStringLiteral("state")].toString().toStdString());
            reply.ok(QJsonObject{
                {QStringLiteral("state"),
                 QJsonObject{{QStringLiteral("latest"), text_or_null(state.latest)},
                             {QStringLiteral("checkedAt"), state.checked_at},
                             {QStringLiteral("skipped"), text_or_null(state.skipped)}}},
                {QStringLiteral("offered"), text_or_null(update::offered_version(state, running))},
                {QStringLiteral("newer"), text_or_null(update::newer_version(state, running))}});
          });
  // The maker's site (overridden for tests), for the feed, release notes and feedback.
  ops.add(QStringLiteral("updates.site"), Who::Main,
          [](const CallContext& c, const QJsonValue&, Reply reply) {
            // Without a trailing slash, so the page can append its own paths to it.
            reply.ok(c.host.config().siteUrl.toString(QUrl::StripTrailingSlash));
          });
  ops.add(QStringLiteral("updates.tips"), Who::Main,
          [](const CallContext&, const QJsonValue& args, Reply reply) {
            const bool apple =
                update::is_apple_agent(args[QStringLiteral("userAgent")].toString().toStdString());
            QJsonArray tips;
            for (const std::string& id :
                 update::shuffled_tip_ids(QRandomGenerator::system()->generate64())) {
              for (const update::Tip& tip : update::all_tips()) {
                if (tip.id != id) continue;
                QJsonArray views;
                for (auto v : tip.views) views.append(qs(v));
                tips.append(QJsonObject{
                    {QStringLiteral("id"), qs(tip.id)},
                    {QStringLiteral("views"), views},
                    {QStringLiteral("text"), qs(update::fill_placeholders(tip.text, apple))}});
              }
            }
            reply.ok(tips);
          });
  ops.add(QStringLiteral("updates.nextTip"), Who::Main,
          [](const CallContext&, const QJsonValue& args, Reply reply) {
            const auto order = strings_of(args[QStringLiteral("order")]);
            const auto dismissed = strings_of(args[QStringLiteral("dismissed")]);
            const QJsonValue after = args[QStringLiteral("after")];
            const std::string after_id = after.toString().toStdString();
            // "after" counts only when it is a text; any other value means no tip was shown
            // before.
            reply.ok(text_or_null(update::next_tip(
                order, args[QStringLiteral("view")].toString().toStdString(),
                after.isString() ? std::optional<std::string_view>(after_id) : std::nullopt,
                dismissed)));
          });
  ops.add(QStringLiteral("updates.versionInfo"), Who::Main,
          [running](const CallContext&, const QJsonValue& args, Reply reply) {
            std::optional<update::SystemInfo> os;
            // System info is added only when platform is a text; version and arch then become
            // empty texts if they are missing.
            if (args[QStringLiteral("platform")].isString())
              os = update::SystemInfo{args[QStringLiteral("platform")].toString().toStdString(),
                                      args[QStringLiteral("version")].toString().toStdString(),
                                      args[QStringLiteral("arch")].toString().toStdString()};
            reply.ok(qs(update::version_info_text(running, os)));
          });
  ops.add(QStringLiteral("updates.feedbackBody"), Who::Main,
          [running](const CallContext&, const QJsonValue& args, Reply reply) {
            const update::Feedback f{args[QStringLiteral("message")].toString().toStdString(),
                                     args[QStringLiteral("email")].toString().toStdString(),
                                     args[QStringLiteral("includeSystem")].toBool(true)};
            reply.ok(qs(update::feedback_body(
                f, running, args[QStringLiteral("versionInfo")].toString().toStdString())));
          });
  ops.add(
      QStringLiteral("updates.feedbackError"), Who::Main,
      [](const CallContext&, const QJsonValue& args, Reply reply) {
        // A missing status reaches the engine as 0.
        reply.ok(qs(update::feedback_error(args[QStringLiteral("status")].toInt(),
                                           args[QStringLiteral("body")].toString().toStdString())));
      });
}

}  // namespace

bool on_site(const QUrl& site, const QUrl& url) {
  if (!url.isValid() || url.isRelative()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme != site.scheme().toLower() ||
      (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
    return false;
  // Filling in the default ports makes an explicit :443 equal to an omitted one.
  const int port = scheme == QLatin1String("https") ? 443 : 80;
  return url.host().compare(site.host(), Qt::CaseInsensitive) == 0 &&
         url.port(port) == site.port(port) &&
         !url.authority(QUrl::FullyEncoded).contains(QLatin1Char('@'));
}

QString updater_program() {
  return program_override().isEmpty() ? QCoreApplication::applicationFilePath()
                                      : program_override();
}

void set_updater_program(const QString& path) { program_override() = path; }

// "<root>/bin/vandrel" gives <root> only when "<root>/portable" is a file; any other layout gives
// an empty text. E.g. "/x/app/bin/vandrel" with "/x/app/portable" present gives "/x/app".
QString portable_root(const QString& program) {
  const QFileInfo exe(program);
  const QDir bin = exe.absoluteDir();
  if (bin.dirName() != QLatin1String("bin")) return {};
  const QString root = QFileInfo(bin.absolutePath()).absolutePath();
  return QFileInfo(QDir(root).absoluteFilePath(QStringLiteral("portable"))).isFile() ? root
                                                                                     : QString();
}

QString update_public_key(const QUrl& site, bool site_overridden) {
  const QString test_key = qEnvironmentVariable("VANDREL_UPDATE_PUBLIC_KEY");
  // All three are needed: an overridden site, a key in the environment, and a site on a loopback
  // address.
  if (site_overridden && !test_key.isEmpty() && is_loopback(site)) return test_key;
  return qs(app_info::update_public_key);
}

// If execv succeeds this never returns, because the process is replaced.
void exec_restart(char** argv) {
  if (pending()) {
    const QByteArray root = QFile::encodeName(pending()->root);
    const QByteArray staged = QFile::encodeName(pending()->staged);
    const QByteArray previous = QFile::encodeName(previous_of(pending()->root));
    // An old ".previous" from an earlier update is removed first, because the rename below cannot
    // replace a folder that is not empty.
    QDir(QString::fromUtf8(previous)).removeRecursively();
    // RENAME_EXCHANGE swaps the two names in one step, so root names a whole copy, old or new, at
    // every moment.
    if (::renameat2(AT_FDCWD, staged.constData(), AT_FDCWD, root.constData(), RENAME_EXCHANGE) ==
        0) {
      // root now holds the new copy, staged the old one.
      if (::rename(staged.constData(), previous.constData()) == 0) {
        ::setenv("VANDREL_UPDATED_FROM", previous.constData(), 1);
        // Starts the new copy's program from the swapped root with the same arguments.
        const QByteArray program = root + "/bin/vandrel";
        ::execv(program.constData(), argv);
        std::perror("vandrel: could not start the new version");
        // Put the old copy back and start it instead.
        ::renameat2(AT_FDCWD, previous.constData(), AT_FDCWD, root.constData(), RENAME_EXCHANGE);
        ::unsetenv("VANDREL_UPDATED_FROM");
      } else {
        ::renameat2(AT_FDCWD, staged.constData(), AT_FDCWD, root.constData(), RENAME_EXCHANGE);
      }
    } else {
      std::perror("vandrel: could not swap in the new version");
    }
    // Cleared on every path, so a swap is attempted only once; the exec that follows starts the
    // running program again.
    pending().reset();
  }
  ::execv("/proc/self/exe", argv);
}

void register_update_service(Host& host) {
  auto* updater = new Updater(host);
  // tidy waits for the first turn of the event loop instead of running during registration.
  QTimer::singleShot(0, updater, [updater] { updater->tidy(); });
  auto& ops = host.operations();
  ops.add(QStringLiteral("updater.check"), Who::Main,
          [updater](const CallContext&, const QJsonValue& args, Reply reply) {
            // The time-out is in milliseconds, 15000 when missing or not a number, and is clamped
            // to 1..600000: 0 becomes 1 ms and 1e9 becomes ten minutes.
            const double ms = args.toObject().value(QStringLiteral("timeout")).toDouble(15000);
            updater->check(int(std::clamp(ms, 1.0, 600000.0)), std::move(reply));
          });
  ops.add(QStringLiteral("updater.download"), Who::Main,
          [updater](const CallContext&, const QJsonValue&, Reply reply) {
            updater->download(std::move(reply));
          });
  ops.add(QStringLiteral("updater.install"), Who::Main,
          [updater](const CallContext&, const QJsonValue&, Reply reply) {
            updater->install(std::move(reply));
          });
  // The engine rules are registered together with the updater's own operations.
  register_update_rules(host);
}

}  // namespace vandrel::host
