/*
 * Stacks an up arrow, a page number and a down arrow in a column, and passes clicks on as signals
 * without changing the number, which stays as it is until the owner calls setCurrentPage.
 */
#include "editor/screen/pdf_page_navigator.h"

#include "l10n/s.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

PdfPageNavigator::PdfPageNavigator(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pdfPageNavigator"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_up = new QToolButton(this);
    m_up->setObjectName(QStringLiteral("pdfPrevPage"));
    m_up->setArrowType(Qt::UpArrow);
    m_up->setToolTip(S().prevPage());
    m_number = new QLabel(QStringLiteral("1"), this);
    m_number->setObjectName(QStringLiteral("pdfPageNumber"));
    m_number->setAlignment(Qt::AlignCenter);
    m_down = new QToolButton(this);
    m_down->setObjectName(QStringLiteral("pdfNextPage"));
    m_down->setArrowType(Qt::DownArrow);
    m_down->setToolTip(S().nextPage());
    column->addWidget(m_up, 0, Qt::AlignHCenter);
    column->addWidget(m_number);
    column->addWidget(m_down, 0, Qt::AlignHCenter);
    // Signal to signal: the screen that listens does the scrolling.
    connect(m_up, &QToolButton::clicked, this, &PdfPageNavigator::previousPage);
    connect(m_down, &QToolButton::clicked, this, &PdfPageNavigator::nextPage);
    // No layout places this widget over the page, so it takes its size from its contents here.
    adjustSize();
}

void PdfPageNavigator::setCurrentPage(int page)
{
    // Shown as given, with no range check.
    m_number->setText(QString::number(page));
}

QString PdfPageNavigator::pageText() const
{
    return m_number->text();
}

#include "moc_pdf_page_navigator.cpp"
