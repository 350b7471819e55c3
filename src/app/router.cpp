/*
 * Keeps `m_stack` and the stacked widget in step, with the last entry of the list as the visible
 * page. Each change updates both first and tells the observers afterwards, so they see the
 * finished state. A page that leaves is deleted only after the observers have heard of it, and
 * then through `deleteLater`, because the navigation may have been started from that page's own
 * event handler.
 */
#include "app/router.h"

#include <QWidget>

#include <optional>

Router::Router(QWidget *parent)
    : QStackedWidget(parent)
{
}

Router::~Router() = default;

void Router::setRoutes(QHash<QString, PageFactory> routes)
{
    m_routes = std::move(routes);
}

bool Router::hasRoute(const QString &name) const
{
    return m_routes.contains(name);
}

// Observers are not owned and cannot be taken off again, so they must outlive the router's last
// navigation. Adding one twice has no effect.
void Router::addObserver(RouteObserver *observer)
{
    if (observer && !m_observers.contains(observer))
        m_observers.append(observer);
}

// Null means an unknown name, an empty factory or a factory that returned null; callers treat all
// three as a failed navigation.
QWidget *Router::build(const QString &name) const
{
    const auto it = m_routes.constFind(name);
    if (it == m_routes.constEnd() || !*it)
        return nullptr;
    return (*it)();
}

bool Router::pushNamed(const QString &name)
{
    QWidget *page = build(name);
    if (!page)
        return false;
    push(page, name);
    return true;
}

void Router::push(QWidget *page, const QString &name)
{
    const Route route{name, page};
    const bool hadPrevious = !m_stack.isEmpty();
    // A copy, because appending to `m_stack` may move its entries and would leave a pointer into
    // it dangling.
    const Route previous = hadPrevious ? m_stack.last() : Route{};
    m_stack.append(route);
    addWidget(page);
    setCurrentWidget(page);
    for (RouteObserver *o : std::as_const(m_observers))
        o->didPush(route, hadPrevious ? &previous : nullptr);
}

bool Router::pop()
{
    if (m_stack.size() <= 1)
        return false;
    const Route popped = m_stack.takeLast();
    const Route &below = m_stack.last();
    // The page below is shown before the top one is taken out, so the widget need not pick a
    // current page itself.
    setCurrentWidget(below.page);
    removeWidget(popped.page);
    for (RouteObserver *o : std::as_const(m_observers))
        o->didPop(popped, &below);
    popped.page->deleteLater();
    return true;
}

bool Router::pushReplacementNamed(const QString &name)
{
    // Built before the stack is touched, so a failed build leaves the old page in place.
    QWidget *page = build(name);
    if (!page)
        return false;
    const Route route{name, page};
    // Stays empty when the stack was empty; the call then acts like a push, but observers get
    // `didReplace` with a null old route.
    std::optional<Route> old;
    if (!m_stack.isEmpty())
        old = m_stack.takeLast();
    m_stack.append(route);
    addWidget(page);
    setCurrentWidget(page);
    if (old)
        removeWidget(old->page);
    for (RouteObserver *o : std::as_const(m_observers))
        o->didReplace(&route, old ? &*old : nullptr);
    if (old)
        old->page->deleteLater();
    return true;
}

// Unlike `pop`, this can also take the last page and leave the stack empty. A page that is not in
// the stack gives false and is not deleted.
bool Router::removeRoute(QWidget *page)
{
    for (int i = 0; i < m_stack.size(); ++i) {
        if (m_stack[i].page != page)
            continue;
        const Route removed = m_stack.takeAt(i);
        removeWidget(page);
        // Taking entry `i` out does not shift those before it, so `i - 1` is still the neighbour
        // below; the bottom page has none.
        const Route *below = i > 0 ? &m_stack[i - 1] : nullptr;
        if (!m_stack.isEmpty())
            setCurrentWidget(m_stack.last().page);
        for (RouteObserver *o : std::as_const(m_observers))
            o->didRemove(removed, below);
        page->deleteLater();
        return true;
    }
    return false;
}

QStringList Router::routeNames() const
{
    QStringList names;
    for (const Route &r : m_stack)
        names.append(r.name);
    return names;
}

QString Router::topName() const
{
    return m_stack.isEmpty() ? QString() : m_stack.last().name;
}

QWidget *Router::topPage() const
{
    return m_stack.isEmpty() ? nullptr : m_stack.last().page;
}

#include "moc_router.cpp"
