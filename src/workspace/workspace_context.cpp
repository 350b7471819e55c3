/*
 * Completes the set of services with defaults and ties them to this context. After construction no
 * service pointer is null, which the accessors rely on when they dereference them.
 */
#include "workspace/workspace_context.h"

#include "store/note_machine.h"
#include "workspace/cloud_sync_service.h"
#include "workspace/editor_views.h"
#include "workspace/file_center_service.h"
#include "workspace/layer_controls.h"
#include "workspace/note_opener.h"
#include "workspace/search_bar_note.h"
#include "workspace/workspace_layout.h"
#include "workspace/workspace_ui.h"

WorkspaceContext::WorkspaceContext(NoteMachine &notes, EditorMachine &editor, Services services,
                                   QObject *parent)
    : QObject(parent)
    , m_notes(notes)
    , m_editor(editor)
    , m_services(std::move(services))
{
    if (!m_services.cloud)
        m_services.cloud = std::make_shared<CloudSyncService>();
    if (!m_services.fileCenter)
        m_services.fileCenter = std::make_shared<FileCenterService>();
    if (!m_services.editorViews)
        m_services.editorViews = std::make_shared<EditorViews>();
    if (!m_services.layers)
        m_services.layers = std::make_shared<LayerControls>();
    if (!m_services.ui)
        m_services.ui = std::make_shared<WorkspaceUi>();
    // The opener receives a context that is still being built: the services are in place by now,
    // but updateRelation is not set yet.
    m_opener = std::make_unique<NoteOpener>(*this);
    m_services.cloud->attach(this);
    m_services.fileCenter->attach(this);
    updateRelation = [this] { m_notes.updateRelation(); };
    // The note screen's in-note search bar, before any note screen is built.
    SearchBarNote::installInSideBar();
}

WorkspaceContext::~WorkspaceContext()
{
    // The service is shared and may outlive this context, so it is told to let go of the pointer
    // given in the constructor.
    m_services.cloud->attach(nullptr);
}

QString WorkspaceContext::deviceType() const
{
    return workspaceDeviceType();
}

// Also false while the device type is still empty, so a false result does not prove another kind
// of device.
bool WorkspaceContext::isPhone() const
{
    return deviceType() == QLatin1String("Phone");
}

bool WorkspaceContext::isPad() const
{
    return deviceType() == QLatin1String("Pad");
}

#include "moc_workspace_context.cpp"
