#pragma once
// Calling a host operation through a window's bridge and waiting for its answer,
// which may come later (file work runs on a worker, HTTP and dialogs wait for events).
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSignalSpy>
#include <QString>
#include <QTest>
#include <ostream>

#include "host/bridge/bridge.hpp"
#include "host/bridge/operations.hpp"

// Readable failure output for Qt texts.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QJsonValue& value, std::ostream* out) {
  *out << (value.isUndefined() ? std::string("undefined")
                               : vandrel::host::json_text(value).toStdString());
}

namespace vandrel::host {

// A window's page tells its bridge it is a new page once its channel connects, and the
// answers to calls made before that are dropped as meant for the page before. A test
// calling through the bridge of a window it just opened waits for that first, or a call
// made in between goes unanswered. Returns whether the page connected in time.
inline bool wait_for_page(const Bridge& bridge, int timeoutMs = 20000) {
  return QTest::qWaitFor([&] { return bridge.generation() > 0; }, timeoutMs);
}

struct CallResult {
  bool ok = false;
  QJsonValue value;  // the answer when ok
  QString message;   // the error's message otherwise
  QString code;      // "permission" or "failed"
  bool answered = false;
};

inline CallResult call_op(Bridge& bridge, const QString& op, const QJsonValue& args = QJsonValue(),
                          int timeoutMs = 10000) {
  static int nextId = 1000;
  const int id = nextId++;
  QSignalSpy replies(&bridge, &Bridge::reply);
  bridge.call(id, op, QString::fromUtf8(json_text(args)));
  CallResult result;
  for (int waited = 0;;) {
    for (const QList<QVariant>& r : replies) {
      if (r[0].toInt() != id) continue;
      result.answered = true;
      result.ok = r[1].toBool();
      QJsonValue payload;
      parse_json(r[2].toString(), payload);
      if (result.ok) {
        result.value = payload;
      } else {
        result.message = payload[QStringLiteral("message")].toString();
        result.code = payload[QStringLiteral("code")].toString();
      }
      return result;
    }
    if (waited >= timeoutMs) return result;
    replies.wait(50);
    waited += 50;
  }
}

}  // namespace vandrel::host
