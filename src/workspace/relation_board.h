#pragma once

#include "store/note_relations.h"
#include "workspace/relation_graph_view.h"

#include <QWidget>

#include <functional>

class EditorMachine;
class NoteMachine;
class QLabel;

// The relation graph of the current note (NoteMachine's relation data) in place of the note's
// page while the editor's mode is "RELATION": the force-directed graph, the legend of the seven
// relation kinds, the switch that adds tree relations (parent, children, same level), and a
// waiting notice while the data is built. A click on a circle opens that note. The view reads
// everything from the two state objects and rebuilds whenever either notifies.
class RelationBoard : public QWidget
{
    Q_OBJECT
public:
    // `openNote` opens a note as a tap on its row does; none: the editor's own sequence
    // (setIsInit, then after 100 ms switchEntityOnly, reInit and reInitDone).
    RelationBoard(NoteMachine &notes, EditorMachine &editor, bool isPc,
                  std::function<void(const QString &id)> openNote = {}, QWidget *parent = nullptr);

    // The colour of a relation kind ("tag0" ... "tag6").
    [[nodiscard]] static QColor tagColor(const QString &tag);
    // The hover panels of a vertex (beside its circle) and of an edge (beside its midpoint).
    [[nodiscard]] static QWidget *vertexPanelBuilder(const RelationGraphView::Vertex &vertex, QPointF center,
                                                     double radius, QWidget *parent);
    [[nodiscard]] static QWidget *edgePanelBuilder(const RelationGraphView::Edge &edge, QPointF midpoint,
                                                   QWidget *parent);
    // Makes the board cover its parent (the note screen) while the editor's mode is "RELATION" and
    // no note switch is under way, and hide otherwise.
    void coverParentInRelationMode();
    // Flips the tree-relations switch: saves the choice and rebuilds the relation data.
    void toggleShowFather();

    [[nodiscard]] RelationGraphView *graph() const { return m_graph; }
    [[nodiscard]] QWidget *loadingNotice() const { return m_loading; }
    [[nodiscard]] QString switchLabel() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void place();

    NoteMachine &m_notes;
    EditorMachine &m_editor;
    bool m_isPc;
    std::function<void(const QString &)> m_openNote;
    RelationGraphView *m_graph = nullptr;
    // The relation data last handed to the graph: a notification that left it as it was (the
    // store notifies twice when a build ends, and on every other change) does not hand it again.
    QList<RelationVertex> m_shownVertexes;
    QList<RelationEdge> m_shownEdges;
    bool m_shownOnce = false;
    QWidget *m_legend = nullptr;
    QWidget *m_switch = nullptr;
    QLabel *m_switchLabel = nullptr;
    QWidget *m_loading = nullptr;
    bool m_coversParent = false;
};
