#pragma once

#include "app/router.h"

#include <QPointer>

class NoteMachine;

// Tells the note store which page is on top: every push, pop, removal or replacement of a named
// route ends in NoteMachine::setMainPage with the name of the route now on top.
class MyObserver final : public RouteObserver
{
public:
    explicit MyObserver(NoteMachine *machine);

    // The program's single observer; the store is recorded on the first call only.
    static MyObserver *getInstance(NoteMachine *machine);

    void didPush(const Route &route, const Route *previous) override;
    void didPop(const Route &route, const Route *previous) override;
    void didRemove(const Route &route, const Route *previous) override;
    void didReplace(const Route *newRoute, const Route *oldRoute) override;

    // Reports `route` as the page on top; a route without a name changes nothing.
    void notifyShow(const Route &route);

private:
    QPointer<NoteMachine> m_machine;
};
