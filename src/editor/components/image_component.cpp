/*
 * Turns an image node's reference into a picture, a video or a grey replacement box. Context
 * updates, finished fetches, play state and reported video sizes lead to rebuild(), which resolves
 * a changed reference, opens the media, feeds the resize view and recomputes the size. A
 * cloud-only attachment stays in the downloading state until the end of startFetch() resolves it
 * again. m_fetchGeneration drops results that belong to an earlier resolve, and m_openedSource
 * keeps repeated rebuilds from opening the same media twice. A changed size goes to the page as a
 * relayout request, except while the block is being laid out.
 */
#include "editor/components/image_component.h"

#include "document/image_node.h"
#include "document_editor/component_styles.h"
#include "editor/components/attachment_reference.h"
#include "editor/components/block_caret_edge.h"
#include "editor/components/block_view_support.h"
#include "editor/components/editor_components_log.h"
#include "editor/components/image_block_actions.h"
#include "editor/components/media_block_box.h"
#include "editor/components/media_block_rules.h"
#include "editor/components/media_icons.h"
#include "editor/components/mk_resize_image.h"
#include "editor/components/mpv_player.h"
#include "editor/components/picture_source.h"
#include "editor/components/video_surface_item.h"
#include "editor/page/note_page_scene.h"
#include "l10n/s.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QUrl>

namespace {

// The light-grey box of a picture or video that cannot be shown: a broken-image icon over the
// message; clicking either picks a replacement file.
class MissingMediaBox : public QGraphicsItem
{
public:
    explicit MissingMediaBox(ImageComponent* owner) : QGraphicsItem(owner), m_owner(owner)
    {
        setAcceptedMouseButtons(Qt::LeftButton);
        setAcceptHoverEvents(true);
    }

    QRectF boundingRect() const override
    {
        return QRectF(0, 0, ImageComponent::missingWidth, ImageComponent::missingHeight);
    }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        painter->fillRect(boundingRect(), QColor(0xFFEEEEEE));
        paintMediaIcon(painter, QStringLiteral("broken-image"), iconRect(), Qt::gray);
        QFont font = painter->font();
        font.setPixelSize(14);
        painter->setFont(font);
        painter->setPen(Qt::gray);
        painter->drawText(textRect(), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                          S::current().notUploadedClickToUpload1());
    }

    // With a box 400 wide the icon covers x 180 to 220 and y 110 to 150; the text starts at y 156,
    // so a 6 pixel gap between them does not react to clicks.
    QRectF iconRect() const { return QRectF(boundingRect().center().x() - 20, 110, 40, 40); }
    QRectF textRect() const { return QRectF(20, 156, ImageComponent::missingWidth - 40, 44); }
    bool isClickable(const QPointF& point) const
    {
        return iconRect().contains(point) || textRect().contains(point);
    }

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override
    {
        if (isClickable(event->pos()))
            setCursor(Qt::PointingHandCursor);
        else
            unsetCursor();
    }
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override
    {
        // A press outside the icon and text is ignored, so it goes on to the items below and this
        // box gets no release for it.
        event->setAccepted(event->button() == Qt::LeftButton && isClickable(event->pos()));
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override
    {
        // The button may have been dragged off the icon or text since the press; letting go there
        // cancels the click.
        if (!isClickable(event->pos()))
            return;
        // The call is queued so that it runs after this handler has returned: picking a file may
        // replace the block, and this box with it. The guarded pointer covers a block that is gone
        // by then.
        QPointer<ImageComponent> owner(m_owner);
        QMetaObject::invokeMethod(
            m_owner,
            [owner] {
                if (owner)
                    owner->clickMissingBox();
            },
            Qt::QueuedConnection);
    }

private:
    ImageComponent* m_owner;
};

} // namespace

