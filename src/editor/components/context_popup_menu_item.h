#pragma once

#include <QIcon>
#include <QString>

#include <functional>

class QWidget;

// One cell of a ContextualMenu: its content (as a rule an icon with a tooltip) and its action.
// The action may take time: it calls `done` once it has finished, and the menu stays open until
// then.
struct ContextPopupMenuItem
{
    std::function<QWidget *(QWidget *parent)> child;
    std::function<void(std::function<void()> done)> onTap;

    // A cell showing `icon` (16 x 16) with `tooltip`, running `action` at once.
    [[nodiscard]] static ContextPopupMenuItem icon(const QIcon &icon, const QString &tooltip,
                                                   std::function<void()> action);
};
