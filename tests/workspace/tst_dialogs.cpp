// The small dialogs and their shared rule: exactly one of the opener's two handlers runs, once,
// whichever way the dialog closes; the radio list, the buttons and the menu row.

#include "editor/pickers/link_dialog.h"
#include "l10n/s.h"
#include "store/app_theme.h"
#include "workspace/confirm_dialog.h"
#include "workspace/input_select_dialog.h"
#include "workspace/menu_item.h"
#include "workspace/radio_select_list.h"
#include "workspace/simple_custom_dialog.h"
#include "workspace/simple_select_dialog.h"
#include "workspace/small_btn.h"
#include "workspace/tag_dialog.h"
#include "workspace/toast.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

namespace {
// What the handlers of one opening saw.
struct Outcome
{
    // Counters rather than flags, so a handler that runs twice shows up as 2 and one that never
    // runs stays at 0.
    int submits = 0;
    int cancels = 0;
    QString submitted; // index, or text, or "index|text"
};
} // namespace

// Qt Test runs initTestCase() first and then the other private slots in order; a slot ending in
// _data() only fills the table, and its namesake runs once per row of it. open() and press() stand
// above the slots section, so they are helpers and are not run as tests.
class TestDialogs : public QObject
{
    Q_OBJECT

    // Opens a dialog of `kind` reporting into `out`.
    static QDialog *open(const QString &kind, Outcome &out, QWidget *anchor)
    {
        // The handlers hold `out` by reference, and closing or destroying a dialog can call them,
        // so the Outcome must live until the dialog is gone.
        auto cancel = [&out] { ++out.cancels; };
        // Opens at index 1 of three options, so a submit without any tap reports "1", the value
        // closePaths_data() expects for this kind.
        if (kind == QLatin1String("select"))
            return SimpleSelectDialog::ask(anchor, QStringLiteral("Pick"), {"a", "b", "c"}, 1, 200,
                                           [&out](int i) {
                                               ++out.submits;
                                               out.submitted = QString::number(i);
                                           },
                                           cancel);
        // Opens at index 0 with "x" already in the field, so an untouched submit reports "0|x".
        if (kind == QLatin1String("input"))
            return InputSelectDialog::ask(anchor, QStringLiteral("Edit header"), {"a", "b"}, 0,
                                          [&out](int i, const QString &text) {
                                              ++out.submits;
                                              out.submitted = QString::number(i) + QLatin1Char('|') + text;
                                          },
                                          cancel, {QStringLiteral("Label"), QStringLiteral("Hint"), QStringLiteral("x")});
        // The field starts empty, so a submit hands over an empty text. Only the submits counter
        // tells that from a handler that was never called.
        if (kind == QLatin1String("tag"))
            return TagDialog::ask(anchor,
                                  [&out](const QString &text) {
                                      ++out.submits;
                                      out.submitted = text;
                                  },
                                  cancel);
        // Any other kind gets the confirmation. Its submit handler takes no value, so `submitted`
        // stays empty whichever way it closes.
        return ConfirmDialog::ask(anchor, QStringLiteral("Delete confirm"), QStringLiteral("Sure?"),
                                  [&out] { ++out.submits; }, cancel);
    }

    static void press(QDialog *dialog, Qt::Key key)
    {
        // Real key presses go to the focused widget, such as the text field, and reach the dialog
        // only if that widget passes them on. Sending the key straight to the dialog would skip
        // that step; the dialog is the target only when nothing in it has focus.
        QWidget *target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
        QTest::keyClick(target, key);
    }

private slots:
    // Several tests compare button texts and placeholders with English words, so the language is
    // fixed here instead of following the machine's locale.
    void initTestCase() { S::load(QLocale(QStringLiteral("en_US"))); }

