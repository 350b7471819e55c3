#pragma once

#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class EditorMachine;
class QToolButton;

// The floating bar shown while the caret rests in a link (the editor state's link panel): the
// note or web icon with the address (or "URL is invalid" when there is none), which follows the
// link, and an edit button, which opens the link dialog for the run. Both hide the panel after
// their callback.
class LinkToolPanel : public QWidget
{
    Q_OBJECT
public:
    using EditHandler = std::function<void(const QString &type, const QString &url, std::optional<int> start,
                                           std::optional<int> end)>;

    LinkToolPanel(EditorMachine &editor, EditHandler onEdit, std::function<void(const QString &)> onGo,
                  bool isPhone, QWidget *parent = nullptr);

    // "note" for an address holding "kavenda://", else "web".
    [[nodiscard]] static QString kindOf(const QString &address);
    // Top-left corner: the anchor's left (10 on a phone), 40 below the anchor's top less the
    // page's vertical scroll.
    [[nodiscard]] static QPointF position(bool isPhone, const std::optional<QRectF> &anchor, double scrollY);

    [[nodiscard]] QToolButton *goButton() const { return m_go; }
    [[nodiscard]] QToolButton *editButton() const { return m_edit; }
    // Follows the editor state's link panel (shows, hides, places and fills the bar).
    void refresh();

private:
    // Where the bar goes for the editor state's anchor.
    [[nodiscard]] QPoint placement() const;

    EditorMachine &m_editor;
    EditHandler m_onEdit;
    std::function<void(const QString &)> m_onGo;
    bool m_isPhone;
    QToolButton *m_go;
    QToolButton *m_edit;
};
