#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>

class NotePageScene;
class QGraphicsProxyWidget;
class QGraphicsSimpleTextItem;
class SEditorState;

// The tips of an empty note, on the page where its first line stands: the grey placeholder
// "Write", and below it the lines of links (the insert panel on a desktop, a new subnote, the
// other layers, the AI assistant, a recording, a PDF background). A link runs
// SEditorState::tipLink with its name.
class EmptyNoteTips : public QObject
{
    Q_OBJECT
public:
    explicit EmptyNoteTips(SEditorState &state, QObject *parent = nullptr);

    // Builds the items into `scene` at the top-left of the text column.
    void attach(NotePageScene *scene, const QPointF &textOrigin);
    // `placeholder`: the tip text (empty: nothing is shown); `tips`: the link lines too; `isPc`:
    // the first line (the insert panel) is shown.
    void update(const QString &placeholder, bool tips, bool isPc);

    [[nodiscard]] bool isPlaceholderShown() const;
    [[nodiscard]] bool isTipsShown() const;
    [[nodiscard]] QString tipsText() const;
    [[nodiscard]] QLabel *tipsLabel() const { return m_label; }

    // The rich text of the link lines (links named by their action).
    [[nodiscard]] static QString tipsHtml(const QString &placeholder, bool isPc);

private:
    void alignWithText();
    SEditorState &m_state;
    QPointer<NotePageScene> m_scene;
    QGraphicsSimpleTextItem *m_placeholder = nullptr;
    QPointer<QGraphicsProxyWidget> m_proxy;
    QPointer<QLabel> m_label;
    // Where the page's text starts (the tips stand below it).
    QPointF m_textOrigin;
    // The tips' label on the page, made the first time a note shows them.
    void makeTips();
};
