/*
 * Ties the life of the note store to the widget tree that shows it. The constructor hands the
 * reactor a plain pointer to the store, which stays owned here, so the reactor must never outlive
 * `m_machine`.
 */
#include "app/my_app.h"

#include "app/app_lifecycle_reactor.h"
#include "cloud/cloud_api.h"
#include "editor/page/editor_machine.h"
#include "store/note_machine.h"

#include <QVBoxLayout>

MyApp::MyApp(std::unique_ptr<NoteMachine> machine, StartupValues startup, QWidget *parent,
             std::shared_ptr<CloudApi> cloud)
    : QWidget(parent)
    , m_machine(std::move(machine))
{
    setObjectName(QStringLiteral("myApp"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_reactor = new AppLifecycleReactor(m_machine.get(), std::move(startup), this, std::move(cloud));
    layout->addWidget(m_reactor);
}

// Left to Qt, the child widget would be deleted in the QWidget destructor, which runs after
// `m_machine` is already destroyed.
MyApp::~MyApp()
{
    // The views go before the store they read.
    delete m_reactor;
    m_reactor = nullptr;
}

void MyApp::rebuild()
{
    if (m_reactor)
        m_reactor->rebuild();
}

void MyApp::flushPendingSaves()
{
    // The editor goes first, so that whatever its flush passes on to the store is covered by the
    // store's own flush.
    if (m_reactor && m_reactor->editorMachine())
        m_reactor->editorMachine()->flushPendingSaves();
    if (m_machine)
        m_machine->flushPendingSaves();
}

#include "moc_my_app.cpp"
