#pragma once

#include <QPointer>
#include <QWidget>

class ComponentMenu;
class EditorMachine;
class LinkMenu;
class MyPolicySet;
class QScrollArea;

// The hosts over the note editor in the flowchart mode that show the style bar of the selected
// component (FlowComponentTool) or link (FlowLinkTool): nothing while nothing is selected or the
// selected id names nothing on the canvas. They follow the editor's refreshes; a new selection
// gets a fresh bar. The bar stands below the mode's title field, as wide as its controls, and
// scrolls sideways in a narrower room; on a desktop it sits 2 pixels higher.
class FlowStyleTool : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { component, link };

    FlowStyleTool(Kind kind, EditorMachine &editor, bool isPc, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *bar() const { return m_bar; }
    [[nodiscard]] ComponentMenu *componentMenu() const;
    [[nodiscard]] LinkMenu *linkMenu() const;
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void placeSoon();

    Kind m_kind;
    EditorMachine &m_editor;
    bool m_isPc;
    QScrollArea *m_scroll;
    QPointer<QWidget> m_bar;
    QString m_shownId;
    MyPolicySet *m_shownPolicy = nullptr;
};

// The "flowTools" slot of the note screen: both hosts, one over the other.
class FlowStyleTools : public QWidget
{
    Q_OBJECT
public:
    FlowStyleTools(EditorMachine &editor, bool isPc, QWidget *parent = nullptr);
    [[nodiscard]] FlowStyleTool *componentTool() const { return m_component; }
    [[nodiscard]] FlowStyleTool *linkTool() const { return m_link; }

private:
    FlowStyleTool *m_component;
    FlowStyleTool *m_link;
};

// The flowchart's policy set of the editor's open flowchart (none without the flowchart canvas).
[[nodiscard]] MyPolicySet *flowPolicyOf(EditorMachine &editor);
