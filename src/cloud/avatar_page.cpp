/*
 * Lets the user replace the profile picture through two faces of one stack: the current avatar and
 * a square cropper. Picking a readable picture switches to the cropper, and cancelling clears it
 * and switches back. Submitting runs in a fixed order: local file, upload, profile change, each
 * started only after the one before succeeded. A busy flag spans the whole chain and is cleared on
 * each failure, so the user can try again.
 */
#include "cloud/avatar_page.h"

#include "cloud/avatar_view.h"
#include "cloud/cloud_api.h"
#include "cloud/square_cropper.h"
#include "l10n/s.h"
#include "store/file_functions.h"
#include "store/note_machine.h"
#include "workspace/small_btn.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QPixmapCache>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QStackedWidget>
#include <QVBoxLayout>

AvatarPage::AvatarPage(WorkspaceContext &context, CloudApi &api, QWidget *parent)
    : AccountFrame(context, S::currentOrEnglish().avatar(), parent)
    , m_api(api)
{
    setObjectName(QStringLiteral("avatarPage"));
    const S &s = S::currentOrEnglish();
    // The faces are addressed by index, so the order in which they are added matters: 0 is the
    // current picture, 1 the cropper.
    m_faces = new QStackedWidget(this);
    form()->addWidget(m_faces, 1);

    auto *current = new QWidget(m_faces);
    auto *currentColumn = new QVBoxLayout(current);
    currentColumn->setContentsMargins(0, 50, 0, 0);
    const QString avatar = context.notes().userInfo.value(QStringLiteral("avatar")).toString();
    // The view follows the profile, so it changes by itself when the "avatar" entry does.
    currentColumn->addWidget(new AvatarView(context.notes(), avatar, 60, true, current), 0, Qt::AlignHCenter);
    currentColumn->addSpacing(20);
    auto *upload = new QPushButton(s.avatar1(), current);
    upload->setObjectName(QStringLiteral("uploadAvatar"));
    upload->setMinimumHeight(40);
    currentColumn->addWidget(upload);
    currentColumn->addStretch(1);
    m_faces->addWidget(current);

    auto *crop = new QWidget(m_faces);
    auto *cropColumn = new QVBoxLayout(crop);
    cropColumn->setContentsMargins(0, 0, 0, 0);
    m_cropper = new SquareCropper(crop);
    m_cropper->setMinimumHeight(300);
    cropColumn->addWidget(m_cropper, 1);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto *cancelButton = new QPushButton(s.cancel(), crop);
    cancelButton->setObjectName(QStringLiteral("cancelCrop"));
    cancelButton->setFixedWidth(120);
    auto *confirmButton = new QPushButton(s.confirm(), crop);
    confirmButton->setObjectName(QStringLiteral("confirmCrop"));
    confirmButton->setFixedWidth(200);
    buttons->addWidget(cancelButton);
    buttons->addWidget(confirmButton);
    cropColumn->addLayout(buttons);
    m_faces->addWidget(crop);

    connect(upload, &QPushButton::clicked, this, &AvatarPage::pick);
    connect(cancelButton, &QPushButton::clicked, this, &AvatarPage::cancel);
    connect(confirmButton, &QPushButton::clicked, this, &AvatarPage::submit);
}

bool AvatarPage::isCropping() const
{
    return m_faces->currentIndex() == 1;
}

void AvatarPage::fail(const QString &text)
{
    toastError(S::currentOrEnglish().failed() + QStringLiteral(": ") + text);
}

void AvatarPage::pick()
{
    const QString path = m_context.ui().pickFile(this);
    // An empty path means that nothing was picked, which is not reported as an error.
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    // The face changes only after the cropper accepted the data, so an unreadable file leaves the
    // user on the face shown before.
    if (!m_cropper->setImageData(file.readAll()))
        return fail(QStringLiteral("not a picture"));
    m_faces->setCurrentIndex(1);
}

void AvatarPage::cancel()
{
    // Empty data clears the cropper, so hasImage() no longer lets submit() through with the old
    // picture.
    m_cropper->setImageData(QByteArray());
    m_faces->setCurrentIndex(0);
}

void AvatarPage::submit()
{
    if (m_busy || !m_cropper->hasImage())
        return;
    m_busy = true;
    NoteMachine &notes = m_context.notes();
    const QByteArray png = m_cropper->croppedPng();
    const QString folder = notes.localPath + QStringLiteral("/file");
    QDir().mkpath(folder);
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves the previous avatar.png in place.
    QSaveFile out(folder + QStringLiteral("/avatar.png"));
    if (png.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(png) != png.size() || !commitSaveFile(out)) {
        m_busy = false;
        return fail(out.errorString());
    }
    // The user may leave the page while the requests run; both callbacks check this pointer before
    // they touch the page or use the context.
    QPointer<AvatarPage> self(this);
    WorkspaceContext *context = &m_context;
    CloudApi *api = &m_api;
    m_api.upLoadFileToOss(notes, QStringLiteral("avatar.png"), [self, context, api](const QVariantMap &upload) {
        if (!self)
            return;
        if (upload.value(QStringLiteral("status")).toString() != QLatin1String("OK")) {
            self->m_busy = false;
            self->toastError(S::currentOrEnglish().failed());
            return;
        }
        // The profile gets the address that the upload returned, so it is changed only once the
        // picture is in storage.
        CloudApi::ProfileChange change;
        change.avatar = upload.value(QStringLiteral("ossPath")).toString();
        api->modifyUserInfoApi(context->notes(), change, [self, context](const QVariantMap &saved) {
            if (!self)
                return;
            if (saved.value(QStringLiteral("status")).toString() != QLatin1String("OK")) {
                self->m_busy = false;
                self->toastError(saved.value(QStringLiteral("msg")).toString());
                return;
            }
            // QPixmap::load() goes through this cache, and the new picture has the same file name
            // as the old one. The busy flag stays set on success because the route is popped next.
            QPixmapCache::clear();
            self->toastSuccess(S::currentOrEnglish().setSuccess());
            context->ui().popRoute();
        });
    });
}

#include "moc_avatar_page.cpp"
