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

    // Top-left corner in the page's overlay for the selection's extent rectangle `anchor`, from
    // the page's numbers alone (used while the page is not shown in a view).
    [[nodiscard]] static QPointF panelPosition(const std::optional<QRectF> &anchor, double contentWidth,
                                               double scrollY);
    // Top-left corner of a panel of `panel` size for the line where the selection ends, `line`,
    // both in the overlay's coordinates (`area` its size): just below the line and clear of it,
    // above it when there is no room below; inside the area, 20 pixels from its right edge.
    [[nodiscard]] static QPoint panelPlace(const QRect &line, const QSize &panel, const QSize &area);
    // The catalogue rows the panel shows (positions 23 to 38; the last four inside code).
    [[nodiscard]] static QList<QVariantMap> panelItems(const QList<QVariantMap> &items, bool inCode);
    [[nodiscard]] QList<QToolButton *> buttons() const { return m_buttons; }

private:
    void rebuild();
    // The selection's end line in this panel's parent, mapped through the page view as shown.
    [[nodiscard]] std::optional<QRect> anchorInOverlay() const;

    EditorMachine &m_editor;
    ToolCallback m_callback;
    QWidget *m_box = nullptr;
    QHBoxLayout *m_strip = nullptr;
    QList<QToolButton *> m_buttons;
    QList<QVariantMap> m_builtItems;
};
