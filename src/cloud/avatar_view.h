#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class CloudApi;
class NoteMachine;

// A profile picture as a small circle, `size` wide, for an avatar reference: a local file, an
// attachment reference "{FILE}/name", a file-host address whose copy is in the attachment
// folder, or nothing (the placeholder). A file-host address without a local copy shows the
// placeholder and looks again once. With `followProfile` the view shows whatever the profile's
// "avatar" becomes, re-reading the file at every change (a new picture keeps the same name).
class AvatarView : public QWidget
{
    Q_OBJECT
public:
    AvatarView(NoteMachine &notes, const QString &reference, int size, bool followProfile, QWidget *parent = nullptr);

    // "def", "file", "link", "oss" or "err".
    [[nodiscard]] QString kind() const { return m_kind; }
    [[nodiscard]] QString location() const { return m_location; }
    // Resolves the reference again and reloads the picture.
    void reload();

    // Resolves `reference` for the data folder `dataFolder`: the kind and the local file.
    struct Resolution
    {
        QString kind;
        QString location;
    };
    [[nodiscard]] static Resolution resolve(const QString &reference, const QString &dataFolder,
                                            const QString &fileHost);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<NoteMachine> m_notes;
    QString m_reference;
    bool m_follow = false;
    bool m_retry = true;
    QString m_kind = QStringLiteral("def");
    QString m_location;
    QPixmap m_picture;
};
