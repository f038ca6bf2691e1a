#pragma once
// Native dialogs, and scripted answers for tests that must get past them.
//
// Scripted answers: when the environment variable VANDREL_DIALOG_SCRIPT names a
// file, no dialog is shown. Each dialog takes the first answer from that file
// (one JSON value per line, blank lines skipped; the file is rewritten without it,
// so a test may append further answers while the program runs) and appends one
// JSON line describing the question and the answer to the log file
// (VANDREL_DIALOG_LOG, or the script's path followed by ".log"):
//   {"dialog":"message","title":…,"text":…,"kind":…,"buttons":[…],"answer":…}
//   {"dialog":"open"|"save","title":…,"multiple":…,"directory":…,"defaultPath":…,
//    "filters":[…],"answer":…}
// Answers:
//   message: the button to press, by its result ("Ok", "Cancel", "Yes", "No"), by its
//            custom label ("Delete") or by its role ("ok", "cancel", "yes", "no");
//            null closes the dialog as Escape does;
//   open:    null (cancelled), a path, or a list of paths;
//   save:    null (cancelled) or a path.
// With no answer left, the dialog is cancelled (a message answers its Cancel
// button, or its only button).
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVector>
#include <optional>

namespace vandrel::host {

// One button of a message dialog.
struct MessageButton {
  QString role;    // "ok", "cancel", "yes" or "no"
  QString label;   // what the button shows
  QString result;  // what pressing it answers: the standard name or the custom label
};

// The buttons described by the `buttons` argument ("Ok", "OkCancel", {ok},
// {ok, cancel}, {yes, no, cancel}; absent means "Ok"). Nothing, with `error` set,
// when the description is not one of these.
std::optional<QVector<MessageButton>> message_buttons(const QJsonValue& spec, QString* error);

// The result of the button that closing the dialog (Escape) presses: Cancel when
// there is one, else the first button.
QString escape_result(const QVector<MessageButton>& buttons);

// The result of the button Enter presses: for a warning (a question about deleting or
// losing something) the safe one that Escape presses too, else the first button.
QString default_result(const QVector<MessageButton>& buttons, const QString& kind);

// The scripted answer for a question (see above). Nothing when scripted answers
// are off. Otherwise an undefined value when none is left, or the answer; a line
// that is not JSON sets `error`.
struct ScriptedAnswer {
  QJsonValue answer{QJsonValue::Undefined};  // undefined: none left
  QString error;
};
std::optional<ScriptedAnswer> take_scripted_answer(const QJsonObject& question);

}  // namespace vandrel::host