    // Every way to close, for every dialog: the handler that runs, and that it runs once.
    void closePaths_data()
    {
        // The values streamed into a row below must follow the order in which these columns are
        // added.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("submits");
        QTest::addColumn<int>("cancels");
        QTest::addColumn<QString>("submitted");
        const struct
        {
            // `value` is what a submit reports when nothing in the dialog was touched; it has to
            // match the opening index and text that open() passes for the kind.
            const char *kind;
            const char *value;
        } kinds[] = {{"select", "1"}, {"input", "0|x"}, {"tag", ""}, {"confirm", ""}};
        // Four kinds times nine ways to close gives 36 rows. The row name is only for the test
        // log; closePaths() branches on the path string.
        for (const auto &k : kinds) {
            const QString kind = QString::fromLatin1(k.kind);
            const QString value = QString::fromLatin1(k.value);
            QTest::addRow("%s: submit button", k.kind) << kind << "submitButton" << 1 << 0 << value;
            QTest::addRow("%s: cancel button", k.kind) << kind << "cancelButton" << 0 << 1 << "";
            QTest::addRow("%s: Enter", k.kind) << kind << "enter" << 1 << 0 << value;
            QTest::addRow("%s: Esc", k.kind) << kind << "escape" << 0 << 1 << "";
            QTest::addRow("%s: tap outside", k.kind) << kind << "outside" << 0 << 1 << "";
            QTest::addRow("%s: closed by its window", k.kind) << kind << "close" << 0 << 1 << "";
            // Here the dialog is deleted without being closed first, so its destruction alone has
            // to count as a cancel.
            QTest::addRow("%s: destroyed", k.kind) << kind << "destroy" << 0 << 1 << "";
            // As destruction counts as a cancel when nothing was chosen, this row checks that it
            // no longer does so once the submit handler has run.
            QTest::addRow("%s: submit, then destroyed", k.kind) << kind << "submitThenDestroy" << 1 << 0 << value;
            QTest::addRow("%s: Esc twice", k.kind) << kind << "escapeTwice" << 0 << 1 << "";
        }
    }

