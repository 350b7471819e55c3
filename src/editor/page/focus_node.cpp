/*
 * Routes focus requests through the view's requester and notifies listeners only of real changes.
 */
#include "editor/page/focus_node.h"

void FocusNode::requestFocus()
{
    if (m_requester)
        m_requester();
    else
        setHasFocus(true);
}

void FocusNode::setHasFocus(bool hasFocus)
{
    if (m_hasFocus == hasFocus)
        return;
    m_hasFocus = hasFocus;
    notifyListeners();
}
