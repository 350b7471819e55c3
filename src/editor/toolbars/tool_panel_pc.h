#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class EditorMachine;
class QPropertyAnimation;
class QScrollArea;
class QVBoxLayout;

// The desktop insert panel: a floating list of every tool with its label, chord and Markdown
// shortcut, opened at the caret by the add button and by "Ctrl + /". It keeps no state: the open
// flag, anchor, highlighted tool and items live in the editor state, and it rebuilds whenever the
// editor state notifies. A click on a row runs the tool through the callback (the page's
// handleTool); the keyboard moves the highlight (the page's key handler).
class ToolPanelPc : public QWidget
{
    Q_OBJECT
public:
    using ToolCallback = std::function<void(const QString &type)>;
    ToolPanelPc(EditorMachine &editor, ToolCallback callback, QWidget *parent = nullptr);
    ~ToolPanelPc() override;

    // Where the panel's top-left corner goes in the page's overlay: beside the caret rectangle
    // `anchor` (page coordinates), kept inside the content and above the window's bottom.
    [[nodiscard]] static QPointF panelPosition(const std::optional<QRectF> &anchor, double contentWidth,
                                               double contentHeight, double scrollY);
    static constexpr int panelWidth = 400;
    static constexpr int rowHeight = 44;

    // Scrolls the list to `offset` pixels (over 200 ms with an ease curve when `animate`).
    void scrollTo(double offset, bool animate);
    [[nodiscard]] double scrollOffset() const;
    // The row widgets in catalogue order (for tests).
    [[nodiscard]] QList<QWidget *> rows() const { return m_rows; }
    [[nodiscard]] QWidget *box() const { return m_box; }

private:
    void rebuild();
    void buildRows();

    EditorMachine &m_editor;
    ToolCallback m_callback;
    QWidget *m_box = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QList<QWidget *> m_rows;
    QList<QVariantMap> m_builtItems;
    QString m_highlight;
    QPropertyAnimation *m_animation = nullptr;
};
