/*
 * Builds a vertically centred column of a title label and a fixed grey text; later title changes
 * go through the same label, which also holds the title.
 */
#include "workspace/not_available_view.h"

#include <QLabel>
#include <QVBoxLayout>

NotAvailableView::NotAvailableView(const QString &objectName, const QString &title, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    m_title = new QLabel(title, this);
    // A title containing markup characters is shown literally, since a QLabel otherwise guesses
    // the format.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("notAvailableTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    QFont f = m_title->font();
    f.setPixelSize(18);
    f.setWeight(QFont::DemiBold);
    m_title->setFont(f);
    // A hidden label takes no room in the layout, so with an empty title the text below sits
    // centred alone.
    m_title->setVisible(!title.isEmpty());
    layout->addWidget(m_title);
    auto *text = new QLabel(QStringLiteral("not available"), this);
    text->setObjectName(QStringLiteral("notAvailableText"));
    text->setAlignment(Qt::AlignCenter);
    QPalette p = text->palette();
    p.setColor(QPalette::WindowText, QColor(0xFF999999));
    text->setPalette(p);
    layout->addWidget(text);
    layout->addStretch(1);
}

void NotAvailableView::setTitle(const QString &title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
}

QString NotAvailableView::title() const
{
    return m_title->text();
}

#include "moc_not_available_view.cpp"
