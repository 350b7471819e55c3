/*
 * Holds the router in a static QPointer, so `navigator` gives null again once the router is
 * destroyed.
 */
#include "app/router_ctrl.h"

#include "app/router.h"

#include <QPointer>

namespace {
QPointer<Router> &slot()
{
    static QPointer<Router> router;
    return router;
}
} // namespace

Router *RouterCtrl::navigator()
{
    return slot();
}

void RouterCtrl::setNavigator(Router *router)
{
    slot() = router;
}
