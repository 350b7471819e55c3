#pragma once

#include "editor/components/searchable_dropdown_controller.h"

#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

// A compact chooser: a one-line field showing the chosen entry's label (or the hint) and a down
// arrow; a click opens a floating list with a search field that filters the entries by a
// case-insensitive substring, 200 ms after the last keystroke. The list opens downwards when
// there is room below the field in its window, else upwards with the search field next to the
// field. A click outside closes it without a pick. An entry labelled "htmlbars" reads "html".
//
// It does not read the configured value again after creation: the chosen entry changes only by
// picks.
class SearchableDropdown : public QWidget
{
    Q_OBJECT
public:
    struct Config
    {
        QList<SearchableDropdownMenuItem> items;
        QVariant value;
        QString hintText;
        QString searchHintText;
        QString noRecordText;
    };

    explicit SearchableDropdown(Config config, QWidget* parent = nullptr);
    ~SearchableDropdown() override;

    [[nodiscard]] SearchableDropdownController& controller() { return *m_controller; }
    // The text the field shows now.
    [[nodiscard]] QString fieldText() const;
    [[nodiscard]] bool isListOpen() const;
    // The open list's parts (null while closed), for the block view and tests.
    [[nodiscard]] QLineEdit* searchField() const { return m_search; }
    [[nodiscard]] QListWidget* listView() const { return m_list; }
    [[nodiscard]] bool opensUpwards() const { return m_reversed; }

    // Where the field is shown, for a chooser that is not a child of the window it is seen in (one
    // embedded in the page scene through a proxy): the window's height and the field's rectangle
    // in that window's pixels, the window's top-left on the screen, and the page zoom. The list is
    // then placed from these and sized in the chooser's own (unzoomed) units. Without it the
    // chooser's own window is used.
    struct Placement
    {
        double windowHeight = 0;
        QRectF field;
        QPoint windowOrigin;
        double scale = 1;
    };
    void setPlacement(std::function<std::optional<Placement>()> placement) { m_placement = std::move(placement); }

    // Opens the list (as a click on the field does) and then emits tapped().
    void openList();
    void closeList();

    // Delay between the last keystroke in the search field and the search (ms).
    static inline int searchDelayMs = 200;

    QSize sizeHint() const override;

signals:
    // The user picked an entry.
    void changed(const QVariant& value);
    // The field was clicked; emitted right after the list opened.
    void tapped();
    // The list closed, with or without a pick.
    void listClosed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void fillList();
    void pick(QListWidgetItem* row);

    Config m_config;
    SearchableDropdownController* m_controller;
    QPointer<QFrame> m_popup;
    QLineEdit* m_search = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_noRecord = nullptr;
    QTimer m_searchTimer;
    bool m_reversed = false;
    std::function<std::optional<Placement>()> m_placement;
};
