/*
 * Asks the start-up questions in modal boxes and gives way when the program is told to stop. The
 * messages and questions are logged before the stop check, so their text is kept even if no box
 * appears. Each question checks for a stop before it opens and again after it closes, because a
 * request can arrive while the box runs its own event loop; the answer is then the one that
 * changes nothing. An empty `m_stopRequested` counts as no request.
 */
#include "app/startup_prompts.h"

#include "app/app_log.h"
#include "l10n/s.h"
#include "store/unsaved_recovery.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

MessageBoxPrompts::MessageBoxPrompts(std::function<bool()> stopRequested)
    : m_stopRequested(std::move(stopRequested))
{
}

void MessageBoxPrompts::inform(const QString &text)
{
    qCWarning(lcApp).noquote() << "start-up:" << text;
    if (m_stopRequested && m_stopRequested())
        return;
    QMessageBox box(QMessageBox::Warning, S::current().kavenda(), text, QMessageBox::Ok);
    // The text can hold paths, and a path with markup characters must be shown as it is.
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setText(S::current().ok());
    box.exec();
}

StartupPrompts::Choice MessageBoxPrompts::ask(const QString &text, bool canCreate)
{
    qCWarning(lcApp).noquote() << "start-up:" << text;
    if (m_stopRequested && m_stopRequested())
        return Choice::Quit;
    QMessageBox box(QMessageBox::Warning, S::current().kavenda(), text);
    box.setTextFormat(Qt::PlainText);
    QPushButton *choose = box.addButton(S::current().chooseFolder(), QMessageBox::AcceptRole);
    // Stays null when creating is not offered, which the check after the box has to allow for.
    QPushButton *create = canCreate ? box.addButton(S::current().createFolder(), QMessageBox::ActionRole)
                                    : nullptr;
    QPushButton *quit = box.addButton(S::current().quit(), QMessageBox::RejectRole);
    box.setDefaultButton(choose);
    // Escape and the window's close button count as quitting, not as a choice of folder.
    box.setEscapeButton(quit);
    box.exec();
    // A box closed because the program is asked to end answers nothing.
    if (m_stopRequested && m_stopRequested())
        return Choice::Quit;
    if (box.clickedButton() == choose)
        return Choice::ChooseAnother;
    // A box closed without a button reports a null clicked button; without the first test that
    // would equal a null `create` and be taken for "create here".
    if (create && box.clickedButton() == create)
        return Choice::CreateHere;
    return Choice::Quit;
}

// An empty result means that the dialog was cancelled or that a stop was requested; callers cannot
// tell the two apart.
QString MessageBoxPrompts::pickFolder()
{
    if (m_stopRequested && m_stopRequested())
        return QString();
    const QString folder = QFileDialog::getExistingDirectory(
        nullptr, S::current().chooseFolder(),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (m_stopRequested && m_stopRequested())
        return QString();
    return folder;
}

// True only for a click on the accept button. Escape, closing the box and a stop request all count
// as declining.
bool MessageBoxPrompts::confirm(const QString &text, const QString &accept, const QString &decline)
{
    qCWarning(lcApp).noquote() << "start-up:" << text;
    if (m_stopRequested && m_stopRequested())
        return false;
    QMessageBox box(QMessageBox::Question, S::current().kavenda(), text);
    box.setTextFormat(Qt::PlainText);
    QPushButton *yes = box.addButton(accept, QMessageBox::AcceptRole);
    QPushButton *no = box.addButton(decline, QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return !(m_stopRequested && m_stopRequested()) && box.clickedButton() == yes;
}

// Asks once for all kept sets together. With none pending there is no question, and after a
// refusal the sets are left untouched.
void offerKeptChanges(StartupPrompts &prompts, const QString &dataFolder)
{
    const QList<UnsavedRecovery::Set> sets = UnsavedRecovery::pending(dataFolder);
    if (sets.isEmpty())
        return;
    const S &s = S::current();
    if (!prompts.confirm(s.keptChangesOffer(QDir::toNativeSeparators(UnsavedRecovery::folder())), s.putBack(), s.later()))
        return;
    // Oldest first, so that a newer keeping of the same file wins.
    for (const UnsavedRecovery::Set &set : sets) {
        // `restore` returns an error text, empty on success. The first failure ends the loop: with
        // three sets and the second failing, the first stays restored and the third is not tried.
        if (const QString error = UnsavedRecovery::restore(set); !error.isEmpty()) {
            prompts.inform(s.keptChangesNotPutBack(error));
            return;
        }
    }
}
