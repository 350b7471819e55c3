#pragma once

#include "workspace/note_text_search.h"

#include <QGraphicsObject>
#include <QList>
#include <QRectF>

class DefaultDocumentLayout;

// The in-note search's hits drawn over the text layer: a translucent box behind every match and
// a stronger one behind the selected match. A view decoration only: it lives as a child of the
// document layout (so it goes with the text layer) and never touches the document.
class SearchHitsItem : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit SearchHitsItem(DefaultDocumentLayout *layout);

    // The matches to draw and the selected one (-1: none).
    void setMatches(const QList<NoteTextMatch> &matches, int current);
    [[nodiscard]] const QList<NoteTextMatch> &matches() const { return m_matches; }
    [[nodiscard]] int current() const { return m_current; }
    // The boxes of one match in layout coordinates (one per line it covers); empty when its block
    // is not laid out.
    [[nodiscard]] QList<QRectF> boxesOf(const NoteTextMatch &match) const;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    void followLayout();

    DefaultDocumentLayout *m_layout;
    // The page's box while there are matches (the view draws an item only where its rect lies),
    // else nothing.
    QRectF m_bounds;
    QList<NoteTextMatch> m_matches;
    int m_current = -1;
};
