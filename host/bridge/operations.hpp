#pragma once
// The table of host operations a window may call, with who may call each.
#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <unordered_map>

namespace vandrel::host {

class Host;
class Bridge;
class AppWindow;

// Window groups: `main` is exactly the label "main"; pop-outs are labels beginning
// "popout-". A label in neither group may call nothing.
enum class Who { Both, Main, Popouts };

bool is_popout_label(const QString& label);
bool may_call(Who who, const QString& label);

// The permission error every refused call fails with.
QString permission_message(const QString& op, const QString& label);

// A pop-out's rights on the library: only the changes its page makes (ticks, edits of
// its checklist or doc, files added to the project, its drawings' names and listing),
// and only on the project it was opened for. Returns the refusal's message, or an empty
// text when the operation may go ahead. A pop-out opened for no project may change
// nothing.
QString popout_library_refusal(const QString& label, const QString& windowProject,
                               const QJsonValue& operation);

// Answers one call exactly once; later answers, and answers to a window that is
// gone, are dropped.
class Reply {
 public:
  Reply(QPointer<Bridge> bridge, int id);
  void ok(const QJsonValue& value = QJsonValue());
  void okJson(const QByteArray& jsonText);  // already-serialised JSON
  void fail(const QString& message, const QString& code = QStringLiteral("failed"));
  bool answered() const;
  // Whether an answer would still reach the page that asked (not answered yet, and the
  // window has not loaded another page since).
  bool live() const;

 private:
  struct State {
    QPointer<Bridge> bridge;
    int id;
    quint64 generation = 0;  // the page that asked (Bridge::newPage)
    bool done = false;
  };
  std::shared_ptr<State> state_;
};

struct CallContext {
  Host& host;
  QString label;
  QPointer<AppWindow> window;  // the calling window
};

using Handler = std::function<void(const CallContext&, const QJsonValue& args, Reply reply)>;

// The largest arguments a call may carry, as the characters of their JSON text. The
// bridge refuses anything larger before decoding it: a page that sends a huge string
// would otherwise hold the main thread while it is parsed and copied, and every later
// call would wait. The largest calls the interface makes (a picture as base64, a whole
// project) stay far below it.
inline constexpr qsizetype kMaxArgumentChars = qsizetype(64) << 20;

// "The request is too large (… MB); the limit is … MB".
QString too_large_message(qsizetype chars, qsizetype limit);

struct Operation {
  Who who;
  Handler run;
  qsizetype maxArgumentChars = kMaxArgumentChars;
};

class Operations {
 public:
  void add(const QString& name, Who who, Handler run);
  // Raises (or lowers) the argument limit of one operation whose legitimate calls are
  // larger, e.g. a drawing saved with its pictures inside.
  void setArgumentLimit(const QString& name, qsizetype chars);
  const Operation* find(const QString& name) const;

 private:
  std::unordered_map<QString, Operation> ops_;
};

// JSON text of any JSON value (QJsonDocument alone takes only objects and arrays).
QByteArray json_text(const QJsonValue& value);
// Parses any JSON value; false when the text is not JSON.
bool parse_json(const QString& text, QJsonValue& out);

}  // namespace vandrel::host
