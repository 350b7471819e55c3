#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class WorkspaceContext;

// The top bar of the tablet and phone pages until their full app bar is built: on a tablet the
// menu, note-list and outline buttons; on a phone the menu button and a title; on the note page a
// back arrow.
class PageAppBar : public QWidget
{
    Q_OBJECT
public:
    enum class Form { Pad, Phone, Note };

    PageAppBar(WorkspaceContext &context, Form form, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    [[nodiscard]] QString title() const;
    // What the menu button opens (tablet and phone).
    std::function<void()> openDrawer;

private:
    QLabel *m_title = nullptr;
};