// A context without a selection style yields a transparent selection colour, which paint()
// recognises by its zero alpha and skips.
std::optional<ImageBlockInputs> ImageBlockInputs::from(const ComponentContext& context)
{
    const auto node = nodeAs<ImageNode>(context.documentNode);
    if (!node)
        return std::nullopt;
    ImageBlockInputs inputs;
    inputs.reference = node->imageUrl();
    inputs.alt = ImageAltText::parse(node->altText());
    inputs.progress = node->progress();
    inputs.selected = context.nodeSelection.has_value();
    inputs.isRight = node->isRight();
    const std::optional<SelectionStyle> style = selectionStyleOf(context);
    inputs.selectionColor = style ? style->selectionColor : QColor(Qt::transparent);
    inputs.palette = context.palette;
    return inputs;
}

ImageComponent::ImageComponent(ComponentKeyPtr key, ImageBlockInputs inputs, std::unique_ptr<ImageBlockActions> actions,
                               MediaBlockHostPtr host)
    : BlockView(std::move(key)), m_inputs(std::move(inputs)), m_actions(std::move(actions)), m_host(std::move(host))
{
    setAcceptedMouseButtons(Qt::NoButton);
    // The caret and the grey box must exist before rebuild(), which uses both without a null
    // check.
    m_caret = new BlockCaretEdge(this, this);
    m_missingBox = new MissingMediaBox(this);
    m_missingBox->setVisible(false);
    rebuild();
}

// The player is a QObject child, and QObject is the first base, so it would be destroyed last,
// after BlockView has deleted the child items. Deleting it here reverses that order.
ImageComponent::~ImageComponent()
{
    // The player goes before the items that paint its frames.
    delete m_player.data();
}

// Returns false before touching any member, so a context that this view cannot show leaves it as
// it was.
bool ImageComponent::updateContext(const ComponentContext& context)
{
    std::optional<ImageBlockInputs> inputs = ImageBlockInputs::from(context);
    if (!inputs || inputs->reference.isEmpty())
        return false; // an empty block is the chooser
    m_inputs = std::move(*inputs);
    rebuild();
    return true;
}

// A running fetch counts as missing too, so the box is shown until the file has arrived.
bool ImageComponent::showsMissingBox() const
{
    return m_downloading || m_sourceKind == QLatin1String("err");
}

// Sets the kind and location for the current reference and cancels whatever an earlier resolve
// started. It opens no media itself; rebuild() does that from the members set here.
void ImageComponent::resolveSource()
{
    const QString reference = m_inputs.reference;
    m_lastReference = reference;
    m_isVideo = isVideoReference(reference);
    const AttachmentReference parts = AttachmentReference::parse(reference);
    m_onFileHost = parts.partCount >= 2 && m_host->isOnFileHost(parts.last);
    ++m_fetchGeneration; // a fetch for an earlier reference no longer counts
    m_downloading = false;
    if (reference.contains(QLatin1String("{Link}"))) {
        m_sourceKind = QStringLiteral("link");
        QString address = reference;
        // The marker with its slash is seven characters long. Without the slash nothing is cut,
        // and the scheme check below decides on the whole text.
        const qsizetype at = address.indexOf(QLatin1String("{Link}/"));
        if (at >= 0)
            address.remove(at, 7);
        // Only web addresses: the player would also open its own protocols (lavfi, edl, file...)
        // named by note text that may come from anywhere.
        const QString scheme = QUrl(address).scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
            qCWarning(lcBlocks) << "web media refused (not an http or https address):" << address;
            m_sourceKind = QStringLiteral("err");
            m_resolvedSource.clear();
            return;
        }
        m_resolvedSource = address;
        return;
    }
    const MediaBlockHost& host = *m_host;
    const AttachmentSource source = resolveAttachment(reference, host.fileDirectory(),
                                                      [&host](const QString& a) { return host.isOnFileHost(a); });
    switch (source.kind) {
    case AttachmentSource::Kind::Local:
        m_sourceKind = QStringLiteral("file");
        m_resolvedSource = source.location;
        break;
    case AttachmentSource::Kind::Cloud:
        m_sourceKind = QStringLiteral("oss");
        m_resolvedSource.clear();
        // The location stays empty during the fetch; m_downloading keeps rebuild() from resolving
        // again on that account.
        startFetch(source.location);
        break;
    case AttachmentSource::Kind::Refused:
        qCWarning(lcBlocks) << "image reference refused (outside the file folder):" << reference;
        Q_FALLTHROUGH();
    // References with the {Link} marker have returned above, so a Link result here comes from one
    // without it and is shown as missing.
    case AttachmentSource::Kind::Link:
    case AttachmentSource::Kind::Missing:
        m_sourceKind = QStringLiteral("err");
        m_resolvedSource.clear();
        break;
    }
}

