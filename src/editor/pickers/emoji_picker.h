#pragma once

#include "editor/pickers/emoji_recents.h"

#include <QWidget>

#include <functional>

class EmojiCatalog;
class QScrollArea;

// A grid of emoji by category under a row of category tabs, the first tab being the recently
// used emoji (selected when the picker opens). 9 columns, emoji drawn 20 px, no spacing. An emoji
// with skin tones offers them on a right click or a long press. A pick is added to the recent list.
class EmojiPicker : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kColumns = 9;
    static constexpr int kEmojiSize = 20;
    static constexpr int kTabHeight = 36;

    // Gives the catalogue; asked once, the first time the picker needs more than its recent list
    // (drawn, or asked for a category), so that a picker that is never opened never reads it.
    using CatalogSource = std::function<const EmojiCatalog &()>;

    EmojiPicker(EmojiRecents recents, const EmojiCatalog &catalog, QWidget *parent = nullptr);
    EmojiPicker(EmojiRecents recents, CatalogSource catalog, QWidget *parent = nullptr);

    // 0 is the recent tab, 1… the catalogue's categories.
    [[nodiscard]] int currentTab() const { return m_tab; }
    void setCurrentTab(int tab);
    [[nodiscard]] int tabCount() const;
    // The emoji the current tab shows.
    [[nodiscard]] QStringList shownEmoji() const;
    [[nodiscard]] EmojiRecents &recents() { return m_recents; }
    // Where the emoji at `index` of the current tab sits, in picker coordinates.
    [[nodiscard]] QRect emojiRect(int index) const;
    [[nodiscard]] QRect tabRect(int tab) const;
    // Picks as a click on the grid does (records it in the recent list, then emits picked).
    void pick(const QString &emoji);
    // Re-reads the recent list (after it was seeded elsewhere).
    void refresh();

signals:
    void picked(const QString &emoji);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    class Grid;

    [[nodiscard]] const EmojiCatalog &catalog() const;

    EmojiRecents m_recents;
    CatalogSource m_catalogSource;
    mutable const EmojiCatalog *m_catalog = nullptr;
    QScrollArea *m_scroll;
    Grid *m_grid;
    int m_tab = 0;
};
