#pragma once

#include <QWidget>

#include <functional>

class EditorMachine;
class QHBoxLayout;
class QToolButton;

// The tablet tool strip: the tool icons in the app bar in the text mode while the editor has the
// focus. A tap asks the page for the tool through the editor state's request (the page's next
// focus pass runs it). The catalogue from its first row, or from row 23 while text is selected,
// without "relation"; a "more" button at its right says the strip scrolls.
class ToolPanelPad : public QWidget
{
    Q_OBJECT
public:
    // `toast` shows a message at the top of the window.
    ToolPanelPad(EditorMachine &editor, bool isPortrait, bool isNarrow, std::function<void(const QString &)> toast,
                 QWidget *parent = nullptr);

    [[nodiscard]] static QList<QVariantMap> stripItems(const QList<QVariantMap> &items, bool selecting);
    // The strip's width in a window `windowWidth` wide.
    [[nodiscard]] static int stripWidth(int windowWidth, bool isPortrait, bool isNarrow);
    // The icon size of a tool.
    [[nodiscard]] static int iconSize(const QString &type);
    void setWindowShape(bool isPortrait, bool isNarrow);
    [[nodiscard]] QList<QToolButton *> buttons() const { return m_buttons; }
    [[nodiscard]] QToolButton *moreButton() const { return m_more; }
    static constexpr int kHeight = 24;

private:
    void rebuild();

    EditorMachine &m_editor;
    bool m_isPortrait;
    bool m_isNarrow;
    std::function<void(const QString &)> m_toast;
    QWidget *m_stripBox = nullptr;
    QHBoxLayout *m_strip = nullptr;
    QToolButton *m_more = nullptr;
    QList<QToolButton *> m_buttons;
    QList<QVariantMap> m_builtItems;
    bool m_built = false;
};