// Waits a moment, fetches the address into the file folder, then looks the reference up again. The
// delay lets a quick change of reference cancel the fetch before it starts.
void ImageComponent::startFetch(const QString& address)
{
    m_downloading = true;
    const quint64 generation = m_fetchGeneration;
    QTimer::singleShot(MediaBlockTimings::fetchDelayMs, this, [this, address, generation] {
        // If the source was resolved again during the delay, the counter has moved on, say from 3
        // to 4, and the fetch that captured 3 is dropped.
        if (generation != m_fetchGeneration)
            return;
        QPointer<ImageComponent> self(this);
        // The fetch callback has no context object to tie it to the block, so it carries its own
        // guarded pointer and the generation. The success flag is ignored: what counts is whether
        // the file can now be found.
        auto finish = [self, generation](bool) {
            if (!self || generation != self->m_fetchGeneration)
                return;
            // The attachment is there now, or it is not.
            const MediaBlockHost& host = *self->m_host;
            const AttachmentSource source = resolveAttachment(self->m_lastReference, host.fileDirectory(), nullptr);
            self->m_downloading = false;
            // Any result other than a local file ends as "err", so a failed fetch is not repeated
            // by the rebuild that follows.
            if (source.kind == AttachmentSource::Kind::Local) {
                self->m_sourceKind = QStringLiteral("file");
                self->m_resolvedSource = source.location;
            } else {
                self->m_sourceKind = QStringLiteral("err");
                self->m_resolvedSource.clear();
            }
            self->rebuild();
        };
        const std::optional<QString> destination = fetchDestination(m_host->fileDirectory(), address);
        if (!destination) {
            qCWarning(lcBlocks) << "cloud address refused (no plain file name):" << address;
            finish(false);
            return;
        }
        m_host->cloud().fetch(address, *destination, nullptr,
                              [finish](bool ok, const QString&, const QString& message) {
                                  if (!ok)
                                      qCInfo(lcBlocks) << "fetch failed:" << message;
                                  finish(ok);
                              });
    });
}

// Loads the resolved picture once; rebuild() also runs for a mere selection change, and the
// comparison with m_openedSource makes those calls cheap.
void ImageComponent::ensurePicture()
{
    if (!m_picture)
        m_picture = new PictureSource(this);
    if (m_openedSource == m_resolvedSource)
        return;
    m_openedSource = m_resolvedSource;
    if (m_sourceKind == QLatin1String("link"))
        m_picture->loadUrl(m_resolvedSource);
    else
        m_picture->loadFile(m_resolvedSource);
}

// Creates the surface and player on first use and keeps both for later videos in this block.
void ImageComponent::ensurePlayer()
{
    if (m_downloading)
        return;
    if (!m_surface)
        m_surface = new VideoSurfaceItem(this);
    if (!m_player) {
        m_player = new MpvPlayer(m_host->playerOptions(true), this);
        connect(m_player, &MpvPlayer::playingChanged, this, &ImageComponent::onPlayingChanged);
        // The size is known only after the player has read the video; the rebuild then passes the
        // real aspect ratio to the resize view.
        connect(m_player, &MpvPlayer::videoSizeChanged, this, [this](const QSize& size) {
            m_videoWidth = size.width();
            m_videoHeight = size.height();
            rebuild();
        });
        m_surface->setPlayer(m_player);
        if (!m_player->isValid())
            qCWarning(lcBlocks) << "video cannot play:" << m_player->error();
    }
    // An invalid player is given nothing, and m_openedSource keeps its old value because nothing
    // was opened.
    if (m_openedSource != m_resolvedSource && m_player->isValid()) {
        m_openedSource = m_resolvedSource;
        m_player->open(m_resolvedSource);
    }
}

