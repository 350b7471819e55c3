// The note page viewer: opens a note file through the editor state (EditorMachine::reInit) and
// shows its page at a zoom, to look at the page and drive it under Xvfb. Not part of the
// application; the note page of the application builds on the same editor state. Typing is saved
// into the note file 100 ms after each change with a text-history entry, and Ctrl+Z /
// Ctrl+Shift+Z undo and redo through the editor state's history.
//
//   note_page_viewer NOTE.json [--zoom Z] [--dark] [--scroll PIXELS] [--caret]
//   note_page_viewer --example [--zoom Z] ...   (writes the first example note to a temporary
//                                                 data folder and opens that file)

#include "../../document_editor/note_viewer/viewer_style.h"

#include "document/document_composer.h"
#include "document/mutable_document.h"
#include "document_editor/block_editor.h"
#include "document_editor/default_document_layout.h"
#include "document_editor/document_keyboard_actions.h"
#include "editor/editor_machine.h"
#include "editor/note_page_scene.h"
#include "editor/page_scroll_controller.h"
#include "l10n/s.h"
#include "store/data_folder.h"
#include "store/device.h"
#include "store/entity.h"
#include "store/file_functions.h"
#include "store/stored_json.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

namespace {

std::shared_ptr<Entity> readNoteFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1").arg(path);
        return nullptr;
    }
    const std::optional<OrderedJson> json = parseStoredJson(QString::fromUtf8(file.readAll()));
    if (!json || !json->is_object()) {
        *error = QStringLiteral("%1 holds no JSON object").arg(path);
        return nullptr;
    }
    const QString id = json->contains("id") && (*json)["id"].is_string() ? fromStd((*json)["id"].get<std::string>())
                                                                         : QString();
    std::optional<Entity> note = Entity::fromMap(QStringLiteral("3.5.6"), *json, id, 0, error);
    if (!note)
        return nullptr;
    return std::make_shared<Entity>(std::move(*note));
}

// The page view: the scene of the editor state through its zoom; the scroll bars are the page
// scroll, reported to the editor state and moved by it.
class PageView : public QGraphicsView
{
public:
    explicit PageView(EditorMachine &editor)
        : m_editor(editor)
    {
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
        connect(&editor, &EditorMachine::changed, this, [this] { follow(); });
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
            if (m_tracking)
                m_editor.setPositionY(value);
            updateViewport();
        });
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
            if (m_tracking)
                m_editor.setPositionX(value);
        });
        follow();
    }

    // From now on the scroll bars are the page scroll (the view centres the scene while it
    // is being shown).
    void startTracking()
    {
        horizontalScrollBar()->setValue(int(m_editor.positionX()));
        verticalScrollBar()->setValue(int(m_editor.position()));
        m_tracking = true;
    }

    void follow()
    {
        if (scene() != m_editor.editorView()) {
            setScene(m_editor.editorView());
            horizontalScrollBar()->setValue(int(m_editor.positionX()));
            verticalScrollBar()->setValue(int(m_editor.position()));
        }
        if (transform() != m_editor.matrix())
            setTransform(m_editor.matrix());
        if (PageScrollController *scroll = m_editor.scrollController())
            scroll->setJumpHandler([this](double y) { verticalScrollBar()->setValue(int(y)); });
        if (PageScrollController *scroll = m_editor.horizontalScrollController())
            scroll->setJumpHandler([this](double x) { horizontalScrollBar()->setValue(int(x)); });
        updateViewport();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QGraphicsView::resizeEvent(event);
        m_editor.setContentWidth(viewport()->width());
        m_editor.setContentHeight(viewport()->height());
        updateViewport();
    }

private:
    void updateViewport()
    {
        if (NotePageScene *page = m_editor.editorView())
            page->setViewportRect(mapToScene(viewport()->rect()).boundingRect());
    }

    EditorMachine &m_editor;
    bool m_tracking = false;
};

// What the note page will do around the text layer, in small: the keys the document actions are
// bound to, undo and redo through the editor state, and the autosave of each change.
KeyboardAction viewerKeys(EditorMachine &editor)
{
    return [&editor](EditContext &context, QKeyEvent &event) {
        const int key = event.key();
        const bool control = event.modifiers() & Qt::ControlModifier;
        const bool shift = event.modifiers() & Qt::ShiftModifier;
        if (control && key == Qt::Key_Z) {
            // The undo replaces the text layer: leave the key handler first.
            QTimer::singleShot(0, &editor, [&editor, shift] { shift ? editor.historyRedo() : editor.historyUndo(); });
            return ExecutionInstruction::blocked;
        }
        if (key == Qt::Key_Backspace) {
            backspaceToClearParagraphBlockType(context, event);
            backspaceToRemoveUpstreamContent(context, event);
            return ExecutionInstruction::blocked;
        }
        if (key == Qt::Key_Delete) {
            backspaceToRemoveDownstreamContent(context, event);
            return ExecutionInstruction::blocked;
        }
        if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
            moveUpDownLeftAndRightWithArrowKeys(context, event);
            return ExecutionInstruction::blocked;
        }
        return ExecutionInstruction::continueExecution;
    };
}

