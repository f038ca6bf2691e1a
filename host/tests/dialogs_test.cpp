/*
 * Checks the dialog service in three ways: message_buttons turning a buttons description into
 * labelled buttons with escape and default results, dialogs answered from a scripted file of JSON
 * lines that also logs each dialog, and real QMessageBox and QFileDialog windows driven through
 * their widgets. For a live dialog, PendingCall starts the bridge call and records its reply.
 * open_dialog then polls the top-level widgets for the visible dialog, which the test clicks,
 * accepts or rejects. The call must be started before open_dialog runs, and answer() is read only
 * after the dialog is closed, because the reply comes only then.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include "host/bridge/bridge.hpp"
#include "host/services/dialogs.hpp"
#include "host/tests/host_fixture.hpp"
#include "host/tests/service_call.hpp"

using namespace vandrel::host;

namespace {

// Three buttons keyed yes, no and cancel, used by the parsing, scripted and live tests. As a
// description it needs the cancel key: the same yes and no pair without it is one of the rejected
// specs below.
QJsonObject three_way() { return {{"yes", "Replace"}, {"no", "Keep both"}, {"cancel", "Cancel"}}; }

template <class Dialog>
Dialog* open_dialog() {
  for (int i = 0; i < 100; ++i) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<Dialog*>(w); d && d->isVisible()) return d;
    }
    QTest::qWait(20);
  }
  return nullptr;
}

// Starts a call whose answer comes only once the dialog is closed.
struct PendingCall {
  // The spy is built in the initializer list, before bridge.call runs, so a reply emitted during
  // that call is still recorded. Every call made here uses id 1.
  PendingCall(Bridge& bridge, const QString& op, const QJsonObject& args)
      : spy(&bridge, &Bridge::reply) {
    bridge.call(1, op, QString::fromUtf8(json_text(args)));
  }
  QJsonValue answer() {
    // A reply already recorded skips the wait; otherwise it waits up to 5 s. Undefined means no
    // reply came, which is distinct from the null a cancelled file dialog answers. The third
    // signal argument is parsed as the reply's JSON payload.
    if (spy.isEmpty() && !spy.wait(5000)) return QJsonValue::Undefined;
    QJsonValue v;
    parse_json(spy[0][2].toString(), v);
    return v;
  }
  QSignalSpy spy;
};

}  // namespace

// Each case gives a spec, the button labels in order, the result each button reports, and the
// result of Escape. A null spec yields a single Ok; a string names a preset; an object maps a role
// key to a label, and the result equals the label, for example {"ok":"Got it"} gives one button
// reporting "Got it".
TEST(MessageButtons, EachDescriptionGivesItsButtons) {
  struct Case {
    QJsonValue spec;
    QStringList labels;
    QStringList results;
    QString escape;
  } cases[] = {
      {QJsonValue(), {"Ok"}, {"Ok"}, "Ok"},
      {"Ok", {"Ok"}, {"Ok"}, "Ok"},
      {"OkCancel", {"Ok", "Cancel"}, {"Ok", "Cancel"}, "Cancel"},
      {QJsonObject{{"ok", "Got it"}}, {"Got it"}, {"Got it"}, "Got it"},
      {QJsonObject{{"ok", "Delete"}, {"cancel", "Keep"}},
       {"Delete", "Keep"},
       {"Delete", "Keep"},
       "Keep"},
      {three_way(),
       {"Replace", "Keep both", "Cancel"},
       {"Replace", "Keep both", "Cancel"},
       "Cancel"},
  };
  // ASSERT_TRUE stops the whole test at the first spec that does not parse, printing the spec's
  // JSON and the error text.
  for (const Case& c : cases) {
    QString error;
    auto buttons = message_buttons(c.spec, &error);
    ASSERT_TRUE(buttons) << json_text(c.spec).toStdString() << ": " << error.toStdString();
    QStringList labels, results;
    for (const MessageButton& b : *buttons) {
      labels << b.label;
      results << b.result;
    }
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(results, c.results);
    // The escape result is the cancel-role button where there is one ("Keep", "Cancel") and the
    // only button otherwise ("Ok", "Got it").
    EXPECT_EQ(escape_result(*buttons), c.escape);
  }

  // Enter presses the safe button of a warning, the first button of anything else.
  struct Default {
    // kind is passed as text because default_result takes the message kind by name.
    QJsonValue spec;
    const char* kind;
    QString pressed;
  } defaults[] = {
      {QJsonObject{{"ok", "Delete"}, {"cancel", "Keep"}}, "warning", "Keep"},
      {QJsonObject{{"ok", "Delete"}, {"cancel", "Keep"}}, "info", "Delete"},
      {three_way(), "warning", "Cancel"},
      {"Ok", "warning", "Ok"},
  };
  for (const Default& d : defaults) {
    QString error;
    auto buttons = message_buttons(d.spec, &error);
    ASSERT_TRUE(buttons);
    // For a warning, Enter falls on the cancel-role button: "Keep" for the Delete/Keep pair,
    // "Cancel" for three_way. For info it falls on the first button, "Delete". A lone "Ok" stays
    // the default even for a warning.
    EXPECT_EQ(default_result(*buttons, d.kind), d.pressed) << json_text(d.spec).toStdString();
  }

  // Rejected specs: an unknown preset, a number, yes and no without cancel, a non-text label, an
  // empty label, and an unknown key beside ok. Each returns no buttons and an error that starts
  // "The buttons ".
  for (const QJsonValue& bad :
       {QJsonValue("YesNo"), QJsonValue(5), QJsonValue(QJsonObject{{"yes", "Y"}, {"no", "N"}}),
        QJsonValue(QJsonObject{{"ok", 3}}), QJsonValue(QJsonObject{{"ok", ""}}),
        QJsonValue(QJsonObject{{"ok", "A"}, {"extra", "B"}})}) {
    QString error;
    EXPECT_FALSE(message_buttons(bad, &error)) << json_text(bad).toStdString();
    EXPECT_TRUE(error.startsWith("The buttons ")) << error.toStdString();
  }
}

// With the script variable set, each dialog call takes the next line of the script as the user's
// answer instead of showing a window, and appends a JSON line describing the dialog to a log.
TEST_F(HostFixture, ScriptedAnswersStandInForTheUserAndAreLogged) {
  QTemporaryDir dir;
  const QString script = dir.filePath("answers.jsonl");
  QFile f(script);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Lines, in order: "Delete", "cancel", a blank line, "Keep both", null, "/tmp/a.png",
  // ["/a","/b"], "/out/page.html", "Nope", {oops. Traced against the cases: "cancel" matches the
  // Cancel button by its role key and answers "Cancel". The blank line is skipped, so the
  // three_way case gets "Keep both". "/tmp/a.png" becomes a one-element array because that open
  // allows multiple files. The two-path array does not suit a single open. After {oops the script
  // is empty, so each later dialog answers as if cancelled.
  f.write(
      "\"Delete\"\n\"cancel\"\n\n\"Keep "
      "both\"\nnull\n\"/tmp/a.png\"\n[\"/a\",\"/b\"]\n\"/out/page.html\"\n\"Nope\"\n{oops\n");
  f.close();
  // Set before any call and cleared after the loop, so later tests in the same process show real
  // dialogs.
  qputenv("VANDREL_DIALOG_SCRIPT", QFile::encodeName(script));

  // A bridge for a popout window, which the scripted calls show may open dialogs.
  Bridge popout(host(), QStringLiteral("popout-1"));
  struct Case {
    const char* op;
    QJsonObject args;
    bool ok;
    QJsonValue answer;    // when ok
    const char* message;  // start of the error otherwise
  } cases[] = {
      {"dialog.message",
       {{"text", "Delete \u201CTents\u201D?"},
        {"buttons", QJsonObject{{"ok", "Delete"}, {"cancel", "Cancel"}}}},
       true,
       "Delete",
       ""},
      {"dialog.message", {{"text", "Sure?"}, {"buttons", "OkCancel"}}, true, "Cancel", ""},
      {"dialog.message",
       {{"text", "Replace?"}, {"kind", "warning"}, {"buttons", three_way()}},
       true,
       "Keep both",
       ""},
      {"dialog.open", {{"title", "Attach"}}, true, QJsonValue(), ""},
      {"dialog.open",
       {{"title", "Attach"}, {"multiple", true}},
       true,
       QJsonArray{"/tmp/a.png"},
       ""},
      {"dialog.open",
       {{"title", "Attach"}},
       false,
       {},
       "The scripted answer [\"/a\",\"/b\"] does not suit"},
      {"dialog.save",
       {{"title", "Export"},
        {"filters",
         QJsonArray{QJsonObject{{"name", "Web page"}, {"extensions", QJsonArray{"html"}}}}}},
       true,
       "/out/page.html",
       ""},
      {"dialog.message",
       {{"text", "x"}, {"buttons", "OkCancel"}},
       false,
       {},
       "The scripted answer \"Nope\" names no button"},
      {"dialog.message",
       {{"text", "x"}},
       false,
       {},
       "The scripted dialog answer is not JSON: {oops"},
      // With no answers left, a dialog is cancelled.
      {"dialog.message", {{"text", "Sure?"}, {"buttons", "OkCancel"}}, true, "Cancel", ""},
      {"dialog.message",
       {{"text", "It broke"}, {"kind", "error"}, {"title", "Couldn't save"}},
       true,
       "Ok",
       ""},
      {"dialog.save", {{"title", "Export"}}, true, QJsonValue(), ""},
  };
  for (const Case& c : cases) {
    // call_op returns without any window appearing, because the scripted line answers at once.
    const CallResult r = call_op(popout, QString::fromLatin1(c.op), c.args);
    const std::string what = std::string(c.op) + " " + json_text(c.args).toStdString();
    EXPECT_EQ(r.ok, c.ok) << what << ": " << r.message.toStdString();
    if (c.ok) {
      EXPECT_EQ(r.value, c.answer) << what;
    } else {
      EXPECT_TRUE(r.message.startsWith(QString::fromUtf8(c.message)))
          << what << ": " << r.message.toStdString();
    }
  }
  qunsetenv("VANDREL_DIALOG_SCRIPT");

  // The log lies beside the script, at the same path plus ".log", with one line per dialog call,
  // failed ones included: twelve lines for twelve cases.
  QFile log(script + ".log");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  // trimmed drops the final newline so split yields no empty last element.
  const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
  ASSERT_EQ(lines.size(), qsizetype(std::size(cases)));
  QJsonValue first, last;
  ASSERT_TRUE(parse_json(QString::fromUtf8(lines.first()), first));
  ASSERT_TRUE(parse_json(QString::fromUtf8(lines.last()), last));
  // The first entry shows what the log fills in: a default title when none was given, kind "info"
  // by default, the button labels as an array, and the answer given.
  EXPECT_EQ(first.toObject(), (QJsonObject{{"dialog", "message"},
                                           {"title", "Vandrel"},
                                           {"text", "Delete \u201CTents\u201D?"},
                                           {"kind", "info"},
                                           {"buttons", QJsonArray{"Delete", "Cancel"}},
                                           {"answer", "Delete"}}));
  EXPECT_EQ(last["dialog"].toString(), "save");
  // The last call, a save after the script ran out, logs a null answer.
  EXPECT_TRUE(last["answer"].isNull());
}

// The answer of a live message box is the result of the button clicked, and the title, warning
// icon and labels are those asked for.
TEST_F(HostFixture, MessageDialogAnswersThePressedButton) {
  Bridge main(host(), QStringLiteral("main"));
  {
    PendingCall call(main, "dialog.message",
                     {{"text", "A file named \u201Cplan.pdf\u201D is already attached."},
                      {"title", "Replace file"},
                      {"kind", "warning"},
                      {"buttons", three_way()}});
    QMessageBox* box = open_dialog<QMessageBox>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowTitle(), "Replace file");
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    QAbstractButton* keep = nullptr;
    for (QAbstractButton* b : box->buttons()) {
      if (b->text() == "Keep both") keep = b;
    }
    ASSERT_TRUE(keep);
    keep->click();
    EXPECT_EQ(call.answer(), QJsonValue("Keep both"));
  }
  {
    // Closing the box (Escape) answers Cancel.
    PendingCall call(main, "dialog.message", {{"text", "Sure?"}, {"buttons", "OkCancel"}});
    // Escape closes the box through its escape button, which for OkCancel is Cancel.
    QMessageBox* box = open_dialog<QMessageBox>();
    ASSERT_TRUE(box);
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(call.answer(), QJsonValue("Cancel"));
  }
  // An unknown kind is refused before any window opens, so call_op returns without blocking, and
  // the message lists the three kinds accepted.
  EXPECT_EQ(
      call_op(main, "dialog.message", QJsonObject{{"text", "x"}, {"kind", "question"}}).message,
      "\u201Cquestion\u201D is not a kind of message (info, warning, error)");
}

TEST_F(HostFixture, MessageDialogShowsNamesAsPlainTextWithNoLinks) {
  // A checklist name carrying markup must not restyle the question, hide it, or
  // offer a link that opens something.
  const QString name = QStringLiteral(
      "<span style=\"font-size:1px\">x</span><a href=\"file:///etc/passwd\">Open</a>"
      "<h1>All saved</h1>");
  // The name is set inside curly quotes, and the box's text must equal this string character for
  // character, markup included.
  const QString text = QStringLiteral("Delete \u201C%1\u201D?").arg(name);
  Bridge main(host(), QStringLiteral("main"));
  PendingCall call(main, "dialog.message",
                   {{"text", text},
                    {"title", "<b>Delete</b>"},
                    {"buttons", QJsonObject{{"ok", "Tom & <i>Jerry</i>"}, {"cancel", "Cancel"}}}});
  QMessageBox* box = open_dialog<QMessageBox>();
  ASSERT_TRUE(box);
  // Both the box and its inner label are checked. The label, found by Qt's own object name for the
  // message text, must be plain text and must neither open links nor let mouse or keyboard reach
  // them.
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  EXPECT_EQ(box->text(), text);
  EXPECT_EQ(box->windowTitle(), "<b>Delete</b>");
  QLabel* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(label->text(), text);
  EXPECT_FALSE(label->openExternalLinks());
  EXPECT_FALSE(label->textInteractionFlags() & Qt::LinksAccessibleByMouse);
  EXPECT_FALSE(label->textInteractionFlags() & Qt::LinksAccessibleByKeyboard);
  QAbstractButton* ok = nullptr;
  for (QAbstractButton* b : box->buttons()) {
    // The label's "&" is shown, not taken as a shortcut mark.
    if (b->text().remove(QStringLiteral("&&")) == "Tom  <i>Jerry</i>") ok = b;
  }
  // A button's text doubles a literal "&" so Qt does not take it as a mnemonic. Removing "&&"
  // leaves "Tom  <i>Jerry</i>" with two spaces, while the answer keeps the single "&" label.
  ASSERT_TRUE(ok);
  ok->click();
  EXPECT_EQ(call.answer(), QJsonValue("Tom & <i>Jerry</i>"));
}

TEST_F(HostFixture, FileDialogsAnswerThePathsChosenOrNull) {
  QTemporaryDir dir;
  const QString picked = dir.filePath("tent plan.png");
  QFile f(picked);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  Bridge main(host(), QStringLiteral("main"));
  {
    // One filter with two extensions must show as "Pictures (*.png *.jpg)", and a single open must
    // allow only an existing file.
    PendingCall call(
        main, "dialog.open",
        {{"title", "Attach a picture"},
         {"defaultPath", dir.path()},
         {"filters", QJsonArray{QJsonObject{{"name", "Pictures"},
                                            {"extensions", QJsonArray{"png", "jpg"}}}}}});
    QFileDialog* dialog = open_dialog<QFileDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Attach a picture");
    EXPECT_EQ(dialog->nameFilters(), QStringList{"Pictures (*.png *.jpg)"});
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    dialog->selectFile(picked);
    // accept is reached through QDialog's public slot; being virtual, it still runs the file
    // dialog's own handling, which records the selected path.
    static_cast<QDialog*>(dialog)->accept();  // as the Open button does
    EXPECT_EQ(call.answer(), QJsonValue(picked));
  }
  {
    // directory:true switches the dialog to folder mode. Rejecting any file dialog answers null,
    // not an error.
    PendingCall call(main, "dialog.open", {{"title", "Link a folder"}, {"directory", true}});
    QFileDialog* dialog = open_dialog<QFileDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    dialog->reject();
    EXPECT_TRUE(call.answer().isNull());
  }
  {
    // A save call opens the dialog in AcceptSave mode.
    PendingCall call(main, "dialog.save",
                     {{"title", "Export"}, {"defaultPath", dir.filePath("page.html")}});
    QFileDialog* dialog = open_dialog<QFileDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    dialog->reject();
    EXPECT_TRUE(call.answer().isNull());
  }
}
