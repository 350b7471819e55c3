// A note page with the note editor's key handler, for trying the keys, Markdown shortcuts and
// tools by hand or under Xvfb. Not part of the application (the note screen hosts the same
// NotePageActions). Every change is saved into the note file 100 ms later with a text-history
// entry, so Ctrl+Z undoes through the editor state.
//
//   note_keys_demo FOLDER     (a data folder under FOLDER with one empty note; its file is printed)

#include "../../../document_editor/note_viewer/viewer_style.h"

#include "document/document_composer.h"
#include "document/mutable_document.h"
#include "document_editor/block_editor.h"
#include "editor/page/editor_machine.h"
#include "editor/keys/note_page_actions.h"
#include "editor/page/note_page_scene.h"
#include "store/data_folder.h"
#include "store/device.h"
#include "store/entity.h"
#include "store/file_functions.h"

#include <QApplication>
#include <QGraphicsView>
#include <QScrollBar>
#include <QTimer>

#include <cstdio>

namespace {

// Saves the note 100 ms after each change, as the note screen does.
class DemoHost : public NotePageHost
{
public:
    explicit DemoHost(EditorMachine &editor)
        : m_editor(editor)
    {
        // Starting a running QTimer restarts it, so a burst of changes leads to one save, 100 ms
        // after the last of them.
        m_timer.setSingleShot(true);
        m_timer.setInterval(100);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { save(); });
    }
    void onChange() override { m_timer.start(); }
    void toast(const QString &text, PageToastKind) override { std::printf("toast: %s\n", qPrintable(text)); }
    void attach()
    {
        // The change callback belongs to the document, not to the editor. When the editor holds
        // another document this must run again, or edits to that one would start no save.
        if (const auto &document = m_editor.document()) {
            document->setChangeCallback([this] { m_timer.start(); });
            document->addListeners();
        }
    }

private:
    void save()
    {
        // The text is read once, so the file and the history entry hold the same content. A failed
        // save is printed and the history entry is still added, so undo goes on working.
        Entity *note = m_editor.entity();
        if (!note)
            return;
        const QString content = m_editor.getFullContent();
        Entity::Update update;
        update.content = content;
        note->update(update);
        QString error;
        if (!note->save(&error))
            std::printf("not saved: %s\n", qPrintable(error));
        m_editor.historyAdd(content, m_editor.positionText());
        attach();
        // Output to a pipe or file is buffered; flushing shows toasts and errors while the demo is
        // still running.
        std::fflush(stdout);
    }

    EditorMachine &m_editor;
    QTimer m_timer;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    registerViewerFonts();
    Device::setInfo({{QStringLiteral("width"), 1160}, {QStringLiteral("height"), 720}, {QStringLiteral("type"), QStringLiteral("Pc")}});
    // QApplication has already removed the options it knows, such as -platform, from argc and
    // argv, so what is left at index 1 is the folder.
    if (argc < 2) {
        std::fprintf(stderr, "usage: note_keys_demo FOLDER\n");
        return 2;
    }
    // Command-line bytes are in the system's local encoding. The folder has to be set before the
    // note is saved, since the note file goes below it.
    setDocumentsFolder(QString::fromLocal8Bit(argv[1]));
    (void)checkDir(QStringLiteral("entity"));
    auto note = std::make_shared<Entity>(QStringLiteral("3.5.6"), Entity::NewOptions());
    Entity::Update update;
    update.content = QString(10, QLatin1Char('\n'));
    note->update(update);
    QString error;
    if (!note->save(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("note file: %s\n", qPrintable(*localFile(*Entity::fileNameFor(note->id))));
    std::fflush(stdout);

    // The host and the actions keep using this editor, so it is declared before them and destroyed
    // after them.
    EditorMachine editor;
    DemoHost host(editor);
    NotePageActions actions(editor, nullptr, &host);
    const AppTheme theme = viewerTheme(false);
    TextLayerLook look;
    look.styles = viewerStyleBuilder(theme);
    look.selection = viewerSelectionStyle(theme);
    look.palette = viewerPalette(theme);
    look.padding = QMarginsF(16, 16, 24, 16);
    // This is where the editor's key handler enters the text layer; without it the page would get
    // none of the note shortcuts.
    look.keyboardActions = {actions.keyboardAction()};
    editor.setTextLayerLook(look);
    editor.setIsInit();
    editor.reInit(note);
    editor.reInitDone();
    // reInitDone has run before the changed signal is connected below, so the first document is
    // attached by hand.
    host.attach();
    QObject::connect(&editor, &EditorMachine::changed, [&host] { host.attach(); });

    QGraphicsView view;
    view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view.setScene(editor.editorView());
    // The view keeps the scene it was given. When the editor has built another one, the view must
    // switch to it and start again at the top left corner; otherwise the scroll position is left
    // alone.
    QObject::connect(&editor, &EditorMachine::changed, [&view, &editor] {
        if (view.scene() != editor.editorView()) {
            view.setScene(editor.editorView());
            view.horizontalScrollBar()->setValue(0);
            view.verticalScrollBar()->setValue(0);
        }
        if (NotePageScene *page = editor.editorView(); page && page->textEditor())
            page->textEditor()->setFocus();
    });
    view.setWindowTitle(QStringLiteral("Kavenda note keys"));
    view.resize(900, 600);
    view.show();
    // The delay lets the window appear before focus and caret are set. With the view as context,
    // the call is dropped if the view goes away first.
    QTimer::singleShot(200, &view, [&editor, &view] {
        NotePageScene *page = editor.editorView();
        if (!page || !page->textEditor() || editor.document()->nodeCount() == 0)
            return;
        // beginningPosition comes from the node itself, so this works for a text block and for a
        // block without text.
        const DocumentNodePtr first = editor.document()->nodeAt(0);
        editor.composer()->setSelection(DocumentSelection::collapsed(DocumentPosition(first->id(), first->beginningPosition())));
        view.horizontalScrollBar()->setValue(0);
        view.verticalScrollBar()->setValue(0);
        view.activateWindow();
        view.setFocus();
        page->textEditor()->setFocus();
    });
    return app.exec();
}