void ImageComponent::onPlayingChanged(bool playing)
{
    // A video playing on a page stops as soon as its note is left.
    auto *page = qobject_cast<NotePageScene *>(scene());
    // Playing can start many times on the same page; the unique connection keeps the pause from
    // being connected again each time.
    if (playing && page && m_player)
        connect(page, &NotePageScene::retiring, m_player, &MpvPlayer::pause, Qt::UniqueConnection);
    // During the first play m_isPlaying stays false, so the controls do not switch to the playing
    // state for the short preview.
    if (m_firstPlay) {
        // A new video plays its first second and stops on that frame.
        if (playing && !m_firstPauseScheduled) {
            m_firstPauseScheduled = true;
            QTimer::singleShot(MediaBlockTimings::firstPlayPauseMs, this, [this] {
                // Cleared before the pause, so the resulting change to not playing takes the
                // normal path below, where it equals m_isPlaying and causes no rebuild.
                m_firstPlay = false;
                if (m_player)
                    m_player->pause();
            });
        }
        return;
    }
    if (playing == m_isPlaying)
        return;
    m_isPlaying = playing;
    rebuild();
}

void ImageComponent::play()
{
    if (m_player)
        m_player->play();
}

void ImageComponent::followDataFolder()
{
    // Web links and cloud copies being fetched lie outside the folder.
    if (m_sourceKind != QLatin1String("file"))
        return;
    const QString was = m_resolvedSource;
    // Noted before resolveSource() overwrites the path: it tells whether the current file has
    // already been handed to the picture or player.
    const bool opened = !m_openedSource.isEmpty() && m_openedSource == was;
    resolveSource();
    if (m_resolvedSource == was)
        return;
    if (opened && m_sourceKind == QLatin1String("file")) {
        // Moving m_openedSource along with the path makes later rebuilds see the media as already
        // open, so a video is not restarted.
        m_openedSource = m_resolvedSource;
        if (m_picture && !m_isVideo)
            m_picture->followMovedFile(m_resolvedSource);
        return;
    }
    // Reached when the file was not yet open, or when the new folder has no local copy and the
    // block must show the grey box.
    rebuild();
}

void ImageComponent::clickMissingBox()
{
    m_actions->changeImageUrl(QStringLiteral("FILE"));
}

// Height over width, so a 1920 by 1080 video gives 0.5625; none until the player has reported a
// size.
std::optional<double> ImageComponent::videoRatio() const
{
    if (m_videoWidth > 0 && m_videoHeight > 0)
        return double(m_videoHeight) / m_videoWidth;
    return std::nullopt;
}

