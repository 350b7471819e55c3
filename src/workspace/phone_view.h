#pragma once

#include <QWidget>

class ListDrawer;
class PageAppBar;
class QLabel;
class QStackedLayout;
class QToolButton;
class SAppBarSearch;
class SlideDrawer;
class WorkspaceContext;

// The phone layout: the app bar titled with the list's heading (or "File center"), the menu as a
// slide-in drawer, a round "+" button at the bottom right and as body the note list under a
// search strip, the file centre, or the hint to create a first note.
class PhoneView : public QWidget
{
    Q_OBJECT
public:
    explicit PhoneView(WorkspaceContext &context, QWidget *parent = nullptr);

    void setArea(double width, double height);
    // What the body shows: "list", "fileCenter", "fileCenterNotice" or "addTip".
    [[nodiscard]] QString bodyState() const;
    [[nodiscard]] ListDrawer *list() const { return m_list; }
    [[nodiscard]] QToolButton *addButton() const { return m_add; }
    // The "+" button: a new root note, shown on the note page.
    void addNote();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    WorkspaceContext &m_context;
    PageAppBar *m_appBar = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_listPage = nullptr;
    ListDrawer *m_list = nullptr;
    class FileCenterNotice *m_notice = nullptr;
    QWidget *m_fileCenter = nullptr;
    QLabel *m_addTip = nullptr;
    QToolButton *m_add = nullptr;
    SlideDrawer *m_drawer = nullptr;
    double m_width = 0;
    double m_height = 0;
};