    void closePaths()
    {
        QFETCH(QString, kind);
        QFETCH(QString, path);
        QFETCH(int, submits);
        QFETCH(int, cancels);
        QFETCH(QString, submitted);
        QWidget window;
        window.resize(600, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Outcome out;
        QDialog *dialog = open(kind, out, &window);
        // Becomes null when the dialog is destroyed, by this test or by the dialog itself, so it
        // tells whether the raw pointer may still be used.
        QPointer<QDialog> guard(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // The buttons are reached through the base class ChoiceDialog, so every kind listed in
        // closePaths_data() must derive from it.
        auto *choice = qobject_cast<ChoiceDialog *>(dialog);
        QVERIFY(choice);
        auto button = [&](bool submit) -> QAbstractButton * {
            return submit ? static_cast<QAbstractButton *>(choice->submitButton()) : choice->cancelButton();
        };
        if (path == QLatin1String("submitButton") || path == QLatin1String("submitThenDestroy")) {
            QTest::mouseClick(button(true), Qt::LeftButton);
        } else if (path == QLatin1String("cancelButton")) {
            QTest::mouseClick(button(false), Qt::LeftButton);
        } else if (path == QLatin1String("enter")) {
            press(dialog, Qt::Key_Return);
        } else if (path == QLatin1String("escape") || path == QLatin1String("escapeTwice")) {
            press(dialog, Qt::Key_Escape);
            // The first Esc may already have destroyed the dialog, so the second is sent only
            // while it still exists.
            if (path == QLatin1String("escapeTwice") && guard)
                press(dialog, Qt::Key_Escape);
        } else if (path == QLatin1String("outside")) {
            // A pop-up: a press anywhere else closes it (sent as the platform would, so that the
            // pop-up sees it first).
            QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
            // The release completes the tap. The point (5, 5) is near the window's top left corner
            // and must stay outside the dialog for this path to mean anything.
            QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        } else if (path == QLatin1String("close")) {
            dialog->close();
        } else if (path == QLatin1String("destroy")) {
            delete dialog;
        }
        // After the submit click the dialog may still be waiting for its deletion; deleting it
        // here makes the destructor run straight after the submit.
        if (path == QLatin1String("submitThenDestroy") && guard)
            delete guard.data();
        // The deletion may come on a later turn of the event loop, hence the retry. The counters
        // are compared only once the dialog is gone, so a second handler call made during its
        // destruction is counted too.
        QTRY_VERIFY(!guard);
        QCOMPARE(out.submits, submits);
        QCOMPARE(out.cancels, cancels);
        // For the cancelled rows `submitted` is still a null string, which compares equal to the
        // empty one in the table.
        QCOMPARE(out.submitted, submitted);
    }

    // Every dialog stands framed over its window: the window behind it is dimmed and carries the
    // dialog's shadow right below it while it is open, and is as it was once the dialog closes;
    // the dialog draws its own frame line and fills all of itself, down to its last row.
    void framedOverADimmedWindow_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"select", "input", "tag", "confirm", "link"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void framedOverADimmedWindow()
    {
        QFETCH(QString, kind);
        QWidget window;
        // A plain white window has lightness 255, which gives a known starting point for measuring
        // the dimming and for the last check that it has gone.
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        window.resize(700, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Outcome out;
        // The note page's link dialog is built on QDialog directly: it takes the same look.
        QPointer<QDialog> dialog = kind == QLatin1String("link") ? LinkDialog::ask(&window, LinkDialog::Options())
                                                                 : open(kind, out, &window);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTest::qWait(20);
        // The dialog is a window of its own, so its geometry is in screen coordinates and has to
        // be mapped into the window behind it before pixels of the two can be related.
        const QRect box(window.mapFromGlobal(dialog->geometry().topLeft()), dialog->size());
        // With 20 pixels free on every side, the sample at (5, 5) surely lies outside the dialog,
        // and the one just below its bottom edge still lies inside the grabbed image.
        QVERIFY(window.rect().contains(box.adjusted(-20, -20, 20, 20)));
        // The grab draws the window and its child widgets but not the dialog, so the samples show
        // only what lies behind it.
        const QImage behind = window.grab().toImage();
        const int far = QColor(behind.pixel(5, 5)).lightness();
        // bottom() is the last row inside the box, so this samples the fourth row below the
        // dialog.
        const int shadow = QColor(behind.pixel(box.center().x(), box.bottom() + 4)).lightness();
        QVERIFY2(far < 235, qPrintable(QString::number(far)));
        // The shadow must be at least 7 steps darker than the dimmed area: with 200 far away, 193
        // passes and 194 fails.
        QVERIFY2(shadow < far - 6, qPrintable(QStringLiteral("%1 below the dialog, %2 away").arg(shadow).arg(far)));

        const QImage face = dialog->grab().toImage();
        const int background = QColor(face.pixel(face.width() / 2, face.height() / 2 - 4)).lightness();
        // The middle of the top row must be more than 40 steps darker than the inside: over a
        // background of 255 the line has to be below 215.
        QVERIFY(QColor(face.pixel(face.width() / 2, 0)).lightness() < background - 40); // the frame line
        // Samples the last row but one at every seventh pixel, leaving out 12 pixels at either
        // end. An alpha below 255 would mean that the dialog left part of itself unpainted.
        for (int x = 12; x < face.width() - 12; x += 7)
            QVERIFY2(qAlpha(face.pixel(x, face.height() - 2)) == 255, qPrintable(QString::number(x)));

        dialog->close();
        QTRY_VERIFY(!dialog);
        // Retried because the dimming may go a little later than the dialog; full white means that
        // nothing of it is left.
        QTRY_COMPARE(QColor(window.grab().toImage().pixel(5, 5)).lightness(), 255);
    }

    // Confirm without touching the options submits the opening index; taps move the mark, and the
    // last one tapped is submitted. Equal texts are marked together.
    void selectDialogChoices()
    {
        Outcome out;
        // The dialog is never shown: submit() and cancel() are called directly, so the handlers
        // run without an event loop. Options 0 and 2 share a text on purpose.
        SimpleSelectDialog dialog(QStringLiteral("Pick"), {"x", "y", "x"}, 0, 200,
                                  [&out](int i) {
                                      ++out.submits;
                                      out.submitted = QString::number(i);
                                  },
                                  [&out] { ++out.cancels; });
        RadioSelectList *list = dialog.list();
        QVERIFY(list->isMarked(0));
        QVERIFY(list->isMarked(2)); // the same text
        QVERIFY(!list->isMarked(1));
        list->tap(1);
        QVERIFY(list->isMarked(1));
        QVERIFY(!list->isMarked(0));
        list->tap(2);
        list->tap(1);
        list->tap(2);
        // Option 2 was tapped last, yet option 0 is marked as well because marks go by text. The
        // submitted value goes by index, so it is "2" and not "0".
        QVERIFY(list->isMarked(0));
        dialog.submit();
        QCOMPARE(out.submitted, QStringLiteral("2"));
        // The first submit settled the dialog, so this one and the cancel after it must both be
        // ignored.
        dialog.submit();
        dialog.cancel();
        QCOMPARE(out.submits, 1);
        QCOMPARE(out.cancels, 0);
    }

    // Twelve options scroll inside a list area of at most 340.
    void longOptionListsScroll()
    {
        QStringList options;
        for (int i = 0; i < 12; ++i)
            options.append(QStringLiteral("Option %1").arg(i));
        SimpleSelectDialog dialog(QStringLiteral("Pick"), options, 0, 340, [](int) {}, [] {});
        auto *scroll = dialog.findChild<QScrollArea *>(QStringLiteral("optionsScroll"));
        QVERIFY(scroll);
        QCOMPARE(scroll->height(), 340);
        // The list needs more height than the area has, so the 340 above is the limit taking
        // effect and not simply the height of the content.
        QVERIFY(dialog.list()->minimumHeight() > 340);
        QCOMPARE(dialog.cancelButton()->width() + dialog.submitButton()->width(), 280);
        QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(dialog.submitButton()->text(), QStringLiteral("Confirm"));
    }

    // The text dialogs hand the text over as typed; Enter in an empty field submits the empty
    // text; each tag dialog starts empty.
    void textAsTyped()
    {
        Outcome out;
        auto *dialog = new InputSelectDialog(QStringLiteral("Edit header"), {"a", "b"}, 1, 300,
                                             [&out](int i, const QString &text) {
                                                 ++out.submits;
                                                 out.submitted = QString::number(i) + QLatin1Char('|') + text;
                                             },
                                             [] {}, {QStringLiteral("Header content"), QStringLiteral("Hint"), QString()});
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Focus arrives through the event loop after the window is shown, so it is waited for
        // before typing.
        QTRY_VERIFY(dialog->field()->hasFocus());
        QCOMPARE(dialog->field()->placeholderText(), QStringLiteral("Hint"));
        // Key_Enter is the keypad key, whereas closePaths() presses Key_Return; both have to
        // submit.
        QTest::keyClick(dialog->field(), Qt::Key_Enter);
        // Opening index 1 and an empty field give "1|": the empty text is submitted, not refused.
        QCOMPARE(out.submitted, QStringLiteral("1|"));
        delete dialog;

        Outcome tagged;
        auto *tag = new TagDialog([&tagged](const QString &text) { tagged.submitted = text; }, [] {});
        QCOMPARE(tag->field()->text(), QString());
        QCOMPARE(tag->submitButton()->text(), QStringLiteral("Save"));
        QCOMPARE(tag->field()->placeholderText(), QStringLiteral("Please enter tag text"));
        QCOMPARE(tag->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("Enter tag"));
        tag->show();
        QVERIFY(QTest::qWaitForWindowExposed(tag));
        // Two spaces in front and one behind: trimming anywhere on the way to the handler would
        // fail the comparison below.
        QTest::keyClicks(tag->field(), QStringLiteral("  my tag "));
        QTest::mouseClick(tag->submitButton(), Qt::LeftButton);
        QCOMPARE(tagged.submitted, QStringLiteral("  my tag "));
        delete tag;
    }

    // Note titles and other user text are shown as typed: a title that looks like markup is
    // never drawn as markup.
    void userTextIsShownAsTyped()
    {
        // A QLabel left at its default format would detect this as rich text and underline "big",
        // so each label showing user text has to be set to plain text explicitly.
        const QString text = QStringLiteral("<u>big</u> x");
        // A QVERIFY2 that fails inside this lambda records the failure but returns only from the
        // lambda, so the checks on the following widgets still run.
        const auto checkPlain = [&text](QWidget *widget) {
            // findChildren() leaves out the widget itself, which is therefore added when it is a
            // label too.
            QList<QLabel *> labels = widget->findChildren<QLabel *>();
            if (auto *self = qobject_cast<QLabel *>(widget))
                labels.append(self);
            int shown = 0;
            for (QLabel *label : labels) {
                if (!label->text().contains(QStringLiteral("<u>")))
                    continue;
                ++shown;
                QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
            }
            // Without this the check would pass for a widget in which no label holds the text at
            // all.
            QVERIFY2(shown > 0, qPrintable(widget->objectName()));
        };
        QWidget window;
        window.resize(600, 400);
        Toast *toast = Toast::show(&window, text, ToastKind::Success, 3000, false);
        QVERIFY(toast);
        checkPlain(toast);
        QPointer<ConfirmDialog> confirm = ConfirmDialog::ask(&window, text, text + QStringLiteral("?"), [] {}, [] {});
        QVERIFY(confirm);
        checkPlain(confirm);
        delete confirm;
        QPointer<SimpleSelectDialog> select =
            SimpleSelectDialog::ask(&window, text, {QStringLiteral("a")}, 0, 100, [](int) {}, [] {});
        QVERIFY(select);
        checkPlain(select);
        delete select;
        InputSelectDialog input(text, {QStringLiteral("a")}, 0, 300, [](int, const QString &) {}, [] {},
                                {text, QStringLiteral("Hint"), QString()});
        checkPlain(&input);
    }

    // The message dialog's one button closes it and calls nothing.
    void messageDialog()
    {
        auto *body = new QLabel(QStringLiteral("Contact us"));
        QPointer<SimpleCustomDialog> dialog = SimpleCustomDialog::ask(nullptr, QStringLiteral("Contact"), body);
        QCOMPARE(dialog->submitButton()->width(), 290);
        QCOMPARE(dialog->submitButton()->text(), QStringLiteral("Close"));
        // A message dialog has no cancel button and returns null here, so code handling dialogs in
        // general must test for it.
        QVERIFY(!dialog->cancelButton());
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
    }

    // Long texts are shown whole: the confirmation's wrapped message has the height it needs and
    // an option too long for one line takes a second one.
    void longTextsAreNotCut()
    {
        const QString message = QStringLiteral("All notes in the trash will be deleted for good and cannot be "
                                               "brought back. Are you sure you want to empty the trash now?");
        QPointer<ConfirmDialog> dialog = ConfirmDialog::ask(nullptr, QStringLiteral("Empty the trash"), message, [] {}, [] {});
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QLabel *text = dialog->message();
        // For a wrapped label the height needed depends on its width; being lower than this would
        // cut off the last lines.
        QVERIFY(text->height() >= text->heightForWidth(text->width()));
        QVERIFY(dialog->rect().contains(text->geometry()));
        QVERIFY(text->geometry().bottom() < dialog->submitButton()->geometry().top());
        dialog->reject();

        const QString option = QStringLiteral("Move to the position below the selected note");
        RadioSelectList list({option, QStringLiteral("Short")}, 0, [](int) {});
        list.resize(280, 2 * RadioSelectList::kRowHeight);
        // The text starts at 50 and is 222 wide, so it ends at 272, 8 short of the right edge of a
        // 280 wide row.
        const QRect box(50, 0, 280 - 58, RadioSelectList::kRowHeight);
        // Getting the text back unchanged means that it fits the box; only a text too long for it
        // comes back shortened.
        QCOMPARE(list.fittedText(option, box), option);
        QCOMPARE(list.fittedText(QStringLiteral("Short"), box), QStringLiteral("Short"));
        // Sixty times five characters makes 300, far more than the box can hold, so the result
        // must be shorter and end in an ellipsis.
        const QString endless = QStringLiteral("word ").repeated(60);
        const QString cut = list.fittedText(endless, box);
        QVERIFY(cut.endsWith(QChar(0x2026)));
        QVERIFY(cut.size() < endless.size());
    }

    // The menu row: 40 reserved for the trailing view by default, shown only while hovered on the
    // desktop and always on touch layouts; a redraw only when the hovered flag changes.
    void menuItem()
    {
        int taps = 0;
        auto *trailing = new QLabel(QStringLiteral(">"));
        // The -1 leaves the trailing width at its default of 40; the touch row further down passes
        // 54 and gets 54.
        MenuItem row(false, new QLabel(QStringLiteral("Files")), trailing, 200, -1, [&taps] { ++taps; }, false);
        QCOMPARE(row.trailingWidth(), 40);
        QCOMPARE(row.height(), 36);
        // Away from where the earlier tests left the pointer, so the row starts unhovered.
        row.move(600, 600);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QVERIFY(!trailing->isVisible());
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(&row, &enter);
        // The second enter event finds the row already hovered, so the redraw count below stays at
        // 1.
        QApplication::sendEvent(&row, &enter);
        QVERIFY(row.isHovered());
        QVERIFY(trailing->isVisible());
        QCOMPARE(row.hoverRedraws(), 1);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&row, &leave);
        QVERIFY(!trailing->isVisible());
        QCOMPARE(row.hoverRedraws(), 2);
        // A point halfway down the 36 high row and well left of the trailing area, which begins at
        // 200 - 40 = 160.
        QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(20, 18));
        QCOMPARE(taps, 1);
        QVERIFY(MenuItem::backgroundFor(true, true) != MenuItem::backgroundFor(false, true));

        auto *touchTrailing = new QLabel(QStringLiteral(">"));
        MenuItem touchRow(false, nullptr, touchTrailing, 260, 54, [] {}, true);
        touchRow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&touchRow));
        // No enter event was sent to this row, so the trailing view is visible because of the
        // touch flag alone.
        QVERIFY(touchTrailing->isVisible());
        QCOMPARE(touchRow.trailingWidth(), 54);
    }
};

// Creates the application object that widgets need before the tests run. The moc output is
// included after it because the class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
