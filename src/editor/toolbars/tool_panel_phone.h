#pragma once

#include <QWidget>

#include <functional>

class EditorMachine;
class QHBoxLayout;
class QToolButton;

// The phone tool bar: a strip of tool icons pinned to the bottom of the note page while the
// editor has the focus (and the AI panel is closed). It shows the catalogue from its first row,
// or from "H5" while text is selected, without "relation", with a close-keyboard button as its
// ninth element. Stateless: it follows the editor state.
class ToolPanelPhone : public QWidget
{
    Q_OBJECT
public:
    using ToolCallback = std::function<void(const QString &type)>;
    // `shown`: whether the page wants the bar now (the phone layout, the editor focused, the AI
    // panel closed).
    ToolPanelPhone(EditorMachine &editor, ToolCallback callback, std::function<bool()> shown,
                   QWidget *parent = nullptr);

    // The tool rows of the bar for the catalogue `items`.
    [[nodiscard]] static QList<QVariantMap> barItems(const QList<QVariantMap> &items, bool selecting);
    // The bar's buttons in order, the close-keyboard button ("closeKeyboard") included.
    [[nodiscard]] QList<QToolButton *> buttons() const { return m_buttons; }
    static constexpr int kHeight = 50;
    static constexpr int kCloseKeyboardIndex = 8;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();

    EditorMachine &m_editor;
    ToolCallback m_callback;
    std::function<bool()> m_shown;
    QHBoxLayout *m_strip = nullptr;
    QList<QToolButton *> m_buttons;
    QList<QVariantMap> m_builtItems;
    bool m_built = false;
};
