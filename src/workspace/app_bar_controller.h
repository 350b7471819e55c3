#pragma once

#include "workspace/app_bar_actions.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QMenu;
class QToolButton;
class WorkspaceContext;

// The 40-pixel bar on top of the tablet layout ("pad"), the phone layout ("phone") and the phone
// note page ("note"): on the left the pane and note-creating buttons (the back arrow on the note
// page), the title, and on the right the cloud sync button, one button per editor mode and the
// "More" menu of the current note (AppBarActions). It keeps no state: it rebuilds its right side
// whenever what it shows changes in the store or the editor.
class AppBarController : public QWidget
{
    Q_OBJECT
public:
    AppBarController(WorkspaceContext &context, AppBarActions::Form form, const QString &title,
                     QWidget *parent = nullptr);

    void setTitle(const QString &title);
    [[nodiscard]] QString title() const;
    [[nodiscard]] AppBarActions *actions() const { return m_actions; }
    // What the menu button opens (tablet and phone).
    std::function<void()> openDrawer;

    // The buttons on the right, by object name: "cloudSyncButton", "mode_TEXT" ... "mode_RELATION",
    // "moreButton", "drawTool", "toolPanelPad".
    [[nodiscard]] QStringList rightItems() const;
    [[nodiscard]] QToolButton *modeButton(const QString &mode) const;
    // The "More" menu as it would open now; each action's data is its value.
    [[nodiscard]] QMenu *buildMenu(QWidget *parent) const;

    // The colour of the present mode's button.
    static constexpr QRgb kPresentModeColor = 0xFF2979FF;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildLeft();
    void refresh();
    void rebuildRight();
    [[nodiscard]] QString stateKey() const;
    [[nodiscard]] bool isNarrow() const;
    [[nodiscard]] bool isPortrait() const;

    WorkspaceContext &m_context;
    AppBarActions::Form m_form;
    AppBarActions *m_actions = nullptr;
    QHBoxLayout *m_row = nullptr;
    QWidget *m_left = nullptr;
    QLabel *m_title = nullptr;
    QWidget *m_right = nullptr;
    QString m_key;
};
