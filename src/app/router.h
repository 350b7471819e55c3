#pragma once

#include <QHash>
#include <QList>
#include <QStackedWidget>
#include <QString>

#include <functional>

class QWidget;

// A page shown by the router: its route name (empty for an anonymous page) and its widget.
struct Route
{
    QString name;
    QWidget *page = nullptr;
};

// Told about every change of the router's page stack.
class RouteObserver
{
public:
    virtual ~RouteObserver() = default;
    virtual void didPush(const Route &route, const Route *previous) = 0;
    virtual void didPop(const Route &route, const Route *previous) = 0;
    virtual void didRemove(const Route &route, const Route *previous) = 0;
    virtual void didReplace(const Route *newRoute, const Route *oldRoute) = 0;
};

// A stack of pages with named routes. Every navigation to a name builds a new page from the
// route table; the top page is the one shown.
class Router : public QStackedWidget
{
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget *()>;

    explicit Router(QWidget *parent = nullptr);
    ~Router() override;

    // Replaces the route table (kept pages stay; later navigations use the new table).
    void setRoutes(QHash<QString, PageFactory> routes);
    [[nodiscard]] bool hasRoute(const QString &name) const;
    void addObserver(RouteObserver *observer);

    // Builds the page of `name` and shows it on top. False for an unknown name.
    bool pushNamed(const QString &name);
    // Shows an anonymous page on top.
    void push(QWidget *page, const QString &name = QString());
    // Removes the top page unless it is the last one. False when nothing was popped.
    bool pop();
    [[nodiscard]] bool canPop() const { return m_stack.size() > 1; }
    // Replaces the top page with a new page of `name`.
    bool pushReplacementNamed(const QString &name);
    // Removes a page anywhere in the stack.
    bool removeRoute(QWidget *page);

    [[nodiscard]] QStringList routeNames() const;
    [[nodiscard]] QString topName() const;
    [[nodiscard]] QWidget *topPage() const;
    [[nodiscard]] int depth() const { return int(m_stack.size()); }

private:
    QWidget *build(const QString &name) const;

    QHash<QString, PageFactory> m_routes;
    QList<Route> m_stack;
    QList<RouteObserver *> m_observers;
};
