/*
 * Builds a fixed box with a spinner above a text and keeps it centred in whatever space the widget
 * gets.
 */
#include "workspace/loading.h"

#include "workspace/spinner.h"

#include <QLabel>
#include <QVBoxLayout>

Loading::Loading(int width, int height, const QString &text, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("loading"));
    // The minimum is capped at the box's size: 800 by 600 asks for 300 by 140, while 200 by 100
    // stays. If either value is zero or negative, no minimum is set.
    if (width > 0 && height > 0)
        setMinimumSize(qMin(width, 300), qMin(height, 140));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *box = new QWidget(this);
    box->setFixedSize(300, 140);
    auto *column = new QVBoxLayout(box);
    column->setSpacing(20);
    column->addStretch(1);
    column->addWidget(new Spinner(36, box), 0, Qt::AlignHCenter);
    auto *label = new QLabel(text, box);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("loadingText"));
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    column->addStretch(1);
    outer->addWidget(box, 0, Qt::AlignCenter);
}

#include "moc_loading.cpp"
