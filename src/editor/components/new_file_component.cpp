/*
 * Shows an attachment as a row with icon, title, buttons and short texts, and lets audio be played
 * or recorded in place. A snapshot of the document node's values comes in through updateContext;
 * refreshDerived works out what follows from the source, and place() then rebuilds the row. The
 * audio controller's change signal leads to place() as well. Buttons are child items made once and
 * shown or hidden by place(), while title and texts are painted from what it stored. Code that
 * changes an input must therefore run refreshDerived before place().
 */
#include "editor/components/new_file_component.h"
#include "store/device.h"

#include "document/file_node.h"
#include "document_editor/component_styles.h"
#include "editor/components/attachment_reference.h"
#include "editor/components/block_button.h"
#include "editor/components/block_caret_edge.h"
#include "editor/components/file_audio_controller.h"
#include "editor/page/note_page_scene.h"
#include "editor/components/media_icons.h"
#include "editor/components/media_text.h"
#include "editor/components/progress_strip.h"
#include "l10n/s.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

namespace {

const QColor kRecordRed(0xFFE53935);
const QColor kRowGrey(0xFF757575);
constexpr double kIconLeft = 8;
constexpr double kIconBox = 30;
constexpr double kGap = 10;

QFont pixelFont(int size)
{
    QFont font;
    font.setPixelSize(size);
    return font;
}

} // namespace

// Copies what the block needs out of the node, so later code compares and lays out plain values.
// Gives nullopt when the node is not a file node, which updateContext passes on as false.
std::optional<FileBlockInputs> FileBlockInputs::from(const ComponentContext& context)
{
    const auto node = nodeAs<FileNode>(context.documentNode);
    if (!node)
        return std::nullopt;
    FileBlockInputs inputs;
    inputs.src = node->src();
    inputs.altText = node->altText();
    inputs.progress = node->progress();
    inputs.isLoading = node->isLoading();
    inputs.isRecord = node->isRecord();
    inputs.isRight = node->isRight();
    inputs.selected = context.nodeSelection.has_value();
    const QString type = Device::info().value(QStringLiteral("type")).toString();
    // Any other device type leaves the field at its default, and the block is laid out with its
    // actions on the title line.
    if (type == QLatin1String("Pad") || type == QLatin1String("Phone"))
        inputs.deviceType = type;
    const std::optional<SelectionStyle> style = selectionStyleOf(context);
    // Transparent stands for no selection style; paint() skips the fill when alpha is 0.
    inputs.selectionColor = style ? style->selectionColor : QColor(Qt::transparent);
    inputs.palette = context.palette;
    return inputs;
}

NewFileComponent::NewFileComponent(ComponentKeyPtr key, FileBlockInputs inputs, std::unique_ptr<FileBlockActions> actions)
    : BlockView(std::move(key)), m_inputs(std::move(inputs)), m_actions(std::move(actions))
{
    setAcceptedMouseButtons(Qt::NoButton);
    m_audio = new FileAudioController(*m_actions, this);
    connect(m_audio, &FileAudioController::changed, this, [this] {
        place();
        // Audio playing on a page stops as soon as its note is left.
        auto *page = qobject_cast<NotePageScene *>(scene());
        // The signal comes many times during playback. Remembering the page keeps each one from
        // adding another connection, while a block shown on a different page connects again. With
        // m_audio as context, the connection ends with the controller.
        if (m_audio->isPlaying() && page && page != m_pausesWith) {
            m_pausesWith = page;
            connect(page, &NotePageScene::retiring, m_audio, [audio = m_audio] { audio->setIsPlaying(false); });
        }
    });
    const S& s = S::current();
    m_cloud = makeButton(QStringLiteral("assets/images/offline.png"), 4, kMediaIconGrey, [this] {
        // Once uploaded, the button stays as a status icon and a press does nothing.
        if (!m_uploaded)
            m_actions->upload();
    });
    m_save = makeButton(QStringLiteral("assets/images/download.png"), 5, kMediaIconGrey, [this] { m_actions->saveAs(); });
    m_save->setToolTip(s.saveAs());
    m_background = makeButton(QStringLiteral("assets/images/read.png"), 5, kMediaIconGrey, [this] { m_actions->setPdfAsBg(); });
    m_background->setToolTip(s.setAsBackground());
    m_open = makeButton(QStringLiteral("assets/images/share.png"), 5, kMediaIconGrey,
                        [this] { m_actions->openWithOtherApp(); });
    m_open->setToolTip(s.openWithOtherApp());
    m_play = makeButton(QStringLiteral("play"), 5, kMediaIconGrey, [this] { m_audio->setIsPlaying(!m_audio->isPlaying()); });
    // A press stops when the controller allows it and starts when nothing is being recorded. While
    // recording that cannot be stopped yet, it is ignored.
    m_record = makeButton(QStringLiteral("assets/images/record_on.png"), 3, kRecordRed, [this] {
        if (m_audio->canStop())
            m_audio->stopRecord();
        else if (!m_audio->isRecording())
            m_audio->startRecord();
    });
    m_pauseResume = makeButton(QStringLiteral("pause"), 5, kRecordRed, [this] {
        if (m_audio->isRecording())
            m_audio->pauseRecord();
        else
            m_audio->resumeRecord();
    });
    m_progress = new ProgressStrip(this);
    m_caret = new BlockCaretEdge(this, this);
    // Needs m_cloud and m_caret, and place() needs every button and the progress strip, so both
    // come after all parts are made.
    refreshDerived();
    place();
    // After the first frame: the local source, and for a recording block the microphone question.
    QTimer::singleShot(0, this, [this] {
        // The source is read when the timer fires, so an update that came in between is used. With
        // `this` as context the timer is dropped if the block goes first.
        m_local = m_actions->reduceUrl(m_inputs.src);
        if (m_inputs.isRecord)
            m_audio->recordInit();
        place();
    });
}

