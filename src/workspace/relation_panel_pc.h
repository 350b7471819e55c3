#pragma once

#include "workspace/relation_panel_state.h"

#include <QFrame>
#include <QPointF>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class EditorMachine;
class FocusNode;
class NoteMachine;
class QScrollArea;
class QLabel;
class RelationSearchBarController;
class QVariantAnimation;

// The link picker: a pop-up 400 x 420 over the note page next to the caret, with the search bar
// and the matching notes (NoteMachine::relationSearchList), driven by the keyboard (Up, Down,
// Enter; Escape is the workspace's) or the pointer. Choosing a row calls `onSelect` with the
// note's id and its stored title. It shows itself while the editor's picker flag is set and the
// mode is not "RELATION"; it places itself by the caret rectangle recorded when it opened.
class RelationPanelPc : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 420;
    static constexpr int kListHeight = 366;

    RelationPanelPc(NoteMachine &notes, EditorMachine &editor,
                    std::function<void(const QString &id, const QString &title)> onSelect, bool isPad,
                    FocusNode *focusNode, QWidget *parent = nullptr);
    ~RelationPanelPc() override;

    // The pop-up's top left corner in the note page for the caret rectangle (left L, top T), the
    // content width W and the content height H.
    [[nodiscard]] static QPoint placement(const std::optional<QRectF> &caret, double contentWidth,
                                          double contentHeight);

    [[nodiscard]] RelationPanelState &state() { return m_state; }
    [[nodiscard]] RelationSearchBarController *searchBar() const { return m_bar; }
    [[nodiscard]] QScrollArea *list() const { return m_scroll; }
    [[nodiscard]] QLabel *noMatch() const { return m_noMatch; }
    // The row at a point of the list's viewport, or -1.
    [[nodiscard]] int rowAt(QPoint viewportPoint) const;

private:
    void rebuild();

    NoteMachine &m_notes;
    EditorMachine &m_editor;
    RelationPanelState m_state;
    RelationSearchBarController *m_bar = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_rows = nullptr;
    QLabel *m_noMatch = nullptr;
    QVariantAnimation *m_scrollAnimation = nullptr;
    QPointer<QWidget> m_focusBefore;
};
