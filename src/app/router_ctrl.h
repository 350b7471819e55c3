#pragma once

class Router;

// Program-wide access to the navigator, for code outside the view tree (pushing "/login" after a
// failed sign-in, popping the top page from a menu).
class RouterCtrl
{
public:
    // The application's router, or null before the shell is built.
    [[nodiscard]] static Router *navigator();
    static void setNavigator(Router *router);
};
