// Native dialogs: open, save and message, each modal to the window that asked and
// answered when the user closes it (or at once from scripted answers in tests).
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "host/app/host.hpp"
#include "host/app/windows.hpp"
#include "host/services/dialogs.hpp"
#include "host/services/services.hpp"

namespace vandrel::host {

namespace {

const QString kOk = QStringLiteral("Ok");
const QString kCancel = QStringLiteral("Cancel");

QString text_of(const QJsonObject& o, const char* key) {
  return o.value(QLatin1String(key)).toString();
}

MessageButton button(const QString& role, const QString& label, const QString& standard) {
  return label.isEmpty() ? MessageButton{role, standard, standard}
                         : MessageButton{role, label, label};
}

QString env_path(const char* name) {
  const QByteArray value = qgetenv(name);
  return value.isEmpty() ? QString() : QString::fromLocal8Bit(value);
}

// The pressed button for a scripted answer, or nothing when it names no button.
std::optional<QString> scripted_button(const QVector<MessageButton>& buttons,
                                       const QJsonValue& answer) {
  // Undefined (no answer left in the script) and null (the script's Escape) both press the button
  // Escape would press. For "OkCancel" that is "Cancel"; for a lone Ok it is "Ok".
  if (answer.isUndefined() || answer.isNull()) return escape_result(buttons);
  // Numbers, booleans, lists and objects name no button, so the call fails rather than guessing.
  if (!answer.isString()) return std::nullopt;
  const QString a = answer.toString();
  for (const MessageButton& b : buttons) {
    // A string matches by result or label exactly, or by role ignoring case. With {ok: "Delete",
    // cancel: "Keep"}, both "Delete" and "OK" answer "Delete", since "OK" matches the role "ok".
    // "Keep" and "cancel" both answer "Keep".
    if (a == b.result || a == b.label || a.compare(b.role, Qt::CaseInsensitive) == 0)
      return b.result;
  }
  return std::nullopt;
}

// An empty list passes. A single non-string or empty string rejects the whole list.
bool all_texts(const QJsonArray& list) {
  for (const QJsonValue& v : list) {
    if (!v.isString() || v.toString().isEmpty()) return false;
  }
  return true;
}

// The answer of a file dialog from a scripted answer, in the shape the call gives.
std::optional<QJsonValue> scripted_paths(const QJsonValue& answer, bool multiple, bool save) {
  // A missing or null answer becomes a null reply, the same reply a real dialog gives when the
  // user cancels it.
  if (answer.isUndefined() || answer.isNull()) return QJsonValue();
  if (answer.isString() && !answer.toString().isEmpty()) {
    // A single path is wrapped in a one-element list when the call asked for several, so the reply
    // has the shape a real dialog of that kind would give.
    return multiple ? QJsonValue(QJsonArray{answer}) : answer;
  }
  // Lists are accepted only for open. For a single-file open, only a one-element list is
  // unwrapped. ["a", "b"], an empty string or any list for save all fall through to nullopt.
  if (!save && answer.isArray() && all_texts(answer.toArray())) {
    const QJsonArray list = answer.toArray();
    if (multiple) return QJsonValue(list);
    if (list.size() == 1) return list.at(0);
  }
  return std::nullopt;
}

// A null parent makes make_modal block the whole application instead of one window.
QWidget* parent_of(const CallContext& c) { return c.window.data(); }

// WA_DeleteOnClose frees these heap-allocated dialogs once they close, so no caller deletes them.
void make_modal(QDialog* dialog, QWidget* parent) {
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
}

// An absent or empty title falls back to the product name from the host's config.
QString title_of(const CallContext& c, const QJsonObject& args) {
  const QString title = text_of(args, "title");
  return title.isEmpty() ? c.host.config().productName : title;
}

// "Name (*.png *.jpg)" for each filter; extensions come without dots.
std::optional<QStringList> name_filters(const QJsonValue& spec, QString* error) {
  QStringList out;
  // Having no filters is not an error. The empty list makes file_dialog skip setNameFilters, and
  // the dialog keeps its own default.
  if (spec.isUndefined() || spec.isNull()) return out;
  if (!spec.isArray()) {
    *error = QStringLiteral("The filters must be a list of {name, extensions}");
    return std::nullopt;
  }
  // Each entry must be an object whose "extensions" is a list of non-empty strings. The first bad
  // entry fails the whole call. "name" is not checked, so a missing name gives " (*.png)".
  for (const QJsonValue& f : spec.toArray()) {
    const QJsonValue extensions = f.toObject().value(QStringLiteral("extensions"));
    if (!f.isObject() || !extensions.isArray() || !all_texts(extensions.toArray())) {
      *error = QStringLiteral("The filters must be a list of {name, extensions}");
      return std::nullopt;
    }
    QStringList patterns;
    for (const QJsonValue& e : extensions.toArray()) {
      const QString ext = e.toString();
      // "*" stays as it is so a filter can match every file; every other extension gets "*." in
      // front. {name: "Images", extensions: ["png", "jpg"]} becomes "Images (*.png *.jpg)".
      patterns.append(ext == QLatin1String("*") ? ext : QStringLiteral("*.") + ext);
    }
    out.append(QStringLiteral("%1 (%2)").arg(text_of(f.toObject(), "name"),
                                             patterns.join(QLatin1Char(' '))));
  }
  return out;
}

// Validates the arguments first, then either answers from the script at once or builds a modal
// QFileDialog whose finished signal gives the reply later.
void file_dialog(const CallContext& c, const QJsonValue& argValue, Reply reply, bool save) {
  const QJsonObject args = argValue.toObject();
  QString error;
  auto filters = name_filters(args.value(QStringLiteral("filters")), &error);
  if (!filters) return reply.fail(error);
  // Multiple and directory apply only to open. A save call treats them as false even when they are
  // set, and logs them that way.
  const bool multiple = !save && args.value(QStringLiteral("multiple")).toBool();
  const bool directory = !save && args.value(QStringLiteral("directory")).toBool();
  const QString defaultPath = text_of(args, "defaultPath");
  const QString title = title_of(c, args);

  // This is the question that take_scripted_answer appends to the log. The filters are logged as
  // the caller gave them.
  QJsonObject question{
      {QStringLiteral("dialog"), save ? QStringLiteral("save") : QStringLiteral("open")},
      {QStringLiteral("title"), title},
      {QStringLiteral("multiple"), multiple},
      {QStringLiteral("directory"), directory},
      {QStringLiteral("defaultPath"), defaultPath},
      {QStringLiteral("filters"), args.value(QStringLiteral("filters")).toArray()}};
  // With scripted answers on, no dialog is built. A line that is not JSON, or an answer of the
  // wrong shape, fails the call instead of cancelling it.
  if (auto scripted = take_scripted_answer(question)) {
    if (!scripted->error.isEmpty()) return reply.fail(scripted->error);
    auto answer = scripted_paths(scripted->answer, multiple, save);
    if (!answer) {
      return reply.fail(
          QStringLiteral("The scripted answer %1 does not suit the dialog \u201C%2\u201D")
              .arg(QString::fromUtf8(json_text(scripted->answer)), title));
    }
    return reply.ok(*answer);
  }

  QWidget* parent = parent_of(c);
  auto* dialog = new QFileDialog(parent, title);
  make_modal(dialog, parent);
  // Save accepts names that do not exist yet. Directory mode lists folders only. Otherwise the
  // chosen files must exist, one or several.
  if (save) {
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
  } else if (directory) {
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
  } else {
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  if (!filters->isEmpty()) dialog->setNameFilters(*filters);
  if (save && !filters->isEmpty()) {
    // A typed name without an extension gets the first filter's.
    const QJsonArray first = args.value(QStringLiteral("filters"))
                                 .toArray()
                                 .at(0)
                                 .toObject()
                                 .value(QStringLiteral("extensions"))
                                 .toArray();
    // A "*" first extension is skipped, because a suffix of "*" would be added to typed names.
    // With [{name: "Project", extensions: ["vdl"]}], a typed "notes" is saved as "notes.vdl".
    if (!first.isEmpty() && first.at(0).toString() != QLatin1String("*")) {
      dialog->setDefaultSuffix(first.at(0).toString());
    }
  }
  // An existing folder opens the dialog there. Otherwise the path is split: "/tmp/report.html"
  // opens in /tmp with "report.html" filled in. A relative path only preselects its last part.
  if (!defaultPath.isEmpty()) {
    QFileInfo info(defaultPath);
    if (info.isDir()) {
      dialog->setDirectory(defaultPath);
    } else {
      if (info.isAbsolute()) dialog->setDirectory(info.absolutePath());
      dialog->selectFile(info.fileName());
    }
  }
  // The dialog is the context object, so the handler goes with the dialog. Every path through the
  // handler calls the reply exactly once.
  QObject::connect(dialog, &QFileDialog::finished, dialog,
                   [dialog, reply, multiple](int result) mutable {
                     const QStringList chosen = dialog->selectedFiles();
                     // Rejecting the dialog, or accepting it with nothing selected, both answer
                     // null, the same answer as a cancel.
                     if (result != QDialog::Accepted || chosen.isEmpty())
                       return reply.ok(QJsonValue());
                     // Paths come back with the platform's separators. A multiple dialog answers a
                     // list even when it holds one path.
                     if (!multiple) return reply.ok(QDir::toNativeSeparators(chosen.first()));
                     QJsonArray list;
                     for (const QString& path : chosen) list.append(QDir::toNativeSeparators(path));
                     reply.ok(list);
                   });
  // open() returns at once. The reply comes later from finished, so the calling window is not kept
  // waiting here.
  dialog->open();
}

void message_dialog(const CallContext& c, const QJsonValue& argValue, Reply reply) {
  const QJsonObject args = argValue.toObject();
  const QString text = text_of(args, "text");
  // "kind" defaults to "info" when absent or not a string. Any value other than info, warning or
  // error fails the call before the buttons are read.
  const QString kind = args.value(QStringLiteral("kind")).toString(QStringLiteral("info"));
  QMessageBox::Icon icon = QMessageBox::Information;
  if (kind == QLatin1String("warning")) {
    icon = QMessageBox::Warning;
  } else if (kind == QLatin1String("error")) {
    icon = QMessageBox::Critical;
  } else if (kind != QLatin1String("info")) {
    return reply.fail(
        QStringLiteral("\u201C%1\u201D is not a kind of message (info, warning, error)").arg(kind));
  }
  QString error;
  auto buttons = message_buttons(args.value(QStringLiteral("buttons")), &error);
  if (!buttons) return reply.fail(error);
  const QString title = title_of(c, args);

  // The log records buttons by the labels they show, so {ok: "Delete", cancel} is logged as
  // ["Delete", "Cancel"].
  QJsonArray labels;
  for (const MessageButton& b : *buttons) labels.append(b.label);
  QJsonObject question{{QStringLiteral("dialog"), QStringLiteral("message")},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("kind"), kind},
                       {QStringLiteral("buttons"), labels}};
  // Scripted answers reply with the pressed button's result, exactly as the finished handler below
  // would.
  if (auto scripted = take_scripted_answer(question)) {
    if (!scripted->error.isEmpty()) return reply.fail(scripted->error);
    auto pressed = scripted_button(*buttons, scripted->answer);
    if (!pressed) {
      return reply.fail(
          QStringLiteral("The scripted answer %1 names no button of the dialog \u201C%2\u201D")
              .arg(QString::fromUtf8(json_text(scripted->answer)), title));
    }
    return reply.ok(*pressed);
  }

  QWidget* parent = parent_of(c);
  // The text starts empty and is set only after setTextFormat(PlainText), so it is never parsed
  // with the auto-detected format.
  auto* box = new QMessageBox(icon, title, QString(), QMessageBox::NoButton, parent);
  make_modal(box, parent);
  // Texts hold names the user typed (or a shared project carried in): they are shown
  // exactly as written, never as markup, and nothing in them is a link to follow.
  box->setTextFormat(Qt::PlainText);
  box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  box->setText(text);
  // The box's own label opens links by itself; with plain text there are none, and it
  // stays off should a style ever turn text into markup.
  if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
    label->setOpenExternalLinks(false);
  // Pairs each added button with the answer it stands for. The finished handler finds the reply by
  // the clicked button, not by its shown text, which may have doubled "&".
  std::vector<std::pair<QAbstractButton*, QString>> results;
  QAbstractButton* escape = nullptr;
  for (const MessageButton& b : *buttons) {
    static const std::map<QString, QMessageBox::ButtonRole> roles{
        {QStringLiteral("ok"), QMessageBox::AcceptRole},
        {QStringLiteral("cancel"), QMessageBox::RejectRole},
        {QStringLiteral("yes"), QMessageBox::YesRole},
        {QStringLiteral("no"), QMessageBox::NoRole}};
    // "&" would mark a shortcut letter and vanish from the label; doubled it shows.
    QString shown = b.label;
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAbstractButton* added = box->addButton(shown, roles.at(b.role));
    results.emplace_back(added, b.result);
    // Both results depend only on the buttons and the kind. A warning with {ok: "Delete", cancel}
    // gives Enter and Escape to Cancel. An info OkCancel gives Enter to Ok and Escape to Cancel.
    if (b.result == escape_result(*buttons)) escape = added;
    if (b.result == default_result(*buttons, kind))
      box->setDefaultButton(qobject_cast<QPushButton*>(added));
  }
  // With no Cancel button, Escape presses the first button, for example the lone Ok.
  box->setEscapeButton(escape);
  // If the dialog finishes with none of the listed buttons reported as clicked, it answers as
  // Escape would.
  const QString fallback = escape_result(*buttons);
  QObject::connect(box, &QMessageBox::finished, box, [box, results, fallback, reply]() mutable {
    QAbstractButton* clicked = box->clickedButton();
    for (const auto& [b, result] : results) {
      if (b == clicked) return reply.ok(result);
    }
    reply.ok(fallback);
  });
  box->open();
}

}  // namespace

std::optional<QVector<MessageButton>> message_buttons(const QJsonValue& spec, QString* error) {
  // An absent or null value, or "Ok", gives a single Ok button whose result and label are both
  // "Ok".
  if (spec.isUndefined() || spec.isNull() || spec == QJsonValue(kOk)) {
    return QVector<MessageButton>{button(QStringLiteral("ok"), {}, kOk)};
  }
  if (spec == QJsonValue(QStringLiteral("OkCancel"))) {
    return QVector<MessageButton>{button(QStringLiteral("ok"), {}, kOk),
                                  button(QStringLiteral("cancel"), {}, kCancel)};
  }
  // A value that is not an object reads as an empty object here. The isObject check below then
  // rejects it.
  const QJsonObject o = spec.toObject();
  auto label = [&](const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
  };
  // QJsonObject keys come sorted, so {ok, cancel} arrives as ["cancel", "ok"]. The comparisons
  // below list keys alphabetically, while the buttons returned keep the order ok, cancel or yes,
  // no, cancel.
  const QStringList keys = o.keys();  // sorted
  // Every label must be a non-empty string, so {ok: true} and {ok: ""} are rejected. An empty
  // object passes this check but matches no key set.
  const bool texts = std::all_of(keys.begin(), keys.end(), [&](const QString& k) {
    return o.value(k).isString() && !o.value(k).toString().isEmpty();
  });
  if (spec.isObject() && texts) {
    if (keys == QStringList{QStringLiteral("ok")}) {
      return QVector<MessageButton>{button(QStringLiteral("ok"), label("ok"), kOk)};
    }
    if (keys == QStringList{QStringLiteral("cancel"), QStringLiteral("ok")}) {
      return QVector<MessageButton>{button(QStringLiteral("ok"), label("ok"), kOk),
                                    button(QStringLiteral("cancel"), label("cancel"), kCancel)};
    }
    if (keys ==
        QStringList{QStringLiteral("cancel"), QStringLiteral("no"), QStringLiteral("yes")}) {
      return QVector<MessageButton>{
          button(QStringLiteral("yes"), label("yes"), QStringLiteral("Yes")),
          button(QStringLiteral("no"), label("no"), QStringLiteral("No")),
          button(QStringLiteral("cancel"), label("cancel"), kCancel)};
    }
  }
  *error = QStringLiteral(
               "The buttons %1 are not one of \"Ok\", \"OkCancel\", {ok}, {ok, cancel} or "
               "{yes, no, cancel}")
               .arg(QString::fromUtf8(json_text(spec)));
  // Any other shape reaches here, including extra keys such as {ok, no}.
  return std::nullopt;
}

// Returns the first Cancel-role button's result, else the first button's. An empty list gives
// "Cancel".
QString escape_result(const QVector<MessageButton>& buttons) {
  for (const MessageButton& b : buttons) {
    if (b.role == QLatin1String("cancel")) return b.result;
  }
  return buttons.isEmpty() ? kCancel : buttons.front().result;
}

// For a warning, Enter presses the same button as Escape, so Yes/No/Cancel gives Cancel. For info
// or error it gives Yes, the first button. An empty list gives "Ok".
QString default_result(const QVector<MessageButton>& buttons, const QString& kind) {
  if (kind == QLatin1String("warning")) return escape_result(buttons);
  return buttons.isEmpty() ? kOk : buttons.front().result;
}

std::optional<ScriptedAnswer> take_scripted_answer(const QJsonObject& question) {
  const QString script = env_path("VANDREL_DIALOG_SCRIPT");
  // An unset or empty variable turns scripted answers off; the caller then shows a real dialog.
  if (script.isEmpty()) return std::nullopt;
  ScriptedAnswer taken;
  QFile file(script);
  QList<QByteArray> lines;
  // A missing or unreadable script reads as empty. The answer stays undefined, so the dialog is
  // cancelled, but the question is still logged.
  if (file.open(QIODevice::ReadOnly)) {
    lines = file.readAll().split('\n');
    file.close();
  }
  QByteArray line;
  while (!lines.isEmpty() && line.isEmpty()) line = lines.takeFirst().trimmed();
  if (!line.isEmpty()) {
    // The file is rewritten only when a line was taken, so an empty script is left untouched. A
    // line that is not JSON is consumed all the same, so the next dialog reads the line after it.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(lines.join('\n'));
    if (!parse_json(QString::fromUtf8(line), taken.answer)) {
      taken.error =
          QStringLiteral("The scripted dialog answer is not JSON: %1").arg(QString::fromUtf8(line));
    }
  }
  QString logPath = env_path("VANDREL_DIALOG_LOG");
  // Without VANDREL_DIALOG_LOG, the log sits beside the script with ".log" added.
  if (logPath.isEmpty()) logPath = script + QStringLiteral(".log");
  QFile log(logPath);
  if (log.open(QIODevice::Append)) {
    QJsonObject entry = question;
    // JSON cannot hold undefined, so a missing answer is logged as null.
    entry.insert(QStringLiteral("answer"),
                 taken.answer.isUndefined() ? QJsonValue() : taken.answer);
    // One compact JSON line is appended per dialog, whether the answer was taken, missing or not
    // JSON.
    log.write(json_text(entry) + '\n');
  }
  return taken;
}

// Each operation only forwards to file_dialog or message_dialog. The save flag is the only
// difference between open and save.
void register_dialogs_service(Host& host) {
  Operations& ops = host.operations();
  ops.add(QStringLiteral("dialog.open"), Who::Both,
          [](const CallContext& c, const QJsonValue& args, Reply reply) {
            file_dialog(c, args, reply, false);
          });
  ops.add(QStringLiteral("dialog.save"), Who::Both,
          [](const CallContext& c, const QJsonValue& args, Reply reply) {
            file_dialog(c, args, reply, true);
          });
  ops.add(QStringLiteral("dialog.message"), Who::Both,
          [](const CallContext& c, const QJsonValue& args, Reply reply) {
            message_dialog(c, args, reply);
          });
}

}  // namespace vandrel::host