// Brings the child items in line with the members. It may be called at any time and repeats no
// finished work, but the order matters: source first, then media, then the resize view that shows
// it.
void ImageComponent::rebuild()
{
    if (m_inputs.reference.isEmpty())
        return;
    const bool changed = m_inputs.reference != m_lastReference;
    // A source that failed or is being fetched is not resolved again for the same reference; a
    // changed reference is resolved in any case.
    if (changed || (m_resolvedSource.isEmpty() && m_sourceKind != QLatin1String("err") && !m_downloading))
        resolveSource();

    m_caret->setSelected(m_inputs.selected);
    m_caret->setIsRight(m_inputs.isRight);
    m_caret->setColor(m_host->surfaceColor(m_inputs.palette));

    const bool missing = showsMissingBox();
    if (!missing) {
        // Must come before the resize view is made, which is handed the picture or the surface
        // created here.
        if (m_isVideo)
            ensurePlayer();
        else
            ensurePicture();
        ResizeImageInputs in;
        in.width = m_inputs.alt.width;
        // The stored height of a video includes the allowance of 100, so a stored 400 reaches the
        // resize view as 300.
        in.height = m_inputs.alt.height - (m_isVideo ? videoHeightAllowance : 0);
        in.aspectRatio = m_isVideo ? videoRatio() : std::nullopt;
        in.uploaded = m_onFileHost;
        in.progress = m_inputs.progress;
        in.toolsHidden = !m_inputs.selected;
        in.playing = m_isPlaying;
        in.align = m_inputs.alt.align;
        in.caption = m_inputs.alt.caption;
        in.sourceKind = m_sourceKind;
        in.outlineColor = m_inputs.palette.outline;
        // A resize view is made for either a picture or a video, so a change between the two needs
        // a new one. The surface is taken back first, since deleting an item deletes its children
        // and m_surface would then dangle.
        if (m_resize && m_resizeHasVideo != m_isVideo) {
            if (m_surface)
                m_surface->setParentItem(this);
            delete m_resize;
            m_resize = nullptr;
        }
        if (!m_resize) {
            ResizeImageCallbacks callbacks;
            callbacks.sizeChanged = [this](double w, double h) { m_actions->changeImageSize(w, h); };
            callbacks.alignChanged = [this](ImageAltText::Align a) { m_actions->changeImageAlign(a); };
            callbacks.refresh = [this] { m_actions->updateNode(); };
            callbacks.save = [this] { m_actions->downLoadImage(m_sourceKind); };
            callbacks.upload = [this] { m_actions->upLoadImage(m_sourceKind); };
            callbacks.play = [this] { play(); };
            callbacks.viewImage = [this](const QImage& image) { m_host->dialogs().showImage(image); };
            callbacks.geometryChanged = [this] { updateSize(); };
            m_resize = new MKResizeImage(componentKey(), in, std::move(callbacks), m_isVideo ? nullptr : m_picture.data(),
                                         m_isVideo ? m_surface : nullptr, this);
            m_resizeHasVideo = m_isVideo;
            // A new view has missed the earlier layout calls, so it is given the width last laid
            // out.
            m_resize->layoutToWidth(m_width);
        } else {
            m_resize->setInputs(in);
        }
    }
    // While the box is shown the resize view is hidden, not deleted, and keeps its last inputs
    // until the media is available again.
    if (m_resize)
        m_resize->setVisible(!missing);
    if (m_surface)
        m_surface->setVisible(!missing && m_isVideo);
    m_missingBox->setVisible(missing);
    updateSize();
    update();
}

// m_inLayout covers the resize view's layout as well, because its geometryChanged callback also
// ends in updateSize(); a relayout request from inside a layout would start the work over.
void ImageComponent::layoutToWidth(double width)
{
    m_inLayout = true;
    m_width = width;
    if (m_resize)
        m_resize->layoutToWidth(width);
    updateSize();
    m_inLayout = false;
}

// The block takes the full width it was given; its height comes from the resize view, or is 300
// for the grey box.
void ImageComponent::updateSize()
{
    const bool missing = showsMissingBox();
    const double height = missing || !m_resize ? missingHeight : m_resize->size().height();
    double left = 0;
    if (missing) {
        // In a block 700 wide the 400 wide box leaves 300 free, so it stands at 150 when centred
        // and at 300 when right-aligned. In a narrower block nothing is free and it stays at 0.
        const double free = qMax(0.0, m_width - missingWidth);
        if (m_inputs.alt.align == ImageAltText::Align::Center)
            left = free / 2;
        else if (m_inputs.alt.align == ImageAltText::Align::Right)
            left = free;
    }
    m_missingBox->setPos(left, 0);
    const QSizeF size(m_width, height);
    if (size == m_size)
        return;
    // The scene has to hear of the change before the size is altered, or it would keep a stale
    // index and leave traces of the old area.
    prepareGeometryChange();
    m_size = size;
    m_caret->setHeight(size.height(), size.width());
    // A request that cannot be delivered is remembered, and itemChange() repeats it once the block
    // enters a scene.
    if (!m_inLayout && !requestBlockRelayout(this, componentKey()->nodeId()))
        m_relayoutPending = true;
}

QSizeF ImageComponent::size() const
{
    return m_size;
}

QVariant ImageComponent::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemSceneHasChanged && m_relayoutPending && scene()) {
        if (requestBlockRelayout(this, componentKey()->nodeId()))
            m_relayoutPending = false;
    }
    return BlockView::itemChange(change, value);
}

// Fills only the background; the caret, grey box and media are child items and paint themselves on
// top.
void ImageComponent::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_inputs.selected && m_inputs.selectionColor.alpha() > 0)
        painter->fillRect(boundingRect(), m_inputs.selectionColor);
}

#include "moc_image_component.cpp"
