#pragma once

#include "diagram_editor/canvas_context/link_style.h"
#include "mind_editor/mind_component_data.h"

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class ComponentData;
class EditorMachine;
class MindPolicySet;
class QScrollArea;

// The working values of the style bar of one selected topic and what applying them does. They
// start from the topic's own record (the links as solid at the level's default width) and are
// applied to the topic alone or, with `sameLevel`, to every topic of its level in the whole map.
class TopicStyleEdit
{
public:
    TopicStyleEdit(MindPolicySet &policy, const QString &topicId);

    [[nodiscard]] const QString &topicId() const { return m_id; }
    [[nodiscard]] int level() const;

    QColor color;
    QColor textColor;
    bool textBold = false;
    QColor borderColor;
    double borderWidth = 2;
    TopicAlignment textAlignment = TopicAlignment::center;
    double textSize = 16;
    QColor lineColor;
    QColor childColor;
    QColor themeColor;
    LineType lineType = LineType::solid;
    double lineWidth = 2;
    bool sameLevel = false;

    // Applies the working values: the topic's nine style values, or its outgoing links when
    // `isLink`; to the whole level when `sameLevel` (never for the root).
    void apply(bool isLink = false);
    // Writes the nine values into `topicId`'s record (default: the selected topic) and repaints it.
    void updateComponent(const QString &topicId = {});
    // Restyles the links leaving `topicId` (default: the selected topic).
    void updateLinks(const QString &topicId = {});
    // The branch colour scheme of a level-2 topic from the light tint the scheme dialog returns:
    // the topic, its links and its whole subtree take the scheme's strong and light colours.
    void applyBranchScheme(const QColor &tint);

    // The strong and light colours of a scheme tint; none for a colour that is not one.
    [[nodiscard]] static std::optional<std::pair<QColor, QColor>> schemeColors(const QColor &tint);

private:
    void updateLinksAll();
    void updateCompChild(const QString &topicId);

    MindPolicySet &m_policy;
    QString m_id;
};

// The style bar across the top of the mind-map editor while a topic is selected: branch scheme
// (level-2 topics), font size, text colour, bold and alignment, fill, border width and colour,
// connection width, colour and line type, and the same-level choice (not for the root).
class TopicStyleBar : public QFrame
{
    Q_OBJECT
public:
    struct Hooks
    {
        // A warning toast of 3 s.
        std::function<void(const QString &text)> toast;
        // The colour dialogs (tests answer without a dialog): the colour confirmed, or none.
        std::function<std::optional<QColor>(const QColor &initial, QWidget *parent)> pickColor;
        std::function<std::optional<QColor>(const QColor &initial, QWidget *parent)> pickScheme;
    };

    TopicStyleBar(MindPolicySet &policy, const QString &topicId, Hooks hooks, QWidget *parent = nullptr);

    [[nodiscard]] TopicStyleEdit &edit() { return m_edit; }
    void rebuild();

private:
    MindPolicySet &m_policy;
    TopicStyleEdit m_edit;
    Hooks m_hooks;
    QWidget *m_row = nullptr;
};

// The slot over the note editor in the mind-map mode that shows the style bar of the selected
// topic: nothing while no topic is selected or the selected id names no topic. A new selection
// gets a fresh bar.
class MindComponentTool : public QWidget
{
    Q_OBJECT
public:
    MindComponentTool(EditorMachine &editor, bool isPc, TopicStyleBar::Hooks hooks, QWidget *parent = nullptr);

    // The bar shown (none while nothing is selected).
    [[nodiscard]] TopicStyleBar *bar() const { return m_bar; }
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void placeSoon();

    EditorMachine &m_editor;
    bool m_isPc;
    TopicStyleBar::Hooks m_hooks;
    QScrollArea *m_scroll;
    QPointer<TopicStyleBar> m_bar;
    QString m_shownId;
    MindPolicySet *m_shownPolicy = nullptr;
};

// The mind map's policy set of the editor's open mind map (none without the mind-map canvas).
[[nodiscard]] MindPolicySet *mindPolicyOf(EditorMachine &editor);
