#pragma once

#include "document_editor/block_view.h"
#include "document_editor/editor_palette.h"
#include "editor/components/image_alt_text.h"
#include "editor/components/media_block_host.h"
#include "editor/components/mpv_player.h"
#include "editor/components/picture_source.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class BlockCaretEdge;
class ImageBlockActions;
class MKResizeImage;
class VideoSurfaceItem;

// What an image block shows, read from its node and context.
struct ImageBlockInputs
{
    QString reference; // the node's imageUrl
    ImageAltText alt;
    double progress = 0;
    bool selected = false;
    bool isRight = true;
    QColor selectionColor;
    EditorPalette palette;

    // From a context whose node is an ImageNode; none for any other node.
    [[nodiscard]] static std::optional<ImageBlockInputs> from(const ComponentContext& context);
};

// The view of an image node with media: a picture or a video stored as an attachment, or on the
// web. It works out where the media comes from ("link", "file", "oss" while only the cloud copy
// exists and is fetched, "err" when it cannot be found), fetches a cloud-only attachment, plays a
// video through libmpv (its frames painted by a VideoSurfaceItem; a new video plays its first
// second and stops on that frame), and hands the picture or video to MKResizeImage. While the
// media is missing or being fetched it shows a grey box that lets the user pick a replacement.
// The block shows the selection colour and a blinking caret edge while selected.
class ImageComponent : public QObject, public BlockView
{
    Q_OBJECT
public:
    static constexpr double missingWidth = 400;
    static constexpr double missingHeight = 300;
    static constexpr double videoHeightAllowance = 100;

    ImageComponent(ComponentKeyPtr key, ImageBlockInputs inputs, std::unique_ptr<ImageBlockActions> actions,
                   MediaBlockHostPtr host);
    ~ImageComponent() override;

    bool updateContext(const ComponentContext& context) override;
    void layoutToWidth(double width) override;
    QSizeF size() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // State, for the tests and the note page.
    [[nodiscard]] const QString& sourceKind() const { return m_sourceKind; }
    [[nodiscard]] const QString& resolvedSource() const { return m_resolvedSource; }
    [[nodiscard]] bool isVideo() const { return m_isVideo; }
    [[nodiscard]] bool isDownloading() const { return m_downloading; }
    [[nodiscard]] bool isPlaying() const { return m_isPlaying; }
    [[nodiscard]] bool isFirstPlay() const { return m_firstPlay; }
    [[nodiscard]] bool showsMissingBox() const;
    [[nodiscard]] MKResizeImage* resizeView() const { return m_resize; }
    [[nodiscard]] MpvPlayer* player() const { return m_player; }
    [[nodiscard]] VideoSurfaceItem* videoSurface() const { return m_surface; }
    [[nodiscard]] PictureSource* picture() const { return m_picture; }
    [[nodiscard]] BlockCaretEdge* caret() const { return m_caret; }
    [[nodiscard]] ImageBlockActions& actions() const { return *m_actions; }
    // The grey box's click (pick a replacement file).
    void clickMissingBox();
    // The play button.
    void play();
    // The data folder moved: a source in it is worked out again in the new folder. A picture or
    // video already open keeps what it shows (the same file, moved); only its path follows.
    void followDataFolder();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void rebuild();
    void resolveSource();
    void startFetch(const QString& address);
    void ensurePlayer();
    void ensurePicture();
    void onPlayingChanged(bool playing);
    void updateSize();
    [[nodiscard]] std::optional<double> videoRatio() const;

    ImageBlockInputs m_inputs;
    std::unique_ptr<ImageBlockActions> m_actions;
    MediaBlockHostPtr m_host;
    QString m_sourceKind = QStringLiteral("def");
    QString m_resolvedSource;
    QString m_lastReference;
    QString m_openedSource; // what the player or picture was given
    bool m_isVideo = false;
    bool m_onFileHost = false;
    bool m_downloading = false;
    bool m_isPlaying = false;
    bool m_firstPlay = true;
    bool m_firstPauseScheduled = false;
    int m_videoWidth = 0;
    int m_videoHeight = 0;
    double m_width = 0;
    QSizeF m_size;
    bool m_inLayout = false;
    bool m_relayoutPending = false;
    QPointer<PictureSource> m_picture;
    QPointer<MpvPlayer> m_player;
    VideoSurfaceItem* m_surface = nullptr;
    MKResizeImage* m_resize = nullptr;
    bool m_resizeHasVideo = false;
    QGraphicsItem* m_missingBox = nullptr;
    BlockCaretEdge* m_caret = nullptr;
    quint64 m_fetchGeneration = 0;
};
