#pragma once
#include <QObject>
#include <QString>

namespace vandrel::host {

class Host;

// One per window, published on that window's web channel as "bridge". It knows
// its window's label, and every call is checked against that label before anything
// runs.
class Bridge : public QObject {
  Q_OBJECT

 public:
  Bridge(Host& host, QString label, QObject* parent = nullptr);
  const QString& label() const { return label_; }

  // From the page: run operation `op` with JSON `args`; the answer comes back
  // through reply(id, ok, payload).
  Q_INVOKABLE void call(int id, const QString& op, const QString& args);
  // From a page that has just connected (the first load or a reload): answers to
  // calls of an earlier page are dropped from now on, so they can never be taken for
  // the answers of the new page's calls, which count their ids afresh.
  Q_INVOKABLE void newPage() { ++generation_; }
  quint64 generation() const { return generation_; }

  void sendReply(int id, bool ok, const QByteArray& payload);
  void sendEvent(const QString& name, const QByteArray& payload);

 Q_SIGNALS:
  void reply(int id, bool ok, const QString& payload);
  void event(const QString& name, const QString& payload);

 private:
  Host& host_;
  QString label_;
  quint64 generation_ = 0;
};

}  // namespace vandrel::host
