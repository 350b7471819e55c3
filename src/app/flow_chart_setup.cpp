/*
 * Connects the flowchart editor to the application. The two "with" functions wrap the canvas
 * factory and layer controls they are given, while installFlowChartPictures() registers one
 * service object through which the flowchart's pictures reach the note store, the cloud and the
 * workspace's toasts. That object checks for a missing store, cloud or workspace at each use and
 * then returns an empty text, does nothing or falls back to the base class.
 */
#include "app/flow_chart_setup.h"

#include "cloud/cloud_api.h"
#include "flow_editor/flow_editor_parts.h"
#include "flow_editor/image/flow_image_services.h"
#include "store/note_machine.h"
#include "store/note_services.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

#include <QDir>
#include <QPointer>
#include <QUrl>

namespace {

// A name we may create in the attachment folder.
bool isStorableName(const QString &name)
{
    // Refusing separators and ".." keeps the file inside the folder. The test is for the two dots
    // anywhere, so "a..b.png" is refused as well.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QLatin1String("..")) && !name.contains(QChar(0));
}

// Does not own the note store: the QPointer turns null when the store is destroyed, hence the
// check in each method that uses it. The cloud is shared and may be null from the start.
class AppFlowImageServices final : public FlowImageServices
{
public:
    AppFlowImageServices(NoteMachine &notes, std::shared_ptr<CloudApi> cloud,
                         std::function<WorkspaceContext *()> workspace)
        : m_notes(&notes)
        , m_cloud(std::move(cloud))
        , m_workspace(std::move(workspace))
    {
    }

    QString fileDirectory() const override
    {
        return m_notes && !m_notes->localPath.isEmpty() ? m_notes->localPath + QStringLiteral("/file") : QString();
    }
    QString fileHostDomain() const override
    {
        if (!m_notes)
            return QString();
        const QUrl url(m_notes->fileHostUrl.trimmed());
        // A setting without a scheme parses as a path with no host; the trimmed text itself is
        // then the answer.
        return url.host().isEmpty() ? m_notes->fileHostUrl.trimmed() : url.host();
    }
    QString fileHostBase() const override
    {
        if (!m_notes)
            return QString();
        QString base = m_notes->fileHostUrl.trimmed();
        // Trailing slashes go because getOssFilePath() adds its own separator.
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        return base;
    }
    QString saveWithoutUploadFile(const QString &path) override
    {
        return m_notes ? m_notes->saveWithoutUploadFile(path) : QString();
    }
    QString getOssFilePath(const QString &name) const override
    {
        if (!m_notes || !m_cloud || !isStorableName(name))
            return QString();
        // Asked only after the cheaper checks have passed; any status but "OK" means no address.
        if (m_cloud->verifyCloud(*m_notes).value(QStringLiteral("status")).toString() != QLatin1String("OK"))
            return QString();
        const QString userId = m_notes->userInfo.value(QStringLiteral("id")).toString();
        const QString base = fileHostBase();
        if (userId.isEmpty() || base.isEmpty())
            return QString();
        // With user id 7 and the name "a.png" the address ends in "/7/a.png".
        return base + QLatin1Char('/') + userId + QLatin1Char('/') + name;
    }
    void upLoadFileToOss(const QString &name, std::function<void(const QVariantMap &)> done) override
    {
        if (!m_notes || !m_cloud) {
            FlowImageServices::upLoadFileToOss(name, std::move(done));
            return;
        }
        // The wrapper lets callers pass an empty callback.
        m_cloud->upLoadFileToOss(*m_notes, name, [done](const QVariantMap &result) {
            if (done)
                done(result);
        });
    }
    void downloadFileFromUrl(const QString &address) override
    {
        const QUrl url(address);
        // An address ending in a slash gives an empty name, which isStorableName() refuses below.
        const QString name = address.section(QLatin1Char('/'), -1);
        const QString directory = fileDirectory();
        // Only web addresses are fetched, so a "file" address never reaches the download. The
        // directory is empty while the store has no local path.
        if (!m_notes || directory.isEmpty() || !isStorableName(name)
            || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
            return;
        QDir().mkpath(directory);
        // The outcome is dropped, so the caller does not learn whether the picture arrived.
        m_notes->downloads().download(url, QDir(directory).filePath(name), [](bool) {});
    }
    void toast(bool success, const QString &text) override
    {
        // Looked up for each toast, as the workspace may not exist yet or no longer when one is
        // due.
        WorkspaceContext *context = m_workspace ? m_workspace() : nullptr;
        if (!context) {
            FlowImageServices::toast(success, text);
            return;
        }
        context->ui().toast(context->toastAnchor, text, success ? ToastKind::Success : ToastKind::Error, 3000);
    }

private:
    QPointer<NoteMachine> m_notes;
    std::shared_ptr<CloudApi> m_cloud;
    std::function<WorkspaceContext *()> m_workspace;
};

} // namespace

EditorMachine::DiagramCanvasFactory withFlowChartCanvas(EditorMachine &editor,
                                                        EditorMachine::DiagramCanvasFactory previous)
{
    // The palettes and style bars are installed as a side effect of asking for the factory.
    FlowEditorParts::installPalettes();
    FlowEditorParts::installStyleBars();
    return FlowEditorParts::canvasFactory(editor, std::move(previous));
}

std::shared_ptr<LayerControls> withFlowChartKeys(EditorMachine &editor, std::shared_ptr<LayerControls> previous)
{
    return FlowEditorParts::layerControls(editor, std::move(previous));
}

void installFlowChartPictures(NoteMachine &notes, std::shared_ptr<CloudApi> cloud,
                              std::function<WorkspaceContext *()> workspace)
{
    FlowImageServices::install(std::make_shared<AppFlowImageServices>(notes, std::move(cloud), std::move(workspace)));
}
