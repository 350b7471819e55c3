#pragma once

#include "cloud/account_frame.h"

class CloudApi;
class QStackedWidget;
class SquareCropper;

// The page of "/avatar": shows the current picture and "Upload avatar"; a picked picture is
// cropped to a square, written to "avatar.png" in the attachment folder, uploaded to object
// storage and its address saved in the profile.
class AvatarPage : public AccountFrame
{
    Q_OBJECT
public:
    AvatarPage(WorkspaceContext &context, CloudApi &api, QWidget *parent = nullptr);

    // Opens the file picker and shows the crop face for a readable picture.
    void pick();
    // Drops the picked picture.
    void cancel();
    // Writes, uploads and saves the cropped picture. Does nothing while a submission runs.
    void submit();
    [[nodiscard]] bool isCropping() const;
    [[nodiscard]] bool isBusy() const { return m_busy; }
    [[nodiscard]] SquareCropper *cropper() const { return m_cropper; }

private:
    void fail(const QString &text);
    CloudApi &m_api;
    QStackedWidget *m_faces = nullptr;
    SquareCropper *m_cropper = nullptr;
    bool m_busy = false;
};
