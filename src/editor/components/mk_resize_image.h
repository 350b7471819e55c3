#pragma once

#include "document_editor/component_key.h"
#include "editor/components/image_alt_text.h"
#include "editor/components/picture_source.h"
#include "editor/components/resize_drag.h"

#include <QFont>
#include <QColor>
#include <QImage>
#include <QGraphicsObject>
#include <QPointer>

#include <functional>
#include <optional>

class BlockButton;
class ProgressStrip;
class QGraphicsTextItem;
class VideoSurfaceItem;

// What the image block hands the resizable view.
struct ResizeImageInputs
{
    double width = 0;  // stored display width
    double height = 0; // stored display height (less 100 for a video)
    std::optional<double> aspectRatio; // height / width of the video once known
    bool uploaded = false;             // the reference points at the file host
    double progress = 0;               // upload progress; 0 when none runs
    bool toolsHidden = true;           // the block is not selected
    bool playing = false;              // the video plays
    ImageAltText::Align align = ImageAltText::Align::Center;
    QString caption;    // "placeholder" shows as empty
    QString sourceKind; // "link", "file", "oss" or "err"
    QColor outlineColor = QColor(0xFFF5F4F1); // the theme's outline colour (failed pictures)

    bool operator==(const ResizeImageInputs&) const = default;
};

struct ResizeImageCallbacks
{
    std::function<void(double width, double height)> sizeChanged;
    std::function<void()> play;
    std::function<void(ImageAltText::Align)> alignChanged;
    std::function<void()> refresh; // the block measured itself or failed to load
    std::function<void()> save;    // save as, or copy the link of a web picture
    std::function<void()> upload;
    std::function<void(const QImage&)> viewImage; // the full-screen viewer
    std::function<void()> geometryChanged; // this view's size changed: lay the block out again
};

// The display state of MKResizeImage.
struct ResizeImageState
{
    double displayWidth = 360;
    double displayHeight = 200;
    double maxWidth = 880;          // the measured width of the block's box
    std::optional<double> aspectRatio;
    bool loadFailed = false;
    double lastPointerX = 0;
    ImageAltText::Align align = ImageAltText::Align::Center;
};

// The picture or video of an image block at a size the user drags, keeping its aspect ratio,
// placed left, centred or right in the block's width, with its tool bar (viewer, alignments, save
// or copy link, cloud state and upload), caption, resize handle, play button and upload bar. It
// owns only its display state; the block stores size and alignment when this view reports them:
// at the end of a drag and on every alignment change (alignment first, then size).
class MKResizeImage : public QGraphicsObject
{
    Q_OBJECT
public:
    static constexpr double handleSize = 24;
    static constexpr double failedHeight = 300;
    static constexpr double toolBarHeight = 30;

    // `picture` (a picture) or `video` (a video surface; this view takes it as a child) is given.
    MKResizeImage(ComponentKeyPtr key, ResizeImageInputs inputs, ResizeImageCallbacks callbacks,
                  PictureSource* picture, VideoSurfaceItem* video, QGraphicsItem* parent = nullptr);
    ~MKResizeImage() override;

    // New inputs from the block; a changed stored size is taken over, and the block is measured
    // again (measureMs later).
    void setInputs(const ResizeImageInputs& inputs);
    [[nodiscard]] const ResizeImageInputs& inputs() const { return m_inputs; }
    [[nodiscard]] const ResizeImageState& state() const { return m_state; }

    // The aspect ratio in use: the known one, else the input one (which becomes known), else 0.75.
    double getPerTrue();
    // Measures the block's box measureMs later.
    void updateWidth();
    // The resize drag, x in this view's coordinates.
    void onPanStart(double x);
    void onPanUpdate(double x);
    void onPanEnd();
    // Reports the alignment and then the display size, and shows the new alignment.
    void changeImageAlign(ImageAltText::Align align);
    void openImageView();

    // Lays the view out in the block's content width.
    void layoutToWidth(double width);
    [[nodiscard]] QSizeF size() const;
    // The box of the picture or video inside this view.
    [[nodiscard]] QRectF mediaRect() const;

    // Parts, for tests and the block.
    [[nodiscard]] QList<BlockButton*> toolButtons() const { return m_tools; }
    [[nodiscard]] QGraphicsItem* resizeHandle() const;
    [[nodiscard]] BlockButton* playButton() const { return m_play; }
    [[nodiscard]] ProgressStrip* progressBar() const { return m_progress; }
    [[nodiscard]] QString shownCaption() const;
    [[nodiscard]] bool toolsShown() const;

    // The size as of the last rebuild, which tells the scene before it takes a new one.
    QRectF boundingRect() const override { return QRectF(QPointF(), m_reportedSize); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void measure();
    void pictureReady();
    void pictureFailed();
    void rebuild();
    void buildToolBar();
    double mediaLeft() const;

    ComponentKeyPtr m_key;
    ResizeImageInputs m_inputs;
    ResizeImageCallbacks m_callbacks;
    ResizeImageState m_state;
    ResizeDrag m_drag;
    QPointer<PictureSource> m_picture;
    VideoSurfaceItem* m_video;
    double m_width = 0;
    QSizeF m_reportedSize; // what boundingRect answers
    QImage m_scaled; // the picture at the size it was last painted at
    qint64 m_scaledFrom = 0;
    // While a resize drag runs: the picture scaled once to the largest size the drag can give it,
    // drawn at each frame's size; the exact size is scaled again once the drag ends.
    bool m_dragging = false;
    QImage m_dragPicture;
    qint64 m_dragPictureFrom = 0;
    QGraphicsItem* m_toolBar = nullptr;
    QList<BlockButton*> m_tools;
    QGraphicsTextItem* m_caption = nullptr;
    // The caption shortened to its 170 pixels, for the caption and font it was shortened for (a
    // resize drag rebuilds on every pointer move; the caption does not change meanwhile).
    QString m_elidedFrom;
    QFont m_elidedFont;
    QString m_elided;
    QGraphicsItem* m_handle = nullptr;
    BlockButton* m_play = nullptr;
    ProgressStrip* m_progress = nullptr;
};
