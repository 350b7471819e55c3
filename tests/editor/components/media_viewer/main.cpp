// The media viewer: a note with picture, video, file, audio and recording blocks in the editor's
// text layer (editable: click, type, arrows, Backspace, Delete), with the blocks' real views, for
// looking at them and driving them under Xvfb. Its attachments are made in a temporary data folder
// at start. Not part of the application.
//
//   media_viewer [--zoom Z] [--dark] [--select INDEX] [--recording] [--fake-recorder]
//                [--width W] [--height H] [--data DIR [--blank]]
//
// With --data the note lives in DIR ("note.md", attachments in "file/"): it is written 100 ms
// after each change and read again at the next start, so a reload shows what was stored. --blank
// starts such a note with two empty image blocks instead of the sample blocks. Ctrl+Shift+A
// attaches a chosen file as a file block after the caret's block (standing in for the note
// page's insertion).
//
// Toasts show at the bottom of the window and on stderr.

#include "../media_fixture.h"
#include "../../../document_editor/note_viewer/viewer_key_handler.h"
#include "../../../document_editor/note_viewer/viewer_style.h"

#include "document/file_node.h"
#include "document/image_node.h"
#include "document/markdown/markdown_reader.h"
#include "document/markdown/markdown_writer.h"
#include "document_editor/block_editor.h"
#include "document_editor/default_component_builders.h"
#include "document_editor/default_document_layout.h"
#include "document_editor/graphics_view_scroll_controller.h"
#include "editor/components/media_block_builders.h"
#include "editor/components/media_library.h"
#include "l10n/s.h"

#include <QApplication>
#include <QDir>
#include <QSaveFile>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

namespace {

// Ties the window to the editor. A resize sets the editor's width, a scroll or resize tells it
// which part is visible, and a change of the layout's size moves the limits of the scene. It keeps
// plain pointers to the editor and its layout, so both must exist before the view is made and
// outlive its use.
class PageView : public QGraphicsView
{
public:
    PageView(QGraphicsScene* scene, BlockEditor* editor, double zoom)
        : QGraphicsView(scene), m_editor(editor), m_layout(editor->layout()), m_zoom(zoom)
    {
        setTransform(QTransform::fromScale(zoom, zoom));
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        // The scene's extent follows the layout as blocks grow or shrink, so the scroll range
        // matches the note after an edit as well as after a resize.
        QObject::connect(m_layout, &DefaultDocumentLayout::sizeChanged, [this] { updateSceneRect(); });
        QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, [this] { updateViewport(); });
        m_toast = new QLabel(this);
        m_toast->setStyleSheet(QStringLiteral("QLabel { background: #323232; color: white; padding: 8px 14px;"
                                              " border-radius: 6px; }"));
        m_toast->hide();
    }

    // Puts the text on stderr as well as in the label, so a run under Xvfb can be followed without
    // a picture. The label is sized to its text before it is moved, because centring needs the new
    // width. It is also the timer's context object, so a pending hide is dropped if the label is
    // destroyed first.
    void showToast(ToastKind kind, const QString& text, int ms)
    {
        const char* mark = kind == ToastKind::Success ? "✔" : kind == ToastKind::Error ? "✖" : "!";
        qInfo("toast: %s %s", mark, qPrintable(text));
        m_toast->setText(QString::fromUtf8(mark) + QStringLiteral("  ") + text);
        m_toast->adjustSize();
        m_toast->move((width() - m_toast->width()) / 2, height() - m_toast->height() - 24);
        m_toast->show();
        m_toast->raise();
        QTimer::singleShot(ms, m_toast, &QWidget::hide);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QGraphicsView::resizeEvent(event);
        // The editor works in scene units and the viewport in pixels: 960 pixels at zoom 2 leave a
        // width of 480 for the text.
        m_editor->setWidth(viewport()->width() / m_zoom);
        // The new width has to be laid out before updateSceneRect() reads the layout's size;
        // otherwise the scene would keep the height of the old line breaks.
        m_layout->flush();
        updateSceneRect();
        updateViewport();
    }

private:
    void updateSceneRect() { scene()->setSceneRect(QRectF(QPointF(), m_layout->size())); }
    void updateViewport()
    {
        // Goes from pixels to the scene, which undoes zoom and scroll, and then into the editor's
        // own coordinates.
        const QRectF shown = mapToScene(viewport()->rect()).boundingRect();
        m_editor->setViewportRect(m_editor->mapRectFromScene(shown));
    }