class AutoSave
{
public:
    explicit AutoSave(EditorMachine &editor)
        : m_editor(editor)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(100);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { save(); });
        QObject::connect(&editor, &EditorMachine::changed, [this] { attach(); });
        attach();
    }

private:
    void attach()
    {
        const std::shared_ptr<MutableDocument> &document = m_editor.document();
        if (!document || document == m_document.lock())
            return;
        m_document = document;
        document->setChangeCallback([this] { m_timer.start(); });
        document->addListeners();
    }

    void save()
    {
        Entity *note = m_editor.entity();
        if (!note || m_editor.isReRender())
            return;
        m_editor.updateDocumentNodesSecond();
        const QString content = m_editor.getFullContent();
        Entity::Update update;
        update.content = content;
        note->update(update);
        QString error;
        if (!note->save(&error))
            qWarning("%s", qPrintable(error));
        m_editor.historyAdd(content, m_editor.positionText());
    }

    EditorMachine &m_editor;
    std::weak_ptr<MutableDocument> m_document;
    QTimer m_timer;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    registerViewerFonts();
    Device::setInfo({{QStringLiteral("width"), 1160}, {QStringLiteral("height"), 720}, {QStringLiteral("type"), QStringLiteral("Pc")}});

    QString path;
    double zoom = 1;
    bool dark = false;
    bool example = false;
    bool caret = false;
    int scroll = 0;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--zoom") && i + 1 < args.size())
            zoom = args[++i].toDouble();
        else if (args[i] == QLatin1String("--dark"))
            dark = true;
        else if (args[i] == QLatin1String("--example"))
            example = true;
        else if (args[i] == QLatin1String("--caret"))
            caret = true;
        else if (args[i] == QLatin1String("--scroll") && i + 1 < args.size())
            scroll = args[++i].toInt();
        else
            path = args[i];
    }

    QTemporaryDir documents;
    if (example) {
        setDocumentsFolder(documents.path());
        (void)checkDir(QStringLiteral("entity"));
        Entity::NewOptions options;
        options.title = S().exampleTitle();
        Entity note(QStringLiteral("3.5.6"), options);
        Entity::Update update;
        update.content = S().exampleNode();
        update.height = 2000;
        note.update(update);
        QString error;
        if (!note.save(&error)) {
            qWarning("%s", qPrintable(error));
            return 1;
        }
        path = *localFile(*Entity::fileNameFor(note.id));
    }
    if (path.isEmpty()) {
        qWarning("usage: note_page_viewer NOTE.json|--example [--zoom Z] [--dark] [--scroll PIXELS]");
        return 2;
    }
    QString error;
    std::shared_ptr<Entity> note = readNoteFile(path, &error);
    if (!note) {
        qWarning("%s", qPrintable(error));
        return 1;
    }

    EditorMachine editor;
    const AppTheme theme = viewerTheme(dark);
    TextLayerLook look;
    look.styles = viewerStyleBuilder(theme);
    look.selection = viewerSelectionStyle(theme);
    look.palette = viewerPalette(theme);
    look.padding = QMarginsF(16, 16, 24, 16);
    look.keyboardActions = {viewerKeys(editor)};
    editor.setTextLayerLook(look);
    AutoSave autoSave(editor);
    editor.setIsInit();
    editor.reInit(note);
    editor.reInitDone();
    editor.setScale(zoom, true);

    PageView view(editor);
    view.setBackgroundBrush(theme.palette.pageBackground);
    view.setWindowTitle(note->title.isEmpty() ? QStringLiteral("Kavenda note page") : note->title);
    view.resize(1160, 720);
    view.show();
    QTimer::singleShot(0, &view, [&view] { view.startTracking(); });
    if (caret) {
        // A caret at the end of the first block, the focus in the text layer.
        QTimer::singleShot(300, &view, [&editor, &view] {
            NotePageScene *page = editor.editorView();
            if (!page || !page->textEditor() || !editor.document() || editor.document()->nodeCount() == 0)
                return;
            const DocumentNodePtr first = editor.document()->nodeAt(0);
            editor.composer()->setSelection(DocumentSelection::collapsed(DocumentPosition(first->id(), first->endPosition())));
            view.activateWindow();
            view.setFocus();
            page->textEditor()->setFocus();
        });
    }
    if (scroll > 0)
        QTimer::singleShot(200, &view, [&editor, scroll] { editor.setPositionY(scroll, true); });
    return app.exec();
}
