#pragma once

#include "app/startup.h"

#include <QWidget>

#include <memory>

class AppLifecycleReactor;
class CloudApi;
class NoteMachine;

// The root view: owns the one NoteMachine for the life of the window and shows the application
// shell below it.
class MyApp : public QWidget
{
    Q_OBJECT
public:
    // `cloud` is the cloud service the store was made with (null: the pages of cloud routes say
    // "not available").
    MyApp(std::unique_ptr<NoteMachine> machine, StartupValues startup, QWidget *parent = nullptr,
          std::shared_ptr<CloudApi> cloud = nullptr);
    ~MyApp() override;

    [[nodiscard]] NoteMachine *noteMachine() const { return m_machine.get(); }
    [[nodiscard]] AppLifecycleReactor *reactor() const { return m_reactor; }

    // Rebuilds the shell (the window gained the focus).
    void rebuild();
    // Writes everything pending (editor autosave, index) before the program ends.
    void flushPendingSaves();

private:
    std::unique_ptr<NoteMachine> m_machine;
    AppLifecycleReactor *m_reactor = nullptr;
};