    BlockEditor* m_editor;
    DefaultDocumentLayout* m_layout;
    double m_zoom;
    QLabel* m_toast;
};

// The viewer's host: a temporary data folder, toasts in the window, the real dialogs.
class ViewerHost : public MediaBlockHost
{
public:
    QString directory;
    // Null until main() has made the window; a toast raised before that is dropped by showToast().
    PageView* view = nullptr;
    bool fakeRecorder = false;

    QString fileDirectory() const override { return directory; }
    QString fileHostDomain() const override { return QStringLiteral("files.example.com"); }
    // Copies the file under a new unique name, so two attachments called the same never overwrite
    // each other, and returns the reference to store. The extension is what follows the last dot:
    // "a.tar.gz" of 500 bytes becomes a name ending in ".gz||500". Without a size the "||" part is
    // left out, and a failed copy gives an empty string, which callers must check.
    QString saveWithoutUploadFile(const QString& path, std::optional<qint64> size) override
    {
        const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('.')
                             + QFileInfo(path).suffix();
        if (copyFileSafely(path, directory + QLatin1Char('/') + name).startsWith(QLatin1String("Error: ")))
            return QString();
        return size ? name + QStringLiteral("||") + QString::number(*size) : name;
    }
    void showToast(ToastKind kind, const QString& text, int ms) override
    {
        if (view)
            view->showToast(kind, text, ms);
    }
    std::unique_ptr<AudioRecorder> makeRecorder() override
    {
        if (fakeRecorder)
            return std::make_unique<FakeRecorder>(std::make_shared<FakeRecorder::Log>());
        return MediaBlockHost::makeRecorder();
    }
};

// Writes the sample attachments into the folder and returns the markdown that refers to them
// through "{FILE}". The picture "lost.png" is named in the text but not written, which is how the
// block for a missing file comes to be shown.
QString makeNote(const QString& dir)
{
    writeTestPicture(dir + QStringLiteral("/harbour.png"), 1200, 800);
    writeTestVideo(dir + QStringLiteral("/clip.mp4"), 320, 240, 75, 25);
    writeTestWav(dir + QStringLiteral("/tone.wav"), 3);
    // The repeated text is 15 bytes long, so the file has 300000 bytes and its reference ends in
    // "||300000".
    QFile pdf(dir + QStringLiteral("/report.pdf"));
    if (pdf.open(QIODevice::WriteOnly))
        pdf.write(QByteArray("%PDF-1.4\n%%EOF\n").repeated(20000));
    pdf.close();
    // Opening for writing creates the file, and the temporary QFile closes it at once, so the
    // recording starts out empty.
    QFile(dir + QStringLiteral("/record.m4a")).open(QIODevice::WriteOnly);
    QFile script(dir + QStringLiteral("/install.sh"));
    if (script.open(QIODevice::WriteOnly))
        script.write("#!/bin/sh\necho hello\n");
    script.close();
    // Sizes are read after the files are closed, so that buffered bytes are on disk and counted.
    const QString pdfSize = QString::number(QFileInfo(dir + QStringLiteral("/report.pdf")).size());
    const QString wavSize = QString::number(QFileInfo(dir + QStringLiteral("/tone.wav")).size());
    return QStringLiteral("# Media blocks\n\n"
                          "A picture, a video, attachments, a picture whose file is lost and an empty image block.\n\n"
                          "![Harbour at dusk::480x320::](" "{FILE}/harbour.png)\n\n"
                          "![Test pattern::480x460::](" "{FILE}/clip.mp4)\n\n"
                          "![Quarterly report.pdf](" "{FILE}/report.pdf||%1)\n\n"
                          "![Voice memo 0:00:03](" "{FILE}/tone.wav||%2)\n\n"
                          "![install.sh](" "{FILE}/install.sh)\n\n"
                          "![Lost photo::400x300::](" "{FILE}/lost.png)\n\n"
                          "![placeholder::::l]()\n\n"
                          "The end.\n")
        .arg(pdfSize, wavSize);
}

