/*
 * Asks for the choices an export needs: a file type for a note, a background for an image. Both
 * dialogs work the same way: ask() builds one and shows it over the anchor, the radio list writes
 * the picked row into m_index, and runSubmit() turns that index into the submit handler's
 * arguments. The submit handler is kept here and used up by its first call, while the cancel
 * handler is passed on to the base class.
 */
#include "export/export_dialogs.h"

#include "l10n/s.h"
#include "workspace/radio_select_list.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

ExportDialog::ExportDialog(std::function<void(const QString &, const QString &)> onSubmit,
                           std::function<void()> onCancel, QWidget *parent)
    : ChoiceDialog(parent, S::current().exportTip(), QMargins(6, 20, 6, 20))
    , m_onSubmit(std::move(onSubmit))
{
    setObjectName(QStringLiteral("exportDialog"));
    setCancelHandler(std::move(onCancel));
    // Row 0 is preselected and m_index starts at 0, so saving without a click yields "md". The
    // callback has to do both steps: runSubmit() reads m_index, while setSelected() updates the
    // list.
    m_list = new RadioSelectList({QStringLiteral("markdown"), QStringLiteral("txt")}, 0, [this](int i) {
        m_index = i;
        m_list->setSelected(i);
    });
    m_list->setFixedWidth(280);
    content()->addWidget(m_list);
    addButtons(S::current().save());
}

ExportDialog *ExportDialog::ask(QWidget *anchor, std::function<void(const QString &, const QString &)> onSubmit,
                                std::function<void()> onCancel)
{
    // The parent is the anchor's top-level window, not the anchor itself; a null anchor gives a
    // null parent.
    auto *dialog = new ExportDialog(std::move(onSubmit), std::move(onCancel), anchor ? anchor->window() : nullptr);
    dialog->showOver(anchor);
    return dialog;
}

void ExportDialog::runSubmit()
{
    // The member is emptied before the call, so a second submit does nothing, and the local copy
    // keeps the handler's captures alive whatever the call does to the dialog.
    if (auto handler = std::exchange(m_onSubmit, nullptr))
        handler(QString(), m_index == 1 ? QStringLiteral("txt") : QStringLiteral("md"));
}

ExportImgDialog::ExportImgDialog(const QString &defaultName, const QString &tipText,
                                 std::function<void(int, const QString &, const QString &)> onSubmit,
                                 std::function<void()> onCancel, QWidget *parent)
    : ChoiceDialog(parent, S::current().exportTip1(), QMargins(6, 20, 6, 20))
    , m_name(defaultName)
    , m_onSubmit(std::move(onSubmit))
{
    setObjectName(QStringLiteral("exportImgDialog"));
    setCancelHandler(std::move(onCancel));
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    m_list = new RadioSelectList({S::current().exportTip2(), S::current().exportTip3()}, 0, [this](int i) {
        m_index = i;
        m_list->setSelected(i);
    });
    column->addWidget(m_list);
    auto *tip = new QLabel(tipText);
    tip->setObjectName(QStringLiteral("exportImgTip"));
    tip->setWordWrap(true);
    // Plain text keeps Qt from reading markup into the tip.
    tip->setTextFormat(Qt::PlainText);
    tip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(tip);
    column->addStretch(1);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The box takes the viewport's width, so the tip wraps there and longer text only grows
    // downward, to be scrolled.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(box);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns this fill on for the widget it is given.
    box->setAutoFillBackground(false);
    scroll->setFixedSize(280, 160);
    content()->addWidget(scroll);
    addButtons(S::current().save());
}

ExportImgDialog *ExportImgDialog::ask(QWidget *anchor, const QString &defaultName, const QString &tipText,
                                      std::function<void(int, const QString &, const QString &)> onSubmit,
                                      std::function<void()> onCancel)
{
    auto *dialog = new ExportImgDialog(defaultName, tipText, std::move(onSubmit), std::move(onCancel),
                                       anchor ? anchor->window() : nullptr);
    dialog->showOver(anchor);
    return dialog;
}

void ExportImgDialog::runSubmit()
{
    // Used up by the first call, as in the file dialog; the row number itself is the background
    // argument.
    if (auto handler = std::exchange(m_onSubmit, nullptr))
        handler(m_index, m_name, QStringLiteral("png"));
}

#include "moc_export_dialogs.cpp"
