/*
 * Shows a list of tags as chips, rebuilt as a whole when the list changes. A click on a chip's
 * clear button only emits removeRequested; the chip stays until setTags receives a list without
 * that tag.
 */
#include "editor/screen/tag_chip_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

TagChipRow::TagChipRow(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tagChipRow"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(8);
    // This stretch stays the last item: it keeps the chips to the left, and setTags counts on it
    // when clearing.
    m_row->addStretch(1);
}

void TagChipRow::setTags(const QStringList &tags)
{
    if (tags == m_tags)
        return;
    m_tags = tags;
    // With three chips the count is 4, so three rounds leave just the stretch. takeAt releases the
    // layout item but not its widget, hence both deletes.
    while (m_row->count() > 1) {
        QLayoutItem *item = m_row->takeAt(0);
        delete item->widget();
        delete item;
    }
    int at = 0;
    for (const QString &tag : tags) {
        auto *chip = new QWidget(this);
        chip->setObjectName(QStringLiteral("tagChip"));
        chip->setStyleSheet(QStringLiteral("#tagChip { background: rgba(68,138,255,0.12); border-radius: 12px; }"));
        auto *inner = new QHBoxLayout(chip);
        inner->setContentsMargins(10, 2, 4, 2);
        inner->setSpacing(2);
        auto *label = new QLabel(QStringLiteral("#") + tag, chip);
        // Keeps a tag such as "<b>" from being read as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setObjectName(QStringLiteral("tagChipText"));
        inner->addWidget(label);
        auto *clear = new QToolButton(chip);
        clear->setObjectName(QStringLiteral("tagChipClear"));
        clear->setText(QStringLiteral("×"));
        clear->setAutoRaise(true);
        connect(clear, &QToolButton::clicked, this, [this, tag] { emit removeRequested(tag); });
        inner->addWidget(clear);
        m_row->insertWidget(at++, chip);
    }
    adjustSize();
}

QStringList TagChipRow::chipTexts() const
{
    QStringList texts;
    for (const QString &tag : m_tags)
        texts << QStringLiteral("#") + tag;
    return texts;
}

#include "moc_tag_chip_row.cpp"
