/*
 * Gives the media blocks a working host even when nothing is installed: lookups return empty
 * texts, editor calls do nothing and toasts go to the log. Subclasses override the virtual calls,
 * while the cloud and dialogs are swapped through setters that never leave a null pointer.
 */
#include "editor/components/media_block_host.h"

#include "editor/components/editor_components_log.h"
#include "editor/components/file_host.h"
#include "editor/components/audio_recorder_module.h"

MediaBlockHost::MediaBlockHost()
    : m_cloud(std::make_shared<AttachmentCloud>()), m_dialogs(std::make_shared<BlockDialogs>())
{
}

MediaBlockHost::~MediaBlockHost() = default;

QString MediaBlockHost::fileDirectory() const
{
    return QString();
}

QString MediaBlockHost::fileHostDomain() const
{
    return QString();
}

bool MediaBlockHost::isOnFileHost(const QString& address) const
{
    // The leading "::" picks the free function; without it the name would find this one-argument
    // member and not compile.
    return ::isOnFileHost(address, fileHostDomain());
}

QString MediaBlockHost::saveWithoutUploadFile(const QString&, std::optional<qint64>)
{
    return QString();
}

void MediaBlockHost::showToast(ToastKind kind, const QString& text, int)
{
    if (kind == ToastKind::Success)
        qCInfo(lcBlocks) << "toast:" << text;
    else
        qCWarning(lcBlocks) << "toast:" << text;
}

void MediaBlockHost::updateDocumentImage(const QString&) {}

void MediaBlockHost::switchOverLayerModel(bool) {}

void MediaBlockHost::setPdfAsBackground(const QString&) {}

QColor MediaBlockHost::surfaceColor(const EditorPalette& palette) const
{
    // The application theme's surface colour: black in the light themes, light grey in the dark.
    return palette.dark ? QColor(0xFFD1D1D1) : QColor(0xFF000000);
}

void MediaBlockHost::setCloud(std::shared_ptr<AttachmentCloud> cloud)
{
    // Null brings back a default object, because cloud() dereferences the pointer unchecked. A
    // reference taken from cloud() earlier can dangle once the replaced object loses its last
    // owner.
    m_cloud = cloud ? std::move(cloud) : std::make_shared<AttachmentCloud>();
}

void MediaBlockHost::setDialogs(std::shared_ptr<BlockDialogs> dialogs)
{
    m_dialogs = dialogs ? std::move(dialogs) : std::make_shared<BlockDialogs>();
}

std::unique_ptr<AudioRecorder> MediaBlockHost::makeRecorder()
{
    return AudioRecorderModule::makeRecorder();
}

MpvPlayer::Options MediaBlockHost::playerOptions(bool video) const
{
    MpvPlayer::Options options;
    options.video = video;
    return options;
}
