#pragma once

// Shared set-up of the note editor tests: a temporary data folder, notes and fast timings.

#include "editor/page/editor_machine.h"
#include "editor/page/focus_node.h"
#include "editor/page/page_scroll_controller.h"
#include "editor/page/text_controller.h"
#include "store/data_folder.h"
#include "store/entity.h"
#include "store/file_functions.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A data folder under a temporary Documents folder, with its "entity" folder.
class NoteFolder
{
public:
    NoteFolder()
    {
        setDocumentsFolder(m_dir.path());
        (void)checkDir(QStringLiteral("entity"));
    }
    ~NoteFolder() { setDocumentsFolder({}); }
    NoteFolder(const NoteFolder &) = delete;
    NoteFolder &operator=(const NoteFolder &) = delete;

    [[nodiscard]] QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// A loaded note with `content` (none: a note without text) and `title`.
inline std::shared_ptr<Entity> makeNote(const std::optional<QString> &content, const QString &title = {})
{
    Entity::NewOptions options;
    options.title = title;
    auto note = std::make_shared<Entity>(QStringLiteral("3.5.6"), options);
    note->content = content;
    return note;
}

// "P0\n\nP1\n\n..." with `count` paragraphs of `prefix` + index, then ten line feeds.
inline QString paragraphs(int count, const QString &prefix = QStringLiteral("P"))
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += prefix + QString::number(i) + QStringLiteral("\n\n");
    return text + QString(8, QLatin1Char('\n'));
}

// Every deferred step at once (the order of the steps is kept).
inline void useFastTimings(EditorMachine &editor)
{
    EditorTimings &t = editor.timings;
    t.measurePass = 0;
    t.windowPass = 1;
    t.imageCheck = 1;
    t.finalHeightCheck = 2;
    t.batchedCaret = 1;
    t.wholeCaret = 1;
    t.pageHeightGrowth = 1;
    t.pageWidthGrowth = 1;
    t.pdfPageUpdate = 1;
    t.horizontalSnap = 1;
    t.zoomScroll = 0;
    t.canvasTip = 5;
    t.ctrlRelease = 5;
    t.contentWidthNotify = 1;
    t.emptyChangeNotify = 1;
    t.pickerClose = 1;
}

// The note text's blocks (split at blank lines, the trailing empty ones dropped).
inline QStringList blocksOf(const QString &text)
{
    QStringList blocks = text.split(QStringLiteral("\n\n"));
    while (!blocks.isEmpty() && blocks.constLast().trimmed().isEmpty())
        blocks.removeLast();
    return blocks;
}