// Left to its parent, the controller would go only in the base class destructor, after the
// members, m_actions among them, on which it was built.
NewFileComponent::~NewFileComponent()
{
    // The recording is finalised and the player disposed of before the buttons go.
    delete m_audio;
}

// Makes a hidden child button; place() decides when it shows and where.
BlockButton* NewFileComponent::makeButton(const QString& icon, double margin, const QColor& color,
                                          std::function<void()> action)
{
    auto* button = new BlockButton(icon, buttonSize, margin, color, this);
    button->setAction(std::move(action));
    button->setVisible(false);
    return button;
}

bool NewFileComponent::updateContext(const ComponentContext& context)
{
    std::optional<FileBlockInputs> inputs = FileBlockInputs::from(context);
    if (!inputs)
        return false;
    // Compared before m_inputs is replaced below, since afterwards the old source is gone. The
    // same holds for the height, as currentHeight() reads m_inputs.
    const bool sourceChanged = inputs->src != m_inputs.src;
    // The scene hears of a new height before the block takes it.
    if (heightFor(*inputs) != currentHeight())
        prepareGeometryChange();
    m_inputs = std::move(*inputs);
    refreshDerived();
    if (sourceChanged)
        m_local = m_actions->reduceUrl(m_inputs.src);
    place();
    return true;
}

// Recomputes what depends on the source, selection and palette. place() reads m_kind and m_isPdf
// from here, so it must run second.
void NewFileComponent::refreshDerived()
{
    m_kind = fileKindOf(m_inputs.src);
    m_isPdf = isPdfReference(m_inputs.src);
    const AttachmentReference parts = AttachmentReference::parse(m_inputs.src);
    // A reference with a single part counts as not uploaded, whatever that part is.
    m_uploaded = parts.partCount >= 2 && m_actions->host().isOnFileHost(parts.last);
    const S& s = S::current();
    m_cloud->setIcon(m_uploaded ? QStringLiteral("assets/images/cloud-done.png")
                                : QStringLiteral("assets/images/offline.png"));
    m_cloud->setToolTip(m_uploaded ? s.uploadedToCloud() : s.notUploadedClickToUpload());
    m_caret->setSelected(m_inputs.selected);
    m_caret->setIsRight(m_inputs.isRight);
    m_caret->setColor(m_actions->host().surfaceColor(m_inputs.palette));
}

QString NewFileComponent::title() const
{
    // Before the first second is counted, a recording block shows the plain title.
    if (m_inputs.isRecord && m_audio->seconds() > 0)
        return m_inputs.altText + QLatin1Char(' ') + formatDuration(m_audio->seconds());
    return m_inputs.altText;
}

QString NewFileComponent::sizeText() const
{
    const MediaBlockHost& host = m_actions->host();
    return attachmentSizeText(m_inputs.src, [&host](const QString& a) { return host.isOnFileHost(a); });
}

// The sign of the progress gives the direction: 0.4 is an upload, -0.4 a download, 0 neither.
// place() hands the strip the absolute value, so both fill it to 0.4.
QString NewFileComponent::transferLabel() const
{
    if (m_inputs.progress > 0)
        return S::current().uploading();
    if (m_inputs.progress < 0)
        return S::current().downloading();
    return QString();
}

