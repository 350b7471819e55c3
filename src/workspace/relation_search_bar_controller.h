#pragma once

#include <QWidget>

#include <functional>

class FocusNode;
class SAppBarSearch;
class SearchFieldController;
class TextController;

// The link picker's search bar: a bar 42 high (`width` wide, 390 by default) holding the note
// search field (SAppBarSearch) with the hint "Search notes, Click/Enter to insert, Esc to exit".
// Its text is the editor's picker search text (`controller`, shared both ways); each change
// calls `onChanged` with the whole text, each key `handleKey` with the key's label.
class RelationSearchBarController : public QWidget
{
    Q_OBJECT
public:
    RelationSearchBarController(TextController &controller, FocusNode *focusNode, bool isPad,
                                std::function<void(const QString &)> onChanged,
                                std::function<void(const QString &label, bool ctrl)> handleKey, int width = 390,
                                QWidget *parent = nullptr);
    ~RelationSearchBarController() override;

    [[nodiscard]] SAppBarSearch *field() const { return m_field; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TextController &m_controller;
    FocusNode *m_focusNode;
    SearchFieldController *m_fieldText = nullptr;
    SAppBarSearch *m_field = nullptr;
    quint64 m_listener = 0;
    bool m_syncing = false;
};
