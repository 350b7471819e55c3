#include "editor/screen/empty_note_tips.h"

#include "document/mutable_document.h"
#include "document_editor/default_document_layout.h"
#include "editor/page/editor_machine.h"
#include "editor/page/note_page_scene.h"
#include "editor/screen/s_editor_state.h"
#include "l10n/s.h"

#include <QApplication>
#include <QBrush>
#include <QGraphicsProxyWidget>
#include <QGraphicsSimpleTextItem>
#include <QLabel>

namespace {

QString link(const QString &name, const QString &text)
{
    return QStringLiteral("<a href=\"%1\" style=\"color:#448AFF;text-decoration:none\">%2</a>")
        .arg(name, text.toHtmlEscaped());
}

QString grey(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

} // namespace

EmptyNoteTips::EmptyNoteTips(SEditorState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
}

QString EmptyNoteTips::tipsHtml(const QString &placeholder, bool isPc)
{
    const S s;
    const QString sep = grey(s.comma() + QLatin1Char(' '));
    QStringList lines;
    if (isPc)
        lines << link(QStringLiteral("panel"), placeholder + QStringLiteral("+/")) + grey(QStringLiteral(" ") + s.panelTips());
    lines << grey(s.addTips() + QStringLiteral("[") + s.more() + QStringLiteral("]"))
            + link(QStringLiteral("child"), QStringLiteral(" +") + s.createNewChild());
    lines << grey(s.text()) + sep + link(QStringLiteral("whiteboard"), s.whiteboard()) + sep
            + link(QStringLiteral("mindMap"), s.mindMap()) + sep + link(QStringLiteral("flows"), s.flows()) + sep
            + link(QStringLiteral("ai"), QStringLiteral(" ") + s.ai()) + sep + link(QStringLiteral("record"), s.record())
            + sep + link(QStringLiteral("pdf"), QStringLiteral("PDF")) + link(QStringLiteral("pdf"), s.contentTips())
            + grey(s.contentTips1());
    return QStringLiteral("<div style=\"color:#9E9E9E;line-height:150%\">") + lines.join(QStringLiteral("<br>"))
        + QStringLiteral("</div>");
}

void EmptyNoteTips::attach(NotePageScene *scene, const QPointF &textOrigin)
{
    if (m_scene != scene) {
        m_scene = scene;
        m_placeholder = nullptr;
        m_proxy = nullptr;
        m_label = nullptr;
        if (!scene)
            return;
        m_placeholder = scene->addSimpleText(QString());
        m_placeholder->setBrush(QColor(0xFF9E9E9E));
        m_placeholder->setZValue(15);
        m_placeholder->setAcceptedMouseButtons(Qt::NoButton);
        m_placeholder->setVisible(false);
    }
    m_textOrigin = textOrigin;
    if (m_scene && m_placeholder)
        m_placeholder->setPos(textOrigin + QPointF(42, 8));
    if (m_proxy)
        m_proxy->setPos(textOrigin + QPointF(42, 44));
}

void EmptyNoteTips::makeTips()
{
    // Only an empty note shows them: a note with text opens without a widget on its page.
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("emptyNoteTips"));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(label, &QLabel::linkActivated, this, [this](const QString &name) { m_state.tipLink(name); });
    m_label = label;
    m_proxy = m_scene->addWidget(label);
    m_proxy->setZValue(15);
    m_proxy->setVisible(false);
    m_proxy->setPos(m_textOrigin + QPointF(42, 44));
}

void EmptyNoteTips::update(const QString &placeholder, bool tips, bool isPc)
{
    if (!m_scene || !m_placeholder)
        return;
    const bool shown = !placeholder.isEmpty();
    if (shown && tips && !m_proxy)
        makeTips();
    m_placeholder->setText(S().placeHolder());
    // The text size can change while the page is shown (the settings page): the placeholder and
    // the tips take it at once, and the tips their new height.
    if (m_placeholder->font() != QApplication::font())
        m_placeholder->setFont(QApplication::font());
    m_placeholder->setVisible(shown);
    if (shown && tips) {
        const QString html = tipsHtml(placeholder, isPc);
        if (m_label->text() != html || m_label->height() != m_label->heightForWidth(620)) {
            m_label->setText(html);
            m_label->setFixedWidth(620);
            m_label->adjustSize();
        }
    }
    if (m_proxy)
        m_proxy->setVisible(shown && tips);
    // Placed only while shown: finding where the text starts lays out the page's first block,
    // which a note with text (just opened, say) leaves to the page's own first paint.
    if (shown)
        alignWithText();
}

void EmptyNoteTips::alignWithText()
{
    // The placeholder and the tips start where typed text starts, right of the block handle that
    // shows beside the caret's block.
    // The layout's own first block: while the page changes documents (a long note's window
    // moves) the layout may still show the old one, where the new first block can stand far down.
    DefaultDocumentLayout *layout = m_scene ? m_scene->textLayout() : nullptr;
    if (!layout || layout->document().nodeCount() == 0 || !m_placeholder)
        return;
    const DocumentNodePtr first = layout->document().nodeAt(0);
    const std::optional<QRectF> caret = layout->getRectForPosition(DocumentPosition(first->id(), first->beginningPosition()));
    if (!caret)
        return;
    const double left = layout->mapRectToScene(*caret).left();
    m_placeholder->setX(left);
    if (m_proxy)
        m_proxy->setX(left);
}

bool EmptyNoteTips::isPlaceholderShown() const
{
    return m_scene && m_placeholder && m_placeholder->isVisible();
}

bool EmptyNoteTips::isTipsShown() const
{
    return m_proxy && m_proxy->isVisible();
}

QString EmptyNoteTips::tipsText() const
{
    return m_label ? m_label->text() : QString();
}

#include "moc_empty_note_tips.cpp"
