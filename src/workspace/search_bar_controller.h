#pragma once

#include <QWidget>

#include <functional>

class SAppBarSearch;
class WorkspaceContext;

// The header of the note list pane: a bar 42 high and 232 wide holding, after a gap of 20, the
// note search field (210 wide) over the store's one search text. Its hint follows the list
// filter: "Search", "#" and the tag, "Favorites" or "Trash", in the current language (also after a
// change of language while running). Its input is the editor's search
// focus node for the workspace shortcuts.
class SearchBarController : public QWidget
{
    Q_OBJECT
public:
    SearchBarController(WorkspaceContext &context, bool isPad,
                        std::function<void(const QString &)> onChanged, QWidget *parent = nullptr);
    ~SearchBarController() override;

    [[nodiscard]] SAppBarSearch *field() const { return m_field; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateHint();

    WorkspaceContext &m_context;
    SAppBarSearch *m_field = nullptr;
};
