#pragma once

#include <QWidget>

class QLabel;

// Shown in place of the file centre when it cannot run: an open-folder icon, a title and a
// message, for a signed-in user without cloud sync or for a signed-out one.
class FileCenterNotice : public QWidget
{
    Q_OBJECT
public:
    explicit FileCenterNotice(QWidget *parent = nullptr);

    void setSignedIn(bool signedIn);
    [[nodiscard]] QString titleText() const;
    [[nodiscard]] QString messageText() const;

private:
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
};
