#include "workspace/simple_select_dialog.h"

#include "l10n/s.h"
#include "workspace/radio_select_list.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int kListLimit = 340;
}

SimpleSelectDialog::SimpleSelectDialog(const QString &title, const QStringList &options, int index,
                                       double contentHeight, std::function<void(int)> onSubmit,
                                       std::function<void()> onCancel, QWidget *extra,
                                       QWidget *parent)
    : ChoiceDialog(parent, title, QMargins(6, 20, 6, 20))
    , m_index(index)
    , m_onSubmit(std::move(onSubmit))
{
    setObjectName(QStringLiteral("simpleSelectDialog"));
    setCancelHandler(std::move(onCancel));
    auto *box = new QWidget(this);
    box->setFixedSize(280, qMax(0, int(contentHeight)));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_list = new RadioSelectList(options, index, [this](int i) { changed(i); });
    auto *scroll = new QScrollArea(box);
    scroll->setObjectName(QStringLiteral("optionsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_list);
    scroll->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    const int listHeight = int(options.size()) * RadioSelectList::kRowHeight;
    scroll->setFixedHeight(qMin(qMin(listHeight, kListLimit), box->height()));
    column->addWidget(scroll);
    if (extra) {
        extra->setParent(box);
        column->addWidget(extra);
    }
    column->addStretch(1);
    content()->addWidget(box);
    addButtons(S::current().confirm());
}

SimpleSelectDialog *SimpleSelectDialog::ask(QWidget *anchor, const QString &title,
                                            const QStringList &options, int index,
                                            double contentHeight, std::function<void(int)> onSubmit,
                                            std::function<void()> onCancel, QWidget *extra)
{
    auto *dialog = new SimpleSelectDialog(title, options, index, contentHeight, std::move(onSubmit),
                                          std::move(onCancel), extra,
                                          anchor ? anchor->window() : nullptr);
    dialog->showOver(anchor);
    return dialog;
}

void SimpleSelectDialog::changed(int index)
{
    m_index = index;
    m_list->setSelected(index);
}

void SimpleSelectDialog::runSubmit()
{
    if (auto handler = std::exchange(m_onSubmit, nullptr))
        handler(m_index);
}

#include "moc_simple_select_dialog.cpp"