QString NewFileComponent::recordStatus() const
{
    if (m_audio->isFinishing())
        return QString();
    // Checked before isRecording(), so the prompt stays until the first second is counted, even if
    // recording has begun.
    if (m_audio->seconds() == 0)
        return S::current().clickToRecord();
    return m_audio->isRecording() ? S::current().recording() : S::current().recordPaused();
}

// The texts beside the title as place() last left them; the title itself is not among them.
QStringList NewFileComponent::rowTexts() const
{
    QStringList texts;
    for (const TextPiece& piece : m_texts)
        texts << piece.text;
    return texts;
}

QList<BlockButton*> NewFileComponent::shownButtons() const
{
    return m_shown;
}

// Takes a bare name or a full path: "download" finds "assets/images/download.png". Hidden buttons
// are not searched, so null can also mean not shown now.
BlockButton* NewFileComponent::buttonWithIcon(const QString& icon) const
{
    for (BlockButton* button : m_shown)
        if (button->icon() == icon || button->icon() == QStringLiteral("assets/images/") + icon + QStringLiteral(".png"))
            return button;
    return nullptr;
}

void NewFileComponent::layoutToWidth(double width)
{
    // Must precede the change of m_width, because size() is computed from it.
    prepareGeometryChange();
    m_width = width;
    place();
}

QSizeF NewFileComponent::size() const
{
    return QSizeF(m_width, currentHeight());
}

bool NewFileComponent::isTouchLayout() const
{
    return m_inputs.deviceType == QLatin1String("Pad") || m_inputs.deviceType == QLatin1String("Phone");
}

// Takes the inputs as an argument so updateContext can ask for the height of a new set before
// adopting it. Only a selected block on a pad or phone gets the extra row.
double NewFileComponent::heightFor(const FileBlockInputs& inputs)
{
    const bool touch = inputs.deviceType == QLatin1String("Pad") || inputs.deviceType == QLatin1String("Phone");
    return touch && inputs.selected ? blockHeight + touchRowHeight : blockHeight;
}

double NewFileComponent::currentHeight() const
{
    return heightFor(m_inputs);
}

double NewFileComponent::currentTitleWidth() const
{
    return m_inputs.deviceType == QLatin1String("Phone") ? phoneTitleWidth : titleWidth;
}

