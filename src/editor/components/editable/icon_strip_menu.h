#pragma once

#include <QColor>
#include <QFrame>

#include <functional>

class QGraphicsItem;

// The contextual icon menu of the table tools: one row of 30 x 30 icon entries, each with its
// label as tooltip. It opens centred over its anchor, 30 pixels above it (below it when that would
// reach into the window's top bar area), kept 10 pixels inside the window's left and right edges;
// a click on an entry closes it and runs the entry's action; a click anywhere else closes it.
class IconStripMenu : public QFrame
{
    Q_OBJECT
public:
    struct Entry
    {
        QString icon;     // asset name
        double turns = 0; // clockwise half turns of the icon
        QString label;
        std::function<void()> action;
    };
    struct Colors
    {
        QColor background = Qt::white;
        QColor icon = Qt::black;
        QColor hover = QColor(0xFF448AFF);
        QColor border = QColor(0xFFF5F4F1);
    };

    static constexpr int entrySize = 30;
    static constexpr int appBarHeight = 56;

    IconStripMenu(QList<Entry> entries, const Colors& colors, QWidget* parent = nullptr);

    const QList<Entry>& entries() const { return m_entries; }
    // Runs entry `index` as a click does.
    void trigger(int index);

    // Where the strip goes for an anchor and a window (both in global coordinates).
    [[nodiscard]] static QPoint placement(const QRect& anchor, const QRect& window, int entryCount);
    // Opens a strip anchored at a scene item (in the first view showing its scene).
    static IconStripMenu* openAt(const QGraphicsItem* anchor, QList<Entry> entries, const Colors& colors);

private:
    QList<Entry> m_entries;
};