// Uses the same empty image form as the sample note; main() turns both into chooser blocks when it
// goes through the nodes.
QString blankNote()
{
    return QStringLiteral("# New note\n\nAn empty image block for a picture and one for a video.\n\n"
                          "![placeholder::::l]()\n\n![placeholder::::l]()\n\nThe end.\n");
}

// Ctrl+Shift+A: the open-file dialog, then a file block after the caret's block.
KeyboardAction attachFileAction(std::shared_ptr<MutableDocument> document, std::shared_ptr<ViewerHost> host)
{
    // The modifiers must match exactly, so the same keys with Alt added are passed on to the next
    // action, like any other key.
    return [document, host](EditContext& context, QKeyEvent& event) {
        if (event.key() != Qt::Key_A || event.modifiers() != (Qt::ControlModifier | Qt::ShiftModifier))
            return ExecutionInstruction::continueExecution;
        // The caret's block is remembered by its id, not by a pointer, because the document may
        // change while the dialog is open. With no selection the id is empty.
        const std::optional<DocumentSelection> selection = context.composer().selection();
        const QString after = selection ? selection->extent.nodeId : QString();
        // The dialog is opened from the event loop, after the key event has been dealt with,
        // instead of inside the handler.
        QTimer::singleShot(0, [document, host, after] {
            host->dialogs().chooseFile([document, host, after](std::optional<BlockDialogs::ChosenFile> file) {
                if (!file)
                    return;
                // The file is copied before the node is made, so a cancelled dialog or a failed
                // copy leaves the document as it was.
                const QString reference = host->saveWithoutUploadFile(file->path, file->size);
                if (reference.isEmpty())
                    return;
                auto node = std::make_shared<FileNode>(file->name, QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                       QStringLiteral("{FILE}/") + reference);
                // The block may have been deleted in the meantime; the file then goes to the end
                // of the note.
                const DocumentNodePtr anchor = document->getNodeById(after);
                if (anchor)
                    document->insertNodeAfter(node, anchor);
                else
                    document->insertNodeAt(document->nodeCount(), node);
                // A new node notifies nobody: the note is saved as after any change.
                if (document->changeCallback())
                    document->changeCallback()();
            });
        });
        // Ends the handling of this key here, although the file is inserted later or, if the
        // dialog is cancelled, not at all.
        return ExecutionInstruction::blocked;
    };
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    registerViewerFonts();
    S::load(LocaleId{QStringLiteral("en"), QStringLiteral("US")});
    MediaLibrary::initialise();

    double zoom = 1;
    bool dark = false;
    int select = -1;
    bool fakeRecorder = false;
    bool recording = false;
    bool blank = false;
    QString dataDir;
    int width = 960, height = 900;
    const QStringList args = app.arguments();
    // An option with a value consumes the next argument through ++i. If it comes last, with no
    // value after it, its test fails and it is skipped like an unknown option, leaving the
    // default.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--zoom") && i + 1 < args.size())
            zoom = args[++i].toDouble();
        else if (args[i] == QLatin1String("--dark"))
            dark = true;
        else if (args[i] == QLatin1String("--select") && i + 1 < args.size())
            select = args[++i].toInt();
        else if (args[i] == QLatin1String("--fake-recorder"))
            fakeRecorder = true;
        else if (args[i] == QLatin1String("--recording"))
            recording = true;
        else if (args[i] == QLatin1String("--width") && i + 1 < args.size())
            width = args[++i].toInt();
        else if (args[i] == QLatin1String("--height") && i + 1 < args.size())
            height = args[++i].toInt();
        else if (args[i] == QLatin1String("--data") && i + 1 < args.size())
            dataDir = args[++i];
        else if (args[i] == QLatin1String("--blank"))
            blank = true;
    }

    // Lives until main() returns, because its destructor removes the folder with the attachments
    // in it.
    QTemporaryDir data;
    if (dataDir.isEmpty())
        dataDir = data.path();
    const QString fileDir = dataDir + QStringLiteral("/file");
    const QString notePath = dataDir + QStringLiteral("/note.md");
    QDir().mkpath(fileDir);
    QString markdown;
    QFile stored(notePath);
    // A stored note takes precedence: the sample files are written and --blank has an effect only
    // when no note could be opened.
    if (stored.open(QIODevice::ReadOnly)) {
        markdown = QString::fromUtf8(stored.readAll());
        stored.close();
    } else {
        markdown = blank ? blankNote() : makeNote(fileDir);
    }
    // The recording goes in front of the closing sentence, so a stored note that no longer
    // contains "The end." gets none.
    if (recording)
        markdown.replace(QStringLiteral("The end."), QStringLiteral("![2024-05-01 Record](" "{FILE}/record.m4a)\n\nThe end."));
    NodeList nodes = deserializeMarkdownToDocument(markdown, false);
    // The empty blocks are matched as file nodes without a source. The replacement keeps the
    // node's id and its place in the list.
    for (int i = 0; i < nodes.size(); ++i) {
        // The chooser of a freshly inserted image block.
        if (const auto file = nodeAs<FileNode>(nodes[i]); file && file->src().isEmpty())
            nodes[i] = std::make_shared<ImageNode>(QStringLiteral("placeholder::::l"), file->id(), QString());
    }
    // The recording flag is the last constructor argument, so the node is rebuilt around its old
    // text, id and source. This has to happen before the document is made from the list.
    if (recording) {
        for (int i = 0; i < nodes.size(); ++i) {
            if (const auto file = nodeAs<FileNode>(nodes[i]); file && file->src().contains(QLatin1String("record.m4a")))
                nodes[i] = std::make_shared<FileNode>(file->altText(), file->id(), file->src(), true);
        }
    }
    auto document = std::make_shared<MutableDocument>(nodes);
    document->addListeners();
    // The note is written 100 ms after a change, through a temporary file renamed into place.
    QTimer saveTimer;
    // Each start() begins the wait again, so quick changes are written once: changes at 0, 60 and
    // 120 ms give one write at 220 ms.
    saveTimer.setSingleShot(true);
    saveTimer.setInterval(100);
    // The nodes are serialized when the timer fires, so the text is that of the moment of writing.
    // If commit() fails, the earlier note stays untouched on disk.
    QObject::connect(&saveTimer, &QTimer::timeout, [document, notePath] {
        QSaveFile file(notePath);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(serializeDocumentToMarkdown(document->nodes()).toUtf8());
            if (!file.commit())
                qWarning("media viewer: cannot write %s", qPrintable(notePath));
        }
    });
    document->setChangeCallback([&saveTimer] { saveTimer.start(); });
    // A note made just now is saved without waiting for an edit; the timer fires once the event
    // loop runs.
    if (!QFileInfo::exists(notePath))
        saveTimer.start();

    auto host = std::make_shared<ViewerHost>();
    host->directory = fileDir;
    host->fakeRecorder = fakeRecorder;

    const AppTheme theme = viewerTheme(dark);
    QGraphicsScene scene;
    auto composer = std::make_shared<DocumentComposer>();
    // Made without a parent and handed to the scene by addItem() below, which then owns it.
    auto* editor = new BlockEditor(std::make_shared<DocumentEditor>(document), composer);
    editor->setTextStyleBuilder(viewerStyleBuilder(theme));
    editor->setSelectionStyle(viewerSelectionStyle(theme));
    editor->setPalette(viewerPalette(theme));
    editor->setPadding(QMarginsF(16, 16, 24, 16));
    editor->setKeyboardActions({attachFileAction(document, host), viewerKeyHandler(std::make_shared<ViewerUndo>(document))});
    editor->setComponentBuilders(defaultComponentBuilders(mediaBlockBuilders(host)));
    scene.addItem(editor);
    // The default of -1 and an index past the last node both leave the note without a selection;
    // otherwise the caret goes to the end of the chosen node.
    if (select >= 0 && select < document->nodeCount()) {
        const DocumentNodePtr node = document->nodeAt(select);
        composer->setSelection(DocumentSelection::collapsed(DocumentPosition(node->id(), node->endPosition())));
    }
    editor->setFocus();

    PageView view(&scene, editor, zoom);
    GraphicsViewScrollController scroller(&view);
    editor->setScrollController(&scroller);
    // From here on toasts have a window to appear in; the host was needed earlier, for the
    // component builders.
    host->view = &view;
    view.setBackgroundBrush(theme.palette.pageBackground);
    view.setWindowTitle(QStringLiteral("Kavenda media viewer"));
    // The resize event that follows gives the editor its first width and viewport from this
    // window.
    view.resize(width, height);
    view.show();
    return app.exec();
}
