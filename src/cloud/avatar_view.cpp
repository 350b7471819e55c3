/*
 * Shows an avatar reference as a round picture, or a drawn placeholder when no picture could be
 * loaded. resolve() sorts the reference into a kind and a location by looking at its form and at
 * the files on disk; reload() stores both, loads the pixmap and asks for a repaint. A change of
 * the profile or of the data folder leads back to reload(), so painting itself never touches the
 * disk.
 */
#include "cloud/avatar_view.h"

#include "store/note_machine.h"
#include "store/path_guard.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

AvatarView::AvatarView(NoteMachine &notes, const QString &reference, int size, bool followProfile, QWidget *parent)
    : QWidget(parent)
    , m_notes(&notes)
    , m_reference(reference)
    , m_follow(followProfile)
{
    setObjectName(QStringLiteral("avatar"));
    setFixedSize(size, size);
    if (m_follow)
        connect(&notes, &NoteMachine::changed, this, [this] {
            // The reference is read again before the reload, since the profile may now name
            // another picture.
            if (m_notes)
                m_reference = m_notes->userInfo.value(QStringLiteral("avatar")).toString();
            reload();
        });
    // A stored avatar is read from the data folder.
    connect(&notes, &NoteMachine::localPathChanged, this, &AvatarView::reload);
    reload();
}

// The order of the tests matters: an attachment reference first, then a local path, then a web
// address, for which a local copy is preferred to the address itself.
AvatarView::Resolution AvatarView::resolve(const QString &reference, const QString &dataFolder, const QString &fileHost)
{
    if (reference.isEmpty())
        return {QStringLiteral("def"), QString()};
    const QString folder = dataFolder + QStringLiteral("/file/");
    const int at = reference.indexOf(QStringLiteral("{FILE}/"));
    if (at >= 0) {
        // 7 is the length of "{FILE}/"; what follows up to "||" is the name, so
        // "{FILE}/a.png||address" gives "a.png".
        const QString name = reference.mid(at + 7).section(QStringLiteral("||"), 0, 0);
        if (isSafeFileName(name) && QFileInfo::exists(folder + name))
            return {QStringLiteral("file"), folder + name};
        return {QStringLiteral("err"), QString()};
    }
    if (!reference.startsWith(QLatin1String("http"))) {
        // A local path (the downloaded copy the profile names).
        if (QFileInfo::exists(reference))
            return {QStringLiteral("file"), reference};
        return {QStringLiteral("def"), QString()};
    }
    // The copy is looked for under the last part of the address: one ending in "/42/a.png" matches
    // "a.png" in the attachment folder.
    const QString last = reference.section(QLatin1Char('/'), -1);
    if (isSafeFileName(last) && QFileInfo::exists(folder + last))
        return {QStringLiteral("file"), folder + last};
    if (!fileHost.isEmpty() && reference.startsWith(fileHost))
        return {QStringLiteral("oss"), reference};
    // Pictures from other web hosts are not fetched: the placeholder stands in.
    return {QStringLiteral("link"), reference};
}

void AvatarView::reload()
{
    if (!m_notes)
        return;
    const Resolution r = resolve(m_reference, m_notes->localPath, m_notes->fileHostUrl);
    m_kind = r.kind;
    m_location = r.location;
    // Emptied first, so a file that is missing or cannot be decoded shows the placeholder and not
    // the previous picture.
    m_picture = QPixmap();
    if (m_kind == QLatin1String("file")) {
        QPixmap loaded;
        if (loaded.load(m_location))
            m_picture = loaded;
    }
    // A copy may arrive in the attachment folder shortly afterwards, so the view looks again after
    // 3 seconds. The flag is cleared before that second look, which therefore starts no further
    // timer.
    if (m_kind == QLatin1String("oss") && m_retry) {
        QPointer<AvatarView> self(this);
        QTimer::singleShot(3000, this, [self] {
            if (!self)
                return;
            self->m_retry = false;
            self->reload();
        });
    }
    update();
}

void AvatarView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    if (!m_picture.isNull()) {
        QPainterPath circle;
        circle.addEllipse(box);
        p.setClipPath(circle);
        // The middle square of the picture fills the circle.
        const int side = qMin(m_picture.width(), m_picture.height());
        // A picture of 300 by 200 has a side of 200 and is read from x = 50, y = 0. Dividing by
        // 2.0 keeps the half pixel of an odd difference.
        const QRectF source((m_picture.width() - side) / 2.0, (m_picture.height() - side) / 2.0, side, side);
        p.drawPixmap(box, m_picture, source);
        return;
    }
    // The placeholder: a head and shoulders in the theme's accent colour.
    const QColor tint = palette().color(QPalette::Highlight);
    p.setPen(Qt::NoPen);
    p.setBrush(tint.lighter(170));
    p.drawEllipse(box.adjusted(1, 1, -1, -1));
    p.setBrush(tint);
    // The shapes scale with the width. At 60 the head is 18 wide at (21, 12), and the shoulders
    // reach from y = 33 to 63, past the edge, which is why they are cut to the circle below.
    const double w = box.width();
    p.drawEllipse(QRectF(w * 0.35, w * 0.2, w * 0.3, w * 0.3));
    QPainterPath body;
    body.addEllipse(QRectF(w * 0.2, w * 0.55, w * 0.6, w * 0.5));
    QPainterPath clip;
    clip.addEllipse(box.adjusted(1, 1, -1, -1));
    p.drawPath(body.intersected(clip));
}

#include "moc_avatar_view.cpp"