// Builds the row from scratch on each call, so it can be repeated freely and keeps nothing from
// the last state. It does not announce a new height: callers call prepareGeometryChange before
// they change the size.
void NewFileComponent::place()
{
    const bool selected = m_inputs.selected;
    const bool loading = m_inputs.isLoading;
    const bool touch = isTouchLayout();
    const bool phone = m_inputs.deviceType == QLatin1String("Phone");
    const double titleLeft = kIconLeft + kIconBox + kGap;
    // The title line; the action row follows the title on it, or has a line of its own below.
    const double titleTop = topSpace;
    const double titleHeight = blockHeight - topSpace;
    // On touch devices the row starts at topSpace + (blockHeight - topSpace), which is
    // blockHeight: right below the title line.
    const double lineTop = touch ? titleTop + titleHeight : titleTop;
    const double lineHeight = touch ? touchRowHeight : titleHeight;
    const double centre = lineTop + lineHeight / 2;
    // Running left edge of the next item. With 8 + 30 + 10, titleLeft is 48; the touch row starts
    // there, the other layout a title width and a gap of 10 further on.
    double x = touch ? titleLeft : titleLeft + currentTitleWidth() + kGap;
    m_texts.clear();
    m_shown.clear();
    const QFont rowFont = pixelFont(12);
    const QFontMetricsF metrics(rowFont);
    // The order of these calls is the order on screen, from left to right.
    auto addButton = [&](BlockButton* button) {
        button->setPos(x, centre - buttonSize / 2);
        m_shown.append(button);
        x += buttonSize + 4;
    };
    auto addText = [&](const QString& text, const QColor& color) {
        if (text.isEmpty())
            return;
        // A text 50 wide gets a box of 52 and moves x by 62; an empty one takes no room, so
        // callers need not check.
        const double width = metrics.horizontalAdvance(text) + 2;
        m_texts.append({QRectF(x, lineTop, width, lineHeight), text, color});
        x += width + kGap;
    };

    // Tested before the file kind: a recording block keeps these controls even if its source is
    // already an audio file.
    if (m_inputs.isRecord) {
        const bool recording = m_audio->isRecording();
        const int seconds = m_audio->seconds();
        if (!m_audio->isFinishing()) {
            // At 0 seconds and idle there is only the start button; at 0 and recording only pause;
            // from the first second on, stop together with pause or resume.
            if (seconds > 0) {
                m_record->setIcon(QStringLiteral("assets/images/record_off.png"));
                addButton(m_record);
            } else if (!recording) {
                m_record->setIcon(QStringLiteral("assets/images/record_on.png"));
                addButton(m_record);
            }
            if (recording) {
                m_pauseResume->setIcon(QStringLiteral("pause"));
                addButton(m_pauseResume);
            } else if (seconds > 0) {
                m_pauseResume->setIcon(QStringLiteral("play"));
                addButton(m_pauseResume);
            }
        }
        if (loading)
            addText(transferLabel(), kRowGrey);
        addText(recordStatus(), kRecordRed);
    } else if (m_kind == FileKind::Audio) {
        if (phone) {
            // After the title, on its line.
            const QString size = sizeText();
            // Placed by hand since x and lineTop belong to the row below here. x is left alone, so
            // the row still begins at titleLeft.
            if (!size.isEmpty())
                m_texts.append({QRectF(titleLeft + currentTitleWidth() + kGap, titleTop,
                                       metrics.horizontalAdvance(size) + 2, titleHeight),
                                size, kRowGrey});
        } else {
            addText(sizeText(), kRowGrey);
        }
        if (selected && !loading) {
            addButton(m_cloud);
            addButton(m_save);
        }
        // Playing stays possible during a transfer, unlike the other actions. The open button has
        // its own check further down so that it comes after play.
        if (selected) {
            m_play->setIcon(m_audio->isPlaying() ? QStringLiteral("pause") : QStringLiteral("play"));
            addButton(m_play);
        }
        if (selected && !loading)
            addButton(m_open);
        if (loading)
            addText(transferLabel(), kRowGrey);
        addText(m_audio->positionText(), kRowGrey);
    } else {
        if (selected && !loading) {
            addButton(m_cloud);
            addButton(m_save);
            if (m_isPdf)
                addButton(m_background);
            addButton(m_open);
        }
        if (loading)
            addText(transferLabel(), kRowGrey);
    }
    if (touch && !selected) {
        // The action line shows only while the block is selected (the phone's size text stays).
        m_shown.clear();
        QList<TextPiece> kept;
        for (const TextPiece& piece : std::as_const(m_texts)) {
            // The phone's size text has its top at topSpace, above lineTop, and is kept; texts of
            // the action row start at lineTop and go.
            if (piece.rect.top() < lineTop)
                kept.append(piece);
        }
        m_texts = kept;
    }
    // A button missing from this list would never be shown, since makeButton hides it and
    // visibility is set nowhere else.
    for (BlockButton* button : {m_cloud, m_save, m_background, m_open, m_play, m_record, m_pauseResume})
        button->setVisible(m_shown.contains(button));

    const double titleCentre = titleTop + titleHeight / 2;
    m_progress->setVisible(loading);
    m_progress->setGeometry(QRectF(titleLeft, titleCentre + 12, currentTitleWidth(), 3));
    m_progress->setValue(qAbs(m_inputs.progress));
    // The caret edge has to follow a block that grew or shrank with its selection.
    m_caret->setHeight(currentHeight(), m_width);
    update();
}

void NewFileComponent::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF box(QPointF(), size());
    if (m_inputs.selected && m_inputs.selectionColor.alpha() > 0)
        painter->fillRect(box, m_inputs.selectionColor);
    const double lineHeight = blockHeight - topSpace;
    const double centre = topSpace + lineHeight / 2;
    const double iconSize = m_kind == FileKind::Audio ? 29 : 26;
    const QColor surface = m_actions->host().surfaceColor(m_inputs.palette);
    // Centres the icon in its 30 wide box: size 26 starts at 8 + 2 = 10, size 29 at 8.5.
    paintMediaIcon(painter, fileKindIcon(m_inputs.src),
                   QRectF(kIconLeft + (kIconBox - iconSize) / 2, centre - iconSize / 2, iconSize, iconSize), surface);
    const QFont titleFont = pixelFont(14);
    painter->setFont(titleFont);
    painter->setPen(m_inputs.palette.onSurface);
    // Shortened only for drawing; title() keeps the full text.
    const QString shown = QFontMetricsF(titleFont).elidedText(title(), Qt::ElideRight, currentTitleWidth());
    painter->drawText(QRectF(kIconLeft + kIconBox + kGap, topSpace, currentTitleWidth(), lineHeight),
                      Qt::AlignVCenter | Qt::AlignLeft, shown);
    painter->setFont(pixelFont(12));
    for (const TextPiece& piece : std::as_const(m_texts)) {
        painter->setPen(piece.color);
        painter->drawText(piece.rect, Qt::AlignVCenter | Qt::AlignLeft, piece.text);
    }
}

#include "moc_new_file_component.cpp"
