/*
 * Puts a given picker above a Cancel and Confirm row and keeps two colours apart: the one
 * currently picked and the one finally confirmed. A derived class updates the first through
 * setCurrentColor; only Confirm copies it to the result. A caller reads result() after closing,
 * and finds it empty unless a colour was confirmed.
 */
#include "editor/pickers/swatch_dialog.h"
#include "editor/page/ui_support.h"

#include "editor/pickers/color_swatch_picker.h"
#include "editor/page/dialog_frame.h"
#include "l10n/s.h"
#include "store/app_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>


SwatchDialog::SwatchDialog(ColorSwatchPicker *picker, std::optional<QColor> current, QWidget *parent)
    : QDialog(parent), m_picker(picker), m_current(std::move(current))
{
    setModal(true);
    setObjectName(QStringLiteral("swatchDialog"));
    const AppTheme &theme = currentAppTheme();
    frameDialog(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 26, 10, 20);
    // The dialog becomes the picker's owner and deletes it with its other children, so the picker
    // must be a non-null heap object.
    m_picker->setParent(this);
    m_picker->setFixedWidth(280);
    layout->addWidget(m_picker);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    buttons->addStretch();
    QFont font = this->font();
    font.setPointSize(12);
    font.setBold(true);
    const auto button = [&](const QString &text, const QColor &colour) {
        auto *b = new QPushButton(text, this);
        b->setFixedSize(150, 46);
        b->setFont(font);
        b->setFlat(true);
        b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }").arg(colour.name()));
        return b;
    };
    m_cancel = button(texts().cancel(), theme.palette.onSurface);
    m_confirm = button(texts().confirm(), theme.palette.primary);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(24);
    buttons->addWidget(m_cancel);
    buttons->addWidget(divider);
    buttons->addWidget(m_confirm);
    buttons->addStretch();
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        // Stored before closing, so that slots on the dialog's closing signals can already read
        // result(). With no colour picked, Confirm ends as a rejection.
        m_result = m_current;
        if (m_result)
            accept();
        else
            reject();
    });
}

#include "moc_swatch_dialog.cpp"
