// Windows and the web view: create, find, list, focus, close, destroy, title, close
// interception and zoom. Pop-outs are created by the interface through these.
// A window may act on itself, and the main window on its pop-outs; nothing else. A
// pop-out may not close, destroy, raise or restore the main window or another pop-out
// (destroying the main window ends the program).
#include <QJsonArray>
#include <QJsonObject>
#include <QWebEngineView>

#include "host/app/host.hpp"
#include "host/services/services.hpp"

namespace vandrel::host {

namespace {

QString str(const QJsonValue& args, const char* key) { return args[QLatin1String(key)].toString(); }

bool may_act_on(const QString& caller, const QString& target) {
  return caller == target || (caller == QLatin1String("main") && is_popout_label(target));
}

QString not_yours(const CallContext& c, const QString& target) {
  return QStringLiteral(
             "Permission denied: the window \u201C%1\u201D may not act on the window "
             "\u201C%2\u201D")
      .arg(c.label, target);
}

// Looks up the window named by args.label, or fails the call: when the caller may not
// act on it (checked first, so a refusal says nothing about which windows exist), or
// when there is no such window.
AppWindow* target(const CallContext& c, const QJsonValue& args, Reply& reply) {
  const QString label = str(args, "label");
  if (!may_act_on(c.label, label)) {
    reply.fail(not_yours(c, label), QStringLiteral("permission"));
    return nullptr;
  }
  AppWindow* w = c.host.windows().find(label);
  if (!w) reply.fail(QStringLiteral("No window is labelled \u201C%1\u201D").arg(label));
  return w;
}

// The calling window itself, for operations that act on the caller only. Naming another
// window is refused rather than quietly acting on the caller.
AppWindow* self(const CallContext& c, const QJsonValue& args, Reply& reply) {
  const QJsonValue named = args[QLatin1String("label")];
  if (named.isString() && named.toString() != c.label) {
    reply.fail(not_yours(c, named.toString()), QStringLiteral("permission"));
    return nullptr;
  }
  if (!c.window) reply.fail(QStringLiteral("The window is gone"));
  return c.window;
}

}  // namespace

void register_windows_service(Host& host) {
  Operations& ops = host.operations();

  ops.add(
      QStringLiteral("windows.create"), Who::Main,
      [](const CallContext& c, const QJsonValue& args, Reply reply) {
        WindowSpec spec;
        spec.label = str(args, "label");
        spec.address = str(args, "url");
        spec.title = str(args, "title");
        spec.size = QSize(args[QLatin1String("width")].toInt(800),
                          args[QLatin1String("height")].toInt(600));
        spec.minSize = QSize(args[QLatin1String("minWidth")].toInt(0),
                             args[QLatin1String("minHeight")].toInt(0));
        spec.fileDrop = args[QLatin1String("fileDrop")].toBool(false);
        spec.focus = args[QLatin1String("focus")].toBool(true);
        if (!is_popout_label(spec.label)) {
          return reply.fail(QStringLiteral("A new window's label must begin \u201Cpopout-\u201D"));
        }
        if (spec.address.contains(QLatin1String("://")) ||
            spec.address.startsWith(QLatin1String("//"))) {
          return reply.fail(QStringLiteral("A window shows the interface only"));
        }
        QString error;
        if (!c.host.windows().create(spec, &error)) return reply.fail(error);
        reply.ok();
      });

  ops.add(QStringLiteral("windows.find"), Who::Both,
          [](const CallContext& c, const QJsonValue& args, Reply reply) {
            reply.ok(c.host.windows().find(str(args, "label")) != nullptr);
          });

  ops.add(QStringLiteral("windows.labels"), Who::Both,
          [](const CallContext& c, const QJsonValue&, Reply reply) {
            reply.ok(QJsonArray::fromStringList(c.host.windows().labels()));
          });

  ops.add(QStringLiteral("windows.unminimize"), Who::Both,
          [](const CallContext& c, const QJsonValue& args, Reply reply) {
            if (AppWindow* w = target(c, args, reply)) {
              w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
              w->show();
              reply.ok();
            }
          });

  ops.add(QStringLiteral("windows.focus"), Who::Both,
          [](const CallContext& c, const QJsonValue& args, Reply reply) {
            if (AppWindow* w = target(c, args, reply)) {
              w->show();
              w->raise();
              w->activateWindow();
              reply.ok();
            }
          });

  // Asks the window's own close handling first (the main window's close is a quit).
  ops.add(QStringLiteral("windows.close"), Who::Both,
          [](const CallContext& c, const QJsonValue& args, Reply reply) {
            if (AppWindow* w = target(c, args, reply)) {
              reply.ok();
              w->close();
            }
          });

  ops.add(QStringLiteral("windows.destroy"), Who::Both,
          [](const CallContext& c, const QJsonValue& args, Reply reply) {
            if (AppWindow* w = target(c, args, reply)) {
              reply.ok();
              c.host.windows().destroy(w);
            }
          });

  ops.add(QStringLiteral("windows.setTitle"), Who::Popouts,
          [](const CallContext& c, const QJsonValue& args, Reply reply) {
            if (AppWindow* w = self(c, args, reply)) {
              w->setWindowTitle(str(args, "title"));
              reply.ok();
            }
          });

  // The page takes over user-initiated closes of its own window: it hears
  // "window:close-requested" and destroys the window itself unless it cancels.
  ops.add(QStringLiteral("windows.interceptClose"), Who::Both,
          [](const CallContext& c, const QJsonValue& args, Reply reply) {
            if (AppWindow* w = self(c, args, reply)) {
              w->interceptClose = args[QLatin1String("enabled")].toBool(true);
              reply.ok();
            }
          });

  ops.add(QStringLiteral("webview.zoom"), Who::Both,
          [](const CallContext& c, const QJsonValue& args, Reply reply) {
            const double factor = args[QLatin1String("factor")].toDouble(1.0);
            if (!(factor >= 0.25 && factor <= 5.0)) {
              return reply.fail(QStringLiteral("A zoom factor lies between 0.25 and 5"));
            }
            if (AppWindow* w = self(c, args, reply)) {
              w->view()->setZoomFactor(factor);
              reply.ok();
            }
          });
}

}  // namespace vandrel::host
