/*
 * Turns router events into page names for the note store. Each callback picks the route to report,
 * and `notifyShow` filters it before the store is told.
 */
#include "app/my_observer.h"

#include "store/note_machine.h"

MyObserver::MyObserver(NoteMachine *machine)
    : m_machine(machine)
{
}

MyObserver *MyObserver::getInstance(NoteMachine *machine)
{
    static MyObserver instance(machine);
    return &instance;
}

void MyObserver::didPush(const Route &route, const Route *)
{
    notifyShow(route);
}

void MyObserver::didPop(const Route &, const Route *previous)
{
    if (previous)
        notifyShow(*previous);
}

void MyObserver::didRemove(const Route &, const Route *previous)
{
    if (previous)
        notifyShow(*previous);
}

void MyObserver::didReplace(const Route *newRoute, const Route *)
{
    if (newRoute)
        notifyShow(*newRoute);
}

void MyObserver::notifyShow(const Route &route)
{
    // The instance is static and can outlive the store; the QPointer is then null and the event is
    // dropped.
    if (route.name.isEmpty() || !m_machine)
        return;
    m_machine->setMainPage(route.name);
}
