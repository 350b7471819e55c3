/*
 * Shows a picture or a video in an editor block, with caption, tool bar, resize handle, play
 * button and progress strip laid over it. m_inputs holds the values given by the owner and m_state
 * what is shown now; dragging and measuring change m_state, and results go back through the
 * callbacks. Changes to what is shown end in rebuild(), which places the child items and reports a
 * new outer size. paint() then draws the picture from cached scaled copies.
 */
#include "editor/components/mk_resize_image.h"

#include "editor/components/block_button.h"
#include "editor/components/media_block_host.h"
#include "editor/components/media_icons.h"
#include "editor/components/picture_source.h"
#include "editor/components/progress_strip.h"
#include "editor/components/video_surface_item.h"
#include "l10n/s.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QPainter>
#include <QTextDocument>
#include <QTimer>

namespace {


// The white box at the bottom-right corner that resizes the picture when dragged.
class ResizeHandle : public QGraphicsItem
{
public:
    explicit ResizeHandle(MKResizeImage* owner) : QGraphicsItem(owner), m_owner(owner)
    {
        setAcceptedMouseButtons(Qt::LeftButton);
        setCursor(Qt::SizeFDiagCursor);
    }

    QRectF boundingRect() const override
    {
        return QRectF(0, 0, MKResizeImage::handleSize, MKResizeImage::handleSize);
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        painter->fillRect(boundingRect(), Qt::white);
        paintMediaIcon(painter, QStringLiteral("assets/images/resize.png"), boundingRect().adjusted(4, 4, -4, -4),
                       kMediaIconGrey);
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        // The handle moves with the picture's corner during a drag, so its own coordinates would
        // shift under the pointer. The owner's coordinates stay put.
        m_owner->onPanStart(m_owner->mapFromScene(event->scenePos()).x());
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override
    {
        m_owner->onPanUpdate(m_owner->mapFromScene(event->scenePos()).x());
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent*) override { m_owner->onPanEnd(); }

private:
    MKResizeImage* m_owner;
};

// The white strip that holds the tool bar's entries.
class ToolStrip : public QGraphicsRectItem
{
public:
    explicit ToolStrip(QGraphicsItem* parent) : QGraphicsRectItem(parent)
    {
        setPen(Qt::NoPen);
        setBrush(Qt::white);
        setAcceptedMouseButtons(Qt::LeftButton); // a press between entries does not reach the editor
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override { event->accept(); }
};

} // namespace

// The child items must exist before the first rebuild(), which uses them without null checks. That
// is why the picture's state is looked at only near the end.
MKResizeImage::MKResizeImage(ComponentKeyPtr key, ResizeImageInputs inputs, ResizeImageCallbacks callbacks,
                             PictureSource* picture, VideoSurfaceItem* video, QGraphicsItem* parent)
    : QGraphicsObject(parent), m_key(std::move(key)), m_inputs(std::move(inputs)), m_callbacks(std::move(callbacks)),
      m_picture(picture), m_video(video)
{
    // Presses on the picture itself pass through to what lies below; only the child items that
    // accept buttons take them.
    setAcceptedMouseButtons(Qt::NoButton);
    setFlag(ItemHasNoContents, false);
    // Until the block is measured the stored width may exceed it: nothing is drawn past the block.
    setFlag(ItemClipsChildrenToShape);
    // Start: the given ratio when there is no picture, the picture's own once decoded.
    if (!m_picture && m_inputs.aspectRatio && *m_inputs.aspectRatio > 0)
        m_state.aspectRatio = m_inputs.aspectRatio;
    if (m_picture) {
        connect(m_picture, &PictureSource::ready, this, &MKResizeImage::pictureReady);
        connect(m_picture, &PictureSource::failed, this, &MKResizeImage::pictureFailed);
    }
    // The stored width is not yet limited to the block here; measure() does that once the block
    // has a width.
    m_state.displayWidth = m_inputs.width;
    m_state.displayHeight = m_inputs.height;
    m_state.align = m_inputs.align;
    if (m_video)
        m_video->setParentItem(this);

    // Shown, not selectable: selecting would take the keyboard focus from the editor, which then
    // drops its selection and with it this block's tools and caption.
    m_caption = new QGraphicsTextItem(this);
    m_caption->setAcceptedMouseButtons(Qt::NoButton);
    m_caption->setDefaultTextColor(Qt::gray);
    QFont captionFont = m_caption->font();
    captionFont.setPixelSize(12);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    m_caption->setFont(captionFont);
    // Without a margin the text starts exactly where rebuild() places the caption.
    m_caption->document()->setDocumentMargin(0);

    buildToolBar();
    m_handle = new ResizeHandle(this);
    m_play = new BlockButton(QStringLiteral("assets/images/play_video.png"), 40, 0, Qt::white, this);
    m_play->setAction([this] {
        if (m_callbacks.play)
            m_callbacks.play();
    });
    m_progress = new ProgressStrip(this);
    m_progress->setToolTip(S::current().uploadingDontClose());

    // A picture that finished before the signals were connected is caught up with here.
    if (m_picture && m_picture->state() == PictureSource::State::Ready)
        pictureReady();
    else if (m_picture && m_picture->state() == PictureSource::State::Failed)
        pictureFailed();
    rebuild();
    updateWidth();
}

MKResizeImage::~MKResizeImage() = default;

void MKResizeImage::buildToolBar()
{
    auto* strip = new ToolStrip(this);
    m_toolBar = strip;
    const S& s = S::current();
    auto add = [&](const QString& icon, double margin, const QString& tooltip, std::function<void()> action) {
        auto* button = new BlockButton(icon, toolBarHeight, margin, kMediaIconGrey, strip);
        button->setToolTip(tooltip);
        button->setAction(std::move(action));
        // The entry count gives the position: the third button finds two entries and sits at 2 *
        // toolBarHeight. m_tools must therefore be empty when building starts.
        button->setPos(m_tools.size() * toolBarHeight, 0);
        m_tools.append(button);
        return button;
    };
    if (!m_video)
        add(QStringLiteral("assets/images/zoom-out.png"), 4, QString(), [this] { openImageView(); });
    add(QStringLiteral("assets/images/toleft.png"), 5, QString(),
        [this] { changeImageAlign(ImageAltText::Align::Left); });
    add(QStringLiteral("assets/images/tocenter.png"), 5, QString(),
        [this] { changeImageAlign(ImageAltText::Align::Center); });
    add(QStringLiteral("assets/images/toright.png"), 5, QString(),
        [this] { changeImageAlign(ImageAltText::Align::Right); });
    // For a link, the save entry becomes "copy link" and the cloud entry shows as uploaded
    // whatever the uploaded flag says. The callbacks stay the same.
    const bool link = m_inputs.sourceKind == QLatin1String("link");
    add(link ? QStringLiteral("assets/images/copy.png") : QStringLiteral("assets/images/download.png"), 5,
        link ? s.copyLink1() : s.saveAs(), [this] {
            if (m_callbacks.save)
                m_callbacks.save();
        });
    const bool uploaded = m_inputs.uploaded || link;
    add(uploaded ? QStringLiteral("assets/images/cloud-done.png") : QStringLiteral("assets/images/offline.png"), 2,
        uploaded ? s.uploadedToCloud() : s.notUploadedClickToUpload(), [this] {
            if (m_callbacks.upload)
                m_callbacks.upload();
        });
    strip->setRect(0, 0, m_tools.size() * toolBarHeight, toolBarHeight);
}

// Only values that differ from the previous inputs are carried into m_state, so a mere progress
// update does not undo a size reached by dragging.
void MKResizeImage::setInputs(const ResizeImageInputs& inputs)
{
    const ResizeImageInputs old = m_inputs;
    m_inputs = inputs;
    if (inputs.width != old.width || inputs.height != old.height) {
        // A stored size changed from outside (undo, another view): show it.
        m_state.displayWidth = qMin(inputs.width, m_state.maxWidth);
        // With a known ratio the stored height is ignored: width 400 and ratio 0.5 give 200. It
        // counts only while no ratio is known.
        m_state.displayHeight = m_state.aspectRatio ? m_state.displayWidth * *m_state.aspectRatio : inputs.height;
    }
    if (inputs.align != old.align)
        m_state.align = inputs.align;
    if (inputs.sourceKind != old.sourceKind || inputs.uploaded != old.uploaded) {
        // The save and cloud entries depend on them.
        m_tools.clear();
        // The buttons are children of the strip and go with it, so the list of them has to be
        // emptied before this.
        delete m_toolBar;
        buildToolBar();
    }
    rebuild();
    updateWidth();
}

// Height divided by width, from the first source that has it: the ratio in use, then the one from
// the inputs, which is remembered. The 0.75 fallback is not stored, so pictureReady() can still
// replace it with the picture's real ratio.
double MKResizeImage::getPerTrue()
{
    if (m_state.aspectRatio && *m_state.aspectRatio > 0)
        return *m_state.aspectRatio;
    if (m_inputs.aspectRatio && *m_inputs.aspectRatio > 0) {
        m_state.aspectRatio = m_inputs.aspectRatio;
        return *m_state.aspectRatio;
    }
    return 0.75;
}

// The timer is bound to this object, so a measurement still pending when the item is destroyed
// does not run.
void MKResizeImage::updateWidth()
{
    // Each call measures on its own; only a changed block width has an effect.
    QTimer::singleShot(MediaBlockTimings::measureMs, this, &MKResizeImage::measure);
}

void MKResizeImage::measure()
{
    if (!m_key || !m_key->item())
        return;
    const double width = m_key->item()->boundingRect().width();
    // An unchanged width ends here, which also keeps the refresh callback from being called again
    // and again for the same block size.
    if (width <= 0 || width == m_state.maxWidth)
        return;
    m_state.maxWidth = width;
    const double ratio = getPerTrue();
    // Starts from the stored width, not the shown one, so a picture can grow back: stored at 400
    // and cut to 300 by a narrow block, it returns to 400 when the block widens to 500.
    m_state.displayWidth = qMin(m_inputs.width, m_state.maxWidth);
    m_state.displayHeight = m_state.displayWidth * ratio;
    rebuild();
    if (m_callbacks.refresh)
        m_callbacks.refresh();
}

void MKResizeImage::pictureReady()
{
    if (!m_picture)
        return;
    const QSize pixels = m_picture->pixelSize();
    // A ratio already known wins over the picture's own. Otherwise 800 x 600 pixels give 0.75, and
    // a shown width of 400 gets a height of 300. The width check avoids a division by zero.
    if (!m_state.aspectRatio && pixels.width() > 0) {
        m_state.aspectRatio = double(pixels.height()) / pixels.width();
        m_state.displayHeight = m_state.displayWidth * *m_state.aspectRatio;
    }
    m_state.loadFailed = false;
    rebuild();
}

void MKResizeImage::pictureFailed()
{
    m_state.loadFailed = true;
    // Drops an alignment that was only shown here and goes back to the one in the inputs.
    m_state.align = m_inputs.align;
    rebuild();
    if (m_callbacks.refresh)
        m_callbacks.refresh();
}

void MKResizeImage::onPanStart(double x)
{
    m_state.lastPointerX = x;
    m_drag.start(x);
    m_dragging = true;
}

// m_state is copied into the drag before each step, so a size changed by measure() or setInputs()
// during the drag is taken up. The result is copied back only when the step is accepted; otherwise
// the shown size and the last pointer position stay as they were.
void MKResizeImage::onPanUpdate(double x)
{
    m_drag.displayWidth = m_state.displayWidth;
    m_drag.displayHeight = m_state.displayHeight;
    m_drag.lastX = m_state.lastPointerX;
    if (!m_drag.update(x, m_state.maxWidth, getPerTrue()))
        return;
    m_state.displayWidth = m_drag.displayWidth;
    m_state.displayHeight = m_drag.displayHeight;
    m_state.lastPointerX = m_drag.lastX;
    rebuild();
}

// The size is reported once, at the end of the drag, not for each move. Dropping the drag's
// picture frees its memory, and the next paint scales to the final size.
void MKResizeImage::onPanEnd()
{
    m_dragging = false;
    m_dragPicture = QImage();
    update();
    if (m_callbacks.sizeChanged)
        m_callbacks.sizeChanged(m_state.displayWidth, m_state.displayHeight);
    updateWidth();
}

// Reports the shown size along with the alignment: a picture stored 800 wide but limited to a 600
// wide block is reported as 600. Both callbacks run before m_state takes the new alignment.
void MKResizeImage::changeImageAlign(ImageAltText::Align align)
{
    if (m_callbacks.alignChanged)
        m_callbacks.alignChanged(align);
    if (m_callbacks.sizeChanged)
        m_callbacks.sizeChanged(m_state.displayWidth, m_state.displayHeight);
    m_state.align = align;
    rebuild();
}

void MKResizeImage::openImageView()
{
    // The viewer gets the decoded image, so the button does nothing while the picture is loading
    // or after it failed.
    if (m_picture && m_picture->state() == PictureSource::State::Ready && m_callbacks.viewImage)
        m_callbacks.viewImage(m_picture->image());
}

void MKResizeImage::layoutToWidth(double width)
{
    if (width == m_width)
        return;
    m_width = width;
    rebuild();
}

// As wide as the block, not the picture; a failed picture takes a fixed height in place of its
// own.
QSizeF MKResizeImage::size() const
{
    return QSizeF(m_width, m_state.loadFailed ? failedHeight : m_state.displayHeight);
}

double MKResizeImage::mediaLeft() const
{
    // In a block 600 wide, a picture 400 wide leaves 200 free: left starts at 0, centre at 100,
    // right at 200. A picture wider than the block makes this negative, and qMax then keeps it at
    // the left edge.
    const double free = m_width - m_state.displayWidth;
    switch (m_state.align) {
    case ImageAltText::Align::Left:
        return 0;
    case ImageAltText::Align::Right:
        return qMax(0.0, free);
    case ImageAltText::Align::Center:
        break;
    }
    return qMax(0.0, free / 2);
}

QRectF MKResizeImage::mediaRect() const
{
    return QRectF(mediaLeft(), 0, m_state.displayWidth, m_state.loadFailed ? failedHeight : m_state.displayHeight);
}

QGraphicsItem* MKResizeImage::resizeHandle() const
{
    return m_handle;
}

QString MKResizeImage::shownCaption() const
{
    // The word "placeholder" stands for having no caption and is not shown.
    return m_inputs.caption == QLatin1String("placeholder") ? QString() : m_inputs.caption;
}

bool MKResizeImage::toolsShown() const
{
    return !m_inputs.toolsHidden;
}

// Places the child items from m_state and m_inputs. It runs on each accepted drag step, so costly
// work here should be cached. It can be called repeatedly: without a size change it only
// repositions and repaints.
void MKResizeImage::rebuild()
{
    const QRectF media = mediaRect();
    const bool tools = toolsShown();
    if (m_video) {
        m_video->setPos(media.topLeft());
        m_video->setSize(media.size());
    }
    // Caption: 180 by 24 at the top-left corner, 10 in from the left and 4 from the top.
    const QString caption = shownCaption();
    m_caption->setVisible(tools && !caption.isEmpty());
    if (m_caption->isVisible()) {
        const QFont font = m_caption->font();
        // Measuring text is slow compared with moving an item, so the shortened caption is kept
        // until the text or font changes. The limit of 170 does not depend on the picture's width,
        // so resizing does not invalidate it.
        if (m_elided.isNull() || caption != m_elidedFrom || font != m_elidedFont) {
            m_elided = QFontMetricsF(font).elidedText(caption, Qt::ElideRight, 170);
            m_elidedFrom = caption;
            m_elidedFont = font;
            if (m_caption->toPlainText() != m_elided)
                m_caption->setPlainText(m_elided);
        }
        m_caption->setPos(media.left() + 10, media.top() + 4);
    }
    m_toolBar->setVisible(tools);
    m_toolBar->setPos(media.right() - m_toolBar->boundingRect().width(), media.top());
    m_handle->setVisible(tools);
    m_handle->setPos(media.right() - handleSize, media.bottom() - handleSize);
    // Only a video that is not playing and has no "unavailable" text gets the button.
    m_play->setVisible(m_video && !m_inputs.playing && m_video->unavailableText().isEmpty());
    // 20 is half of the 40 wide button: a picture at 100 that is 400 wide puts it at 100 + 200 -
    // 20 = 280.
    m_play->setPos(media.left() + media.width() / 2 - 20, media.top() + media.height() / 2 - 20);
    // Zero hides the strip; a negative progress is shown by its absolute value.
    m_progress->setVisible(m_inputs.progress != 0);
    m_progress->setGeometry(QRectF(media.left(), media.bottom() - 4, media.width(), 4));
    m_progress->setValue(qAbs(m_inputs.progress));

    const QSizeF now = size();
    // Only the outer size counts, so a new alignment moves the picture without telling the owner.
    // The new size is stored before the callback, so a rebuild() started from within it finds
    // nothing changed and does not call back again.
    if (now != m_reportedSize) {
        prepareGeometryChange();
        m_reportedSize = now;
        if (m_callbacks.geometryChanged)
            m_callbacks.geometryChanged();
    }
    update();
}

void MKResizeImage::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF media = mediaRect();
    // Keeps a picture that is still wider than the block from being painted past its edge.
    painter->setClipRect(boundingRect(), Qt::IntersectClip);
    if (m_state.loadFailed) {
        painter->fillRect(media, m_inputs.outlineColor);
        painter->setPen(QPen(m_inputs.outlineColor, 1.6));
        painter->drawRect(media.adjusted(0.8, 0.8, -0.8, -0.8));
        const QRectF icon(media.center().x() - 20, media.center().y() - 34, 40, 40);
        paintMediaIcon(painter, QStringLiteral("broken-image"), icon, Qt::gray);
        QFont font = painter->font();
        font.setPixelSize(14);
        painter->setFont(font);
        painter->setPen(Qt::gray);
        painter->drawText(QRectF(media.left(), icon.bottom() + 6, media.width(), 24), Qt::AlignHCenter | Qt::AlignTop,
                          S::current().exportTip19());
        return;
    }
    // The video is a child item and draws itself.
    if (m_video)
        return;
    if (m_picture && m_picture->state() == PictureSource::State::Ready) {
        // Scaling a large picture on every repaint is slow: keep it scaled to the size it is shown
        // at (page zoom and device pixels included) until that changes.
        const QImage& source = m_picture->image();
        const double scale = painter->worldTransform().m11() * painter->device()->devicePixelRatioF();
        // Scaling only goes down: 400 x 300 at scale 2 asks for 800 x 600, but a 640 x 480 source
        // stays as it is and drawImage() stretches it.
        const QSize target = (media.size() * scale).toSize().boundedTo(source.size());
        if (target.isEmpty())
            return;
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        if (m_dragging) {
            // Each frame of a drag has another size: scaling the (up to 4096 pixels wide) source
            // for each would take longer than a frame. The drag's picture is scaled once.
            const double widest = qMax(m_state.maxWidth, media.width());
            // The drag's copy is made for the widest size the picture can reach, keeping its
            // proportions: 300 x 150 in a block 600 wide gives 600 x 300 at scale 1. Later frames
            // then only shrink it.
            const QSize dragTarget = (QSizeF(widest, widest * media.height() / qMax(1.0, media.width())) * scale)
                                         .toSize()
                                         .boundedTo(source.size());
            // Made anew when there is none, when the source image changed, or when the copy is too
            // narrow, for instance after zooming in during the drag. The smaller of both widths is
            // compared so that a copy already at its limit is not rebuilt on each frame.
            if (m_dragPicture.isNull() || m_dragPictureFrom != source.cacheKey()
                || m_dragPicture.width() < qMin(target.width(), dragTarget.width())) {
                m_dragPicture = source.size() == dragTarget || dragTarget.isEmpty()
                    ? source
                    : source.scaled(dragTarget, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                m_dragPictureFrom = source.cacheKey();
            }
            painter->drawImage(media, m_dragPicture);
            return;
        }
        // The cache key tells a replaced image from the old one even when both have the same size.
        if (m_scaled.size() != target || m_scaledFrom != source.cacheKey()) {
            // At equal size the source is used directly; QImage shares its pixels, so this costs
            // no copy.
            m_scaled = source.size() == target ? source
                                               : source.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            m_scaledFrom = source.cacheKey();
        }
        painter->drawImage(media, m_scaled);
    } else {
        // Until the picture is decoded, its area is filled with a plain colour.
        painter->fillRect(media, m_inputs.outlineColor);
    }
}

#include "moc_mk_resize_image.cpp"
