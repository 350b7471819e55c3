#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class Entity;
class QMenu;
class QToolButton;
class ToolBarHost;

// The open note's toolbar in the desktop editor pane's title bar: five mode tabs (text,
// whiteboard, mind map, flowchart, relation graph) and the "More" menu of the note's commands.
// For a note in the recycle bin only "More" is shown, with "Restore file" and "Delete
// Permanently".
//
// It holds no state of its own: it follows the editor state and the store (the current tab, the
// grid and favourite labels, "Remove PDF file"), and builds its menu when it opens. Commands call
// the store or raise a request of the editor state that the note page serves after its next
// build; those that replace the open note put the page into its loading state first and run 100
// ms later (ToolBarHost::afterDelay).
class ToolBar : public QFrame
{
    Q_OBJECT
public:
    // `narrow`: the editor pane is under 700 px wide; `portrait`: it is narrower than the
    // editor's content height.
    ToolBar(std::shared_ptr<ToolBarHost> host, const QString &noteId, bool narrow, bool portrait,
            QWidget *parent = nullptr);
    ~ToolBar() override;

    // One entry of the "More" menu.
    struct Entry
    {
        QString value;
        QString label;
        QString icon; // asset name
    };
    // The menu's entries for the note's present state, in order.
    [[nodiscard]] QList<Entry> menuEntries() const;
    // The modes of the tabs, left to right.
    [[nodiscard]] static const QStringList &tabModes();
    // The tab of `mode` (none in the recycle-bin form).
    [[nodiscard]] QToolButton *tab(const QString &mode) const;
    [[nodiscard]] QToolButton *moreButton() const { return m_more; }
    [[nodiscard]] bool isRecycledForm() const;
    [[nodiscard]] const ToolBarHost &host() const { return *m_host; }
    // The bar serves note `noteId` from now on (the tabs and the menu are the same for every
    // note; only the recycle-bin form depends on it).
    void setNoteId(const QString &noteId);
    [[nodiscard]] const QString &noteId() const { return m_noteId; }

    // A tab was pressed.
    void pressTab(const QString &mode);
    // An entry of the "More" menu was chosen.
    void runMenu(const QString &value);
    // "Insert PDF file as background": asks for a PDF file, then insertPdfFile.
    void insertFileAndShow();
    // Makes the PDF file at `path` the note's background: a copy goes among the attachments, the
    // note is saved and opened again, and (with cloud sync) a file of at most 1024 MB is uploaded.
    // A file that is not a PDF, or that could not be copied, changes nothing (with a toast).
    void insertPdfFile(const QString &path);
    // The menu as it opens now (the caller owns it).
    [[nodiscard]] QMenu *buildMenu(QWidget *parent);

    // The whiteboard page area for a window: at least the window less 116 wide and less 60 high
    // (plus 4); none of a size that is already large enough.
    struct PageGrowth
    {
        qint64 width = 0;
        qint64 height = 0;
    };
    [[nodiscard]] static PageGrowth grownPage(qint64 width, qint64 height, double windowWidth, double windowHeight);

private:
    [[nodiscard]] std::shared_ptr<Entity> note() const;
    void sync();
    void openMenu();
    void deleteNote();
    // The layer that entries which need the text layer make sure of; with `remember` the mode
    // left is stored as the remembered mode.
    void ensureMode(const QString &mode, bool remember);

    std::shared_ptr<ToolBarHost> m_host;
    QString m_noteId;
    bool m_narrow;
    bool m_portrait;
    QList<QToolButton *> m_tabs;
    QToolButton *m_more = nullptr;
};
