#include "drawing_board/drawing_board_layer.h"

#include "drawing_board/drawing_board_log.h"
#include "editor/page/editor_machine.h"
#include "store/color_converter.h"
#include "store/entity.h"
#include "store/note_file_writer.h"

#include <QCoreApplication>
#include <QPainter>

namespace {

QColor colorOfSetting(const QString &text, const QColor &fallback)
{
    if (text.isEmpty())
        return fallback;
    if (const QColor named = QColor::fromString(text); named.isValid())
        return named;
    return stringToColor(text);
}

} // namespace

// ---- PaintBoard

PaintBoard::PaintBoard(DrawingController &controller, Painter::Callback callback, QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , m_controller(controller)
{
    setFlag(QGraphicsItem::ItemHasNoContents, false);
    m_painter = new Painter(controller, std::move(callback), this);
    connect(&controller.drawConfig(), &DrawConfig::changed, this, &PaintBoard::backgroundChanged);
    connect(&controller, &DrawingController::viewportChanged, this, &PaintBoard::followViewport);
    followViewport();
}

void PaintBoard::followViewport()
{
    m_painter->setViewport(m_controller.viewOffset(), QSizeF(m_controller.viewWidth(), m_controller.viewHeight()));
    backgroundChanged();
}

void PaintBoard::backgroundChanged()
{
    const std::optional<QByteArray> &bytes = m_controller.bgImage();
    const QRectF rect = bytes ? QRectF(0, 0, m_controller.bgWidth(), m_controller.bgHeight()) : QRectF();
    const QByteArray *data = bytes ? &*bytes : nullptr;
    const qsizetype size = bytes ? bytes->size() : -1;
    if (rect == m_backgroundRect && data == m_backgroundBytes && size == m_backgroundSize)
        return;
    prepareGeometryChange();
    m_backgroundRect = rect;
    m_backgroundBytes = data;
    m_backgroundSize = size;
    m_background = bytes ? QImage::fromData(*bytes) : QImage();
    update();
}

QRectF PaintBoard::boundingRect() const
{
    return m_background.isNull() ? QRectF() : m_backgroundRect;
}

void PaintBoard::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (m_background.isNull() || m_backgroundRect.isEmpty())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(m_backgroundRect, m_background); // stretched: the stored size wins
}

bool PaintBoard::sceneEvent(QEvent *event)
{
    if (event->type() == QEvent::GraphicsSceneWheel) {
        event->ignore(); // the wheel belongs to the page
        return false;
    }
    return QGraphicsObject::sceneEvent(event);
}

// ---- DrawingBoardLayer

DrawingBoardLayer::DrawingBoardLayer(const WhiteboardSetup &setup, EditorMachine *editor)
    : m_editor(editor)
{
    DrawConfig::Options options;
    options.isPhone = setup.isPhone;
    options.normalColor = setup.isDark ? QColor(0xFFFFFFFFu) : QColor(0xFF000000u);
    options.penColor = colorOfSetting(setup.penColor, QColor(0xFF000000u));
    options.penThickness = setup.penThickness;
    m_config = std::make_unique<DrawConfig>(options);
    if (setup.isDark) {
        DrawConfig::Change change;
        change.isDark = true;
        m_config->set(change);
    }
    m_controller = std::make_unique<DrawingController>(*m_config);
    m_controller->setModeType(setup.modeType);
    m_board = std::make_unique<PaintBoard>(*m_controller, [this](bool changed, bool needRefresh) {
        onDraw(changed, needRefresh);
    });
    m_saveTimer.setSingleShot(true);
    QObject::connect(&m_saveTimer, &QTimer::timeout, [this] {
        // While the last save is still being written, the next one waits for it: one write of a
        // big board at a time, the newest strokes in the next.
        const Entity *note = m_editor ? m_editor->entity() : nullptr;
        if (note && NoteFileWriter::shared().isWriting(note->id)) {
            m_saveTimer.start(saveDelayMs);
            return;
        }
        savePaint();
    });
    // The window's close ends the event loop: what waits is written first.
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, &m_saveTimer, [this] { flushSave(); });
}

DrawingBoardLayer::~DrawingBoardLayer()
{
    // The note is leaving the editor (its text save was written just before): its strokes are
    // on disk before anything reads the note again.
    if (m_saveTimer.isActive()) {
        m_saveTimer.stop();
        if (savePaint())
            NoteFileWriter::shared().waitForWrites();
    }
    // The item goes first: its painters hold the controller.
    m_board.reset();
    m_controller.reset();
}

void DrawingBoardLayer::onDraw(bool changed, bool needRefresh)
{
    if (!m_editor)
        return;
    if (changed) {
        m_editor->setIsShowTip();
        m_saveTimer.start(saveDelayMs);
    }
    if (needRefresh)
        m_editor->refresh(true);
}

void DrawingBoardLayer::flushSave()
{
    if (!m_saveTimer.isActive())
        return;
    m_saveTimer.stop();
    savePaint();
}

bool DrawingBoardLayer::savePaint()
{
    Entity *note = m_editor ? m_editor->entity() : nullptr;
    // A drawing that could not be read is kept as it was stored.
    if (!note || !note->isLoaded() || note->paint.isDamaged())
        return false;
    // The note takes the board's strokes as they are held (a few pointers, however big the board)
    // and the note writer writes the file on its thread, after the saves handed to it before.
    StrokeList paint = m_controller->strokeList();
    if (paint.sharesStrokesWith(note->paint))
        return false;
    Entity::Update update;
    update.paint = std::move(paint);
    note->update(update);
    NoteFileWriter::shared().write(*note);
    return true;
}

void DrawingBoardLayer::setActive(bool active)
{
    if (active == m_config->active())
        return;
    if (!active) {
        m_controller->cancelDraw();
        flushSave();
    }
    DrawConfig::Change change;
    change.active = active;
    m_config->set(change);
}

void DrawingBoardLayer::setDark(bool dark)
{
    flushSave();
    m_controller->setIsDark(dark);
}

void DrawingBoardLayer::setRenderHistory(const QPointF &offset, double width, double height,
                                         const std::optional<StrokeList> &history)
{
    if (history) {
        m_controller->setReadOnly(history->isDamaged());
        m_controller->setRenderHistory(offset, width, height, *history, shownFirst());
    }
    else
        m_controller->setRenderHistory(offset, width, height);
    m_board->followViewport();
}

std::optional<StrokeBox> DrawingBoardLayer::shownFirst() const
{
    if (!m_editor || m_editor->scale() <= 0 || m_editor->getContentWidth() <= 0 || m_editor->contentHeight() <= 0)
        return std::nullopt;
    // The part of the page the view shows, with some room for what lies between the page's edge
    // and the board (the board is checked against the view when painted).
    constexpr double kRoom = 64;
    const double scale = m_editor->scale();
    const double left = m_editor->positionX() / scale;
    const double top = m_editor->position() / scale;
    return StrokeBox{left - kRoom, left + m_editor->getContentWidth() / scale + kRoom, top - kRoom,
                     top + m_editor->contentHeight() / scale + kRoom};
}

DrawingBoardLayer *drawingBoardOf(const EditorMachine &editor)
{
    return dynamic_cast<DrawingBoardLayer *>(editor.drawingController());
}

void installDrawingBoard(EditorMachine &editor)
{
    editor.setWhiteboardFactory([&editor](const WhiteboardSetup &setup) -> std::unique_ptr<WhiteboardLayer> {
        return std::make_unique<DrawingBoardLayer>(setup, &editor);
    });
}

#include "moc_drawing_board_layer.cpp"
