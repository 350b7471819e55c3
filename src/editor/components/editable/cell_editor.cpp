/*
 * Implements the text field of a table cell around one rule: a value the table sets is not
 * reported back to it. m_reported holds the text both sides know, and the textChanged handler
 * emits cellTextChanged only when the editor's text departs from it. Keys pass event() first,
 * where Tab is taken for stepping between cells, and then keyPressEvent(), which enforces the line
 * limit. Font and size changes both end in centreFirstLine().
 */
#include "editor/components/editable/cell_editor.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>

#include <optional>

CellEditor::CellEditor(QWidget* parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lines do not wrap in the narrow cell: the editor scrolls sideways to the caret.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setAttribute(Qt::WA_InputMethodEnabled);
    document()->setDocumentMargin(0);
    // textChanged can also fire while the plain text stays the same, for instance on a format
    // change; the comparison drops those.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = toPlainText();
        if (text == m_reported)
            return;
        m_reported = text;
        emit cellTextChanged(text);
    });
}

void CellEditor::setCellText(const QString& text)
{
    if (text == toPlainText()) {
        m_reported = text;
        return;
    }
    if (isComposing())
        return; // the composition's commit brings the editor and the cell in step again
    const int position = textCursor().position();
    const int anchor = textCursor().anchor();
    // Set before setPlainText(), whose textChanged would otherwise send the table its own value
    // back.
    m_reported = text;
    setPlainText(text);
    QTextCursor cursor = textCursor();
    // setPlainText() resets the caret. The anchor goes first and the position follows with
    // KeepAnchor, which restores a selection in its direction; a selection from 5 to 8 becomes 5
    // to 6 in a text of 6 characters.
    cursor.setPosition(qMin(anchor, int(text.size())));
    cursor.setPosition(qMin(position, int(text.size())), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void CellEditor::setCellAlignment(Qt::Alignment alignment)
{
    QTextOption option = document()->defaultTextOption();
    if (option.alignment() == alignment)
        return;
    option.setAlignment(alignment);
    document()->setDefaultTextOption(option);
}

void CellEditor::setCellFont(const QFont& font, const QColor& color, const QColor& background)
{
    setFont(font);
    QPalette p = palette();
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::Base, background);
    p.setColor(QPalette::Window, background);
    setPalette(p);
    setAutoFillBackground(true);
    centreFirstLine();
}

bool CellEditor::isComposing() const
{
    if (!m_preedit.isEmpty())
        return true;
    const QTextBlock block = textCursor().block();
    return block.isValid() && block.layout() && !block.layout()->preeditAreaText().isEmpty();
}

QString CellEditor::preeditText() const
{
    const QTextBlock block = textCursor().block();
    if (block.isValid() && block.layout())
        return block.layout()->preeditAreaText();
    return m_preedit;
}

namespace {
// Tab and Shift+Tab without Ctrl or Alt: the keys that step between cells.
std::optional<bool> cellStep(const QKeyEvent& key)
{
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return std::nullopt;
    // Qt usually delivers Shift+Tab as Key_Backtab; the second test covers Key_Tab with Shift
    // held.
    if (key.key() == Qt::Key_Backtab || (key.key() == Qt::Key_Tab && (key.modifiers() & Qt::ShiftModifier)))
        return false;
    if (key.key() == Qt::Key_Tab)
        return true;
    return std::nullopt;
}
} // namespace

bool CellEditor::event(QEvent* event)
{
    // Before the widget's own focus chain could take Tab away.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The condition asks whether there is a step at all, not its direction: a backward step
        // holds false and still enters.
        if (const std::optional<bool> forward = cellStep(*key)) {
            key->accept();
            emit tabPressed(*forward);
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void CellEditor::keyPressEvent(QKeyEvent* event)
{
    const bool newline = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (newline && document()->blockCount() >= maxLines) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CellEditor::inputMethodEvent(QInputMethodEvent* event)
{
    m_preedit = event->preeditString();
    QPlainTextEdit::inputMethodEvent(event);
}

void CellEditor::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // Pasted text fills the cell up to its line limit.
    QStringList lines = source->text().split(QLatin1Char('\n'));
    // The first pasted line joins the caret's line, hence the + 1: with 98 lines present room is
    // 3, and three pasted lines add two, which makes 100. The qMax below keeps one line even when
    // the text is already over the limit.
    const int room = maxLines - document()->blockCount() + 1;
    if (lines.size() > room)
        lines = lines.mid(0, qMax(1, room));
    insertPlainText(lines.join(QLatin1Char('\n')));
}

void CellEditor::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    emit focusChanged(true, event->reason());
}

void CellEditor::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    emit focusChanged(false, event->reason());
}

void CellEditor::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    centreFirstLine();
}

void CellEditor::centreFirstLine()
{
    // The first line sits in the vertical middle of the cell; further lines scroll.
    const int line = QFontMetrics(font()).lineSpacing();
    // In a cell 36 high with a line spacing of 16 the top margin is 10; a line taller than the
    // cell gives 0.
    const int top = qMax(0, (height() - line) / 2);
    setViewportMargins(8, top, 8, 0);
}

#include "moc_cell_editor.cpp"
