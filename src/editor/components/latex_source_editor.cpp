/*
 * Builds the formula source field and the framed box that holds it with the Confirm button. The
 * field passes a key press to the base text edit only when its filter lets it through, and the
 * filter depends on a composition flag that input-method events keep up to date. Pressing Confirm
 * sends out the field's whole plain text as the source, unchecked and untrimmed.
 */
#include "editor/components/latex_source_editor.h"

#include "l10n/s.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

LatexSourceEdit::LatexSourceEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont f = font();
    f.setPixelSize(14);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    setFont(f);
    // At most four lines show; more scroll.
    const int lines = 4;
    // The height is fixed from the font set above, so the font must be settled first. With a line
    // spacing of 17 and a document margin of 4 this is 68 + 8 + 2 = 78 pixels.
    setFixedHeight(int(QFontMetricsF(f).lineSpacing() * lines + 2 * document()->documentMargin() + 2));
    setAttribute(Qt::WA_InputMethodEnabled);
}

bool LatexSourceEdit::swallows(const QKeyEvent& event) const
{
    // During a composition Enter, Tab and the arrows may belong to the input method, so nothing is
    // held back.
    if (m_composing)
        return false;
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return !(event.modifiers() & Qt::ControlModifier);
    default:
        return false;
    }
}

void LatexSourceEdit::keyPressEvent(QKeyEvent* event)
{
    if (swallows(*event)) {
        // Accepting without calling the base class leaves the text unchanged and also keeps the
        // key from travelling on to the parent widget.
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void LatexSourceEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // Committing or cancelling a composition arrives with an empty preedit text, which clears the
    // flag, so the next Enter is swallowed again.
    m_composing = !event->preeditString().isEmpty();
    QPlainTextEdit::inputMethodEvent(event);
}

void LatexSourceEdit::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    emit focusChanged(true);
}

void LatexSourceEdit::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    emit focusChanged(false);
}

const QStringList& LatexSourceEditor::examples()
{
    static const QStringList list = {
        QStringLiteral("f(x)=\\sum_{i=0}^{n}\\frac{a_i}{1+x}"),
        QStringLiteral("\\begin{bmatrix} 1 & 2 & 3 \\\\ 4 & 5 & 6 \\\\ 7 & 8 & 9 \\end{bmatrix}"),
    };
    return list;
}

QString LatexSourceEditor::hintText()
{
    const S texts;
    return texts.inputLatexExample() + examples().at(0) + QLatin1Char(' ') + texts.or_() + QLatin1Char('\n')
           + examples().at(1) + QLatin1Char(' ');
}

LatexSourceEditor::LatexSourceEditor(const QColor& background, QWidget* parent)
    : QFrame(parent), m_edit(new LatexSourceEdit(this)), m_confirm(new QPushButton(S().confirm(), this))
{
    setObjectName(QStringLiteral("latexSourceEditor"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The id selector keeps the border off the text field, which is a QFrame too. HexArgb keeps
    // the background's alpha, which a plain "#RRGGBB" name would lose.
    setStyleSheet(QStringLiteral("#latexSourceEditor { background: %1; border: 1px solid rgb(97,97,97); border-radius: 6px; }"
                                 "QPlainTextEdit { background: transparent; }")
                      .arg(background.name(QColor::HexArgb)));
    m_edit->setPlaceholderText(hintText());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 6, 6);
    column->setSpacing(4);
    column->addWidget(m_edit);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_confirm->setFlat(false);
    m_confirm->setCursor(Qt::PointingHandCursor);
    QFont f = m_confirm->font();
    f.setPixelSize(12);
    m_confirm->setFont(f);
    row->addWidget(m_confirm);
    column->addLayout(row);
    connect(m_confirm, &QPushButton::clicked, this, [this] { emit confirmed(m_edit->toPlainText()); });
}

#include "moc_latex_source_editor.cpp"
