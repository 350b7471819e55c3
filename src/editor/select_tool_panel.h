#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class EditorMachine;
class QHBoxLayout;
class QToolButton;

// The desktop selection tool panel: a strip of icons just below the line where a text selection
// ends, with the tools "copyLine" to "clearM" of the catalogue (only "cut", "paste", "selectAll"
// and "clearM" inside code). Stateless like the insert panel: the open flag, anchor and in-code
// flag live in the editor state.
class SelectToolPanel : public QWidget
{
    Q_OBJECT
public:
    using ToolCallback = std::function<void(const QString &type)>;
    SelectToolPanel(EditorMachine &editor, ToolCallback callback, QWidget *parent = nullptr);
    ~SelectToolPanel() override;

    // Top-left corner in the page's overlay for the selection's extent rectangle `anchor`.
    [[nodiscard]] static QPointF panelPosition(const std::optional<QRectF> &anchor, double contentWidth,
                                               double scrollY);
    // The catalogue rows the panel shows (positions 23 to 38; the last four inside code).
    [[nodiscard]] static QList<QVariantMap> panelItems(const QList<QVariantMap> &items, bool inCode);
    [[nodiscard]] QList<QToolButton *> buttons() const { return m_buttons; }

private:
    void rebuild();

    EditorMachine &m_editor;
    ToolCallback m_callback;
    QWidget *m_box = nullptr;
    QHBoxLayout *m_strip = nullptr;
    QList<QToolButton *> m_buttons;
    QList<QVariantMap> m_builtItems;
};
