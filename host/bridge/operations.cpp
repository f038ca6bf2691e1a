// The table of operations and the rules every call meets: which window group may call
// what, the most a call's arguments may weigh, and answers that go out exactly once and
// only to the page that asked.
#include "host/bridge/operations.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "host/bridge/bridge.hpp"

namespace vandrel::host {

// Any label starting with "popout-" counts as a pop-out, including "popout-" alone; the test is
// case-sensitive.
bool is_popout_label(const QString& label) { return label.startsWith(QStringLiteral("popout-")); }

// A label that is neither "main" nor a pop-out fails every case. For example, "popout-3" with
// Who::Main is false, and "settings" with Who::Both is false.
bool may_call(Who who, const QString& label) {
  const bool main = label == QStringLiteral("main");
  const bool popout = is_popout_label(label);
  switch (who) {
    case Who::Both:
      return main || popout;
    case Who::Main:
      return main;
    case Who::Popouts:
      return popout;
  }
  // Reached only for a Who value outside the three enumerators.
  return false;
}

QString permission_message(const QString& op, const QString& label) {
  return QStringLiteral("Permission denied: the window \u201C%1\u201D may not use \u201C%2\u201D")
      .arg(label, op);
}

namespace {
// What a pop-out's page changes; everything else (selecting, renaming items, deleting,
// projects, folders, restoring) is the main window's.
constexpr const char* kPopoutLibraryOps[] = {
    "toggleTasks",          "updateChecklist",  "updateDoc",     "editDocText",  "addFiles",
    "addStoredDiagramFile", "setDiagramListed", "renameDiagram", "touchDiagram",
};
}  // namespace

// The operation-name check runs first, so an unlisted operation is refused with that message even
// when its project also differs.
QString popout_library_refusal(const QString& label, const QString& windowProject,
                               const QJsonValue& operation) {
  const QString op = operation[QLatin1String("op")].toString();
  bool listed = false;
  // An operation object with no "op" yields an empty name, which matches no entry and is refused.
  for (const char* allowed : kPopoutLibraryOps) listed = listed || op == QLatin1String(allowed);
  if (!listed)
    return QStringLiteral(
               "Permission denied: the window \u201C%1\u201D may not change the "
               "library with \u201C%2\u201D")
        .arg(label, op);
  const QJsonValue project = operation[QLatin1String("projectId")];
  // The project id must be a JSON string equal to the window's project. A number, a missing id, or
  // a window with an empty project is refused.
  if (windowProject.isEmpty() || !project.isString() || project.toString() != windowProject)
    return QStringLiteral(
               "Permission denied: the window \u201C%1\u201D may change only its "
               "own project")
        .arg(label);
  return {};
}

// The generation is captured here, so an answer reaches only the page that was loaded at call
// time. A null bridge stores 0, and every answer is then dropped.
Reply::Reply(QPointer<Bridge> bridge, int id)
    : state_(std::make_shared<State>(State{bridge, id, bridge ? bridge->generation() : 0})) {}

namespace {
// The bridge to answer through, or null when the page that asked is gone.
Bridge* asker(const QPointer<Bridge>& bridge, quint64 generation) {
  // After newPage() bumps the counter, the stored generation no longer matches and the answer is
  // discarded.
  return bridge && bridge->generation() == generation ? bridge.data() : nullptr;
}
}  // namespace

// True once ok or fail has run, even if the answer was dropped because the page had gone.
bool Reply::answered() const { return state_->done; }

bool Reply::live() const { return !state_->done && asker(state_->bridge, state_->generation); }

void Reply::ok(const QJsonValue& value) { okJson(json_text(value)); }

void Reply::okJson(const QByteArray& jsonText) {
  // Reply copies share one State through the shared_ptr. Marking done before sending makes every
  // copy's later ok or fail a no-op.
  if (state_->done) return;
  state_->done = true;
  if (Bridge* b = asker(state_->bridge, state_->generation))
    b->sendReply(state_->id, true, jsonText);
}

void Reply::fail(const QString& message, const QString& code) {
  if (state_->done) return;
  state_->done = true;
  QJsonObject error{{QStringLiteral("message"), message}, {QStringLiteral("code"), code}};
  if (Bridge* b = asker(state_->bridge, state_->generation))
    b->sendReply(state_->id, false, json_text(error));
}

// Registering a name again replaces the whole entry, which also resets any limit set earlier to
// kMaxArgumentChars.
void Operations::add(const QString& name, Who who, Handler run) {
  ops_[name] = Operation{who, std::move(run)};
}

// An unregistered name is ignored, so this must follow the add() for that operation.
void Operations::setArgumentLimit(const QString& name, qsizetype chars) {
  auto it = ops_.find(name);
  if (it != ops_.end()) it->second.maxArgumentChars = chars;
}

// For example, one character over a 64 MB limit gives 64.0000009, which ceil turns into 64.1. The
// limit is printed as a whole number of MB.
QString too_large_message(qsizetype chars, qsizetype limit) {
  const double mb = 1024.0 * 1024.0;
  // Rounded up, so a request just over the limit never reads as equal to it.
  return QStringLiteral("The request is too large (%1 MB); the limit is %2 MB")
      .arg(std::ceil(double(chars) / mb * 10) / 10, 0, 'f', 1)
      .arg(double(limit) / mb, 0, 'f', 0);
}

const Operation* Operations::find(const QString& name) const {
  auto it = ops_.find(name);
  return it == ops_.end() ? nullptr : &it->second;
}

// A scalar is wrapped in a one-element array and the brackets are cut off. For example, true
// becomes [true] and then true.
QByteArray json_text(const QJsonValue& value) {
  if (value.isObject()) return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
  if (value.isArray()) return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
  if (value.isUndefined()) return QByteArrayLiteral("null");
  QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return wrapped.mid(1, wrapped.size() - 2);
}

// Brackets let a bare scalar parse. The size check rejects text like "1,2", which would parse as
// two elements.
bool parse_json(const QString& text, QJsonValue& out) {
  QJsonParseError error{};
  QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("]"), &error);
  if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) {
    return false;
  }
  out = doc.array().at(0);
  return true;
}

}  // namespace vandrel::host
