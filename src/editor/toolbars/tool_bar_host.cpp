/*
 * Gives the toolbar working defaults for dialogs, the clipboard and delayed note changes. The
 * usual path is afterDelay, whose work changes the store and then calls openCurrentNote to show
 * the result.
 */
#include "editor/toolbars/tool_bar_host.h"

#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/device.h"
#include "store/note_machine.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

ToolBarHost::ToolBarHost(EditorMachine &editor, NoteMachine &notes)
    : m_editor(editor)
    , m_notes(notes)
{
}

ToolBarHost::~ToolBarHost() = default;

// Shows nothing by default; an override supplies the messages.
void ToolBarHost::toast(QWidget *, const QString &, ToastKind, int) {}

void ToolBarHost::confirm(QWidget *anchor, const QString &title, const QString &message,
                          std::function<void()> onConfirm)
{
    // Blocks until answered. Plain text keeps any markup in the message from being rendered, and
    // closing the box counts as not confirmed.
    QMessageBox box(anchor);
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    box.addButton(S().cancel(), QMessageBox::RejectRole);
    QPushButton *yes = box.addButton(S().confirm(), QMessageBox::AcceptRole);
    box.exec();
    if (box.clickedButton() == yes && onConfirm)
        onConfirm();
}

QString ToolBarHost::pickPdfFile(QWidget *anchor)
{
    return QFileDialog::getOpenFileName(anchor, QString(), QString(), QStringLiteral("PDF (*.pdf *.PDF)"));
}

void ToolBarHost::setClipboardText(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

// The timer is bound to the editor, so the work is dropped if the editor is destroyed first.
void ToolBarHost::afterDelay(std::function<void()> work)
{
    m_editor.setIsInit();
    QTimer::singleShot(delayMs, &m_editor, [work = std::move(work)] { work(); });
}

void ToolBarHost::openCurrentNote()
{
    std::shared_ptr<Entity> note = m_notes.curEntity;
    m_editor.reInit(note);
    m_editor.reInitDone();
}

// Missing values count as 0, with which grownPage enlarges nothing.
QSize ToolBarHost::windowSize() const
{
    const QVariantMap info = Device::info();
    return {info.value(QStringLiteral("width")).toInt(), info.value(QStringLiteral("height")).toInt()};
}
