// The note page viewer: opens a note file through the editor state (EditorMachine::reInit) and
// shows it in the application's note screen (SEditor) at a zoom, to look at the page and drive it
// under Xvfb without the rest of the application. Typing is autosaved into the note file with a
// text-history entry, and Ctrl+Z / Ctrl+Shift+Z undo and redo, as in the application.
//
//   note_page_viewer NOTE.json [--zoom Z] [--dark] [--scroll PIXELS] [--caret]
//   note_page_viewer --example [--zoom Z] ...   (writes the first example note to a temporary
//                                                 data folder and opens that file)

#include "../../../document_editor/note_viewer/viewer_style.h"

#include "document/document_composer.h"
#include "document/mutable_document.h"
#include "document_editor/block_editor.h"
#include "editor/page/editor_machine.h"
#include "editor/screen/note_page_parts.h"
#include "editor/page/note_page_scene.h"
#include "editor/page/note_page_view.h"
#include "editor/screen/s_editor.h"
#include "l10n/s.h"
#include "store/data_folder.h"
#include "store/device.h"
#include "store/entity.h"
#include "store/file_functions.h"
#include "store/stored_json.h"

#include <QApplication>
#include <QFile>
#include <QFont>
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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    registerViewerFonts();
    QFont::insertSubstitution(QStringLiteral("msyh"), QStringLiteral("WenQuanYi Micro Hei"));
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

    const AppTheme theme = viewerTheme(dark);
    setCurrentAppTheme(theme);
    EditorMachine editor;
    installNotePageParts();
    SEditor view(editor, nullptr);
    view.pageView()->setReportsContentSize(true);
    editor.setIsInit();
    editor.reInit(note);
    editor.reInitDone();
    editor.setScale(zoom, true);

    view.setWindowTitle(note->title.isEmpty() ? QStringLiteral("Kavenda note page") : note->title);
    view.resize(1160, 720);
    view.show();
    if (caret) {
        // A caret at the end of the first block, the focus in the text layer.
        QTimer::singleShot(300, &view, [&editor, &view] {
            NotePageScene *page = editor.editorView();
            if (!page || !page->textEditor() || !editor.document() || editor.document()->nodeCount() == 0)
                return;
            const DocumentNodePtr first = editor.document()->nodeAt(0);
            editor.composer()->setSelection(DocumentSelection::collapsed(DocumentPosition(first->id(), first->endPosition())));
            view.activateWindow();
            view.pageView()->setFocus();
            page->setFocusItem(page->textEditor());
        });
    }
    if (scroll > 0)
        QTimer::singleShot(200, &view, [&editor, scroll] { editor.setPositionY(scroll, true); });
    const int code = app.exec();
    editor.flushPendingSaves();
    return code;
}
