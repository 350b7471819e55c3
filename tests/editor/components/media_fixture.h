/*
 * Keeps media tests free of real dialogs, network and microphone. FakeMediaHost gives the blocks
 * its fakes and keeps shared pointers to them, so a test sets the answers beforehand and reads the
 * recorded calls afterwards. Recorders are made on demand and write to one common log. Dialog
 * answers come at once or wait for answerPending(), while fetches finish from a timer, so events
 * have to run before a fetched file is checked. The writers make real files, so decoding is not
 * faked.
 */
#pragma once

// Shared pieces of the media block tests and the media viewer: a host whose services are fakes
// (dialogs answer from a script, the cloud is an in-memory file host, the recorder records
// nothing), and writers of small picture and video files.

#include "editor/components/attachment_cloud.h"
#include "editor/components/audio_recorder.h"
#include "editor/components/block_dialogs.h"
#include "editor/components/media_block_host.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <cmath>
#include <deque>

// Writes an uncompressed YUV4MPEG2 video (a moving colour pattern) that libmpv plays; the name may
// carry any extension (libmpv reads the content). False when it cannot be written.
inline bool writeTestVideo(const QString& path, int width = 160, int height = 120, int frames = 50, int rate = 25)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The rate is written as a fraction, 25:1 by default, so the default 50 frames last two
    // seconds. C420 announces colour planes of half the width and half the height, which the loop
    // below has to deliver.
    file.write(QStringLiteral("YUV4MPEG2 W%1 H%2 F%3:1 Ip A1:1 C420jpeg\n").arg(width).arg(height).arg(rate).toLatin1());
    QImage rgb(width, height, QImage::Format_RGB32);
    for (int f = 0; f < frames; ++f) {
        // Each frame turns the hue by 7 degrees, which tells the frames apart: frame 10 has hue
        // 70, and frame 52 would wrap round to 4.
        rgb.fill(QColor::fromHsv((f * 7) % 360, 200, 230));
        QPainter p(&rgb);
        p.fillRect(QRect((f * 4) % width, height / 3, width / 4, height / 3), Qt::white);
        p.fillRect(QRect(0, height - height / 6, width, height / 6), QColor(30, 30, 30));
        p.end();
        // At 160 by 120 the brightness plane takes 19200 bytes and each colour plane 80 by 60, or
        // 4800. Width and height have to be even for the halves to cover the picture.
        QByteArray y(width * height, 0), u((width / 2) * (height / 2), 0), v((width / 2) * (height / 2), 0);
        for (int row = 0; row < height; ++row) {
            const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(row));
            for (int col = 0; col < width; ++col) {
                const int r = qRed(line[col]), g = qGreen(line[col]), b = qBlue(line[col]);
                y[row * width + col] = char(qBound(0, int(0.299 * r + 0.587 * g + 0.114 * b), 255));
                // One colour sample serves four pixels and is taken from the top left one, without
                // averaging. At width 160, the pixel in row 2, column 4 goes to index 1 * 80 + 2 =
                // 82.
                if (row % 2 == 0 && col % 2 == 0) {
                    const int i = (row / 2) * (width / 2) + col / 2;
                    u[i] = char(qBound(0, int(128 - 0.168736 * r - 0.331264 * g + 0.5 * b), 255));
                    v[i] = char(qBound(0, int(128 + 0.5 * r - 0.418688 * g - 0.081312 * b), 255));
                }
            }
        }
        // The reader finds its way by size alone: the marker line, then the three planes in full
        // and in this order. A missing byte would shift everything after it.
        file.write("FRAME\n");
        file.write(y);
        file.write(u);
        file.write(v);
    }
    return file.error() == QFileDevice::NoError;
}

// Writes a mono 16-bit PCM WAV file of a quiet tone, `seconds` long.
inline bool writeTestWav(const QString& path, double seconds)
{
    const int rate = 8000;
    // Half a second gives 4000 samples, or 8000 bytes of data.
    const int samples = int(rate * seconds);
    QByteArray data;
    data.reserve(samples * 2);
    for (int i = 0; i < samples; ++i) {
        // A peak of 1000 out of 32767 keeps the 440 Hz tone quiet.
        const qint16 v = qint16(1000 * std::sin(2 * M_PI * 440 * i / rate));
        // WAV stores the low byte first. Writing the bytes one by one gives that order on any
        // machine; le16 and le32 do the same for the header.
        data.append(char(v & 0xff));
        data.append(char((v >> 8) & 0xff));
    }
    auto le32 = [](quint32 v) {
        QByteArray b(4, 0);
        for (int i = 0; i < 4; ++i)
            b[i] = char((v >> (8 * i)) & 0xff);
        return b;
    };
    auto le16 = [](quint16 v) {
        QByteArray b(2, 0);
        b[0] = char(v & 0xff);
        b[1] = char((v >> 8) & 0xff);
        return b;
    };
    // The 36 counts the header bytes after the size field: 4 for "WAVE", 24 for the format chunk
    // and 8 for the head of the data chunk. The byte rate is the sample rate times the 2 bytes of
    // a mono sample, so 16000, and has to change along with the rate, the channels or the sample
    // size.
    QByteArray wav = QByteArray("RIFF") + le32(36 + data.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(rate)
                     + le32(rate * 2) + le16(2) + le16(16) + "data" + le32(data.size()) + data;
    QFile file(path);
    // A short write counts as a failure too, since the number of bytes written has to equal the
    // whole size.
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size();
}

// Writes a PNG of the given size (a gradient with a frame).
inline bool writeTestPicture(const QString& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(0xFF4FC3F7));
    gradient.setColorAt(1, QColor(0xFF7E57C2));
    p.fillRect(image.rect(), gradient);
    // The line is a hundredth of the width but at least 2 pixels, so it stays visible in small
    // pictures: a width of 100 gives 2, and 900 gives 9.
    p.setPen(QPen(Qt::white, qMax(2, width / 100)));
    p.drawEllipse(QPointF(width * 0.7, height * 0.35), width * 0.12, width * 0.12);
    p.setBrush(QColor(0xFF2E7D32));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(0, height), QPointF(width * 0.35, height * 0.45), QPointF(width * 0.7, height)}));
    p.end();
    // save() picks the format from the suffix of the path, so the path has to end in .png for a
    // PNG.
    return image.save(path);
}

// Dialogs that answer from a script and record what they were asked.
struct FakeDialogs : BlockDialogs
{
    // Left empty, it is passed on as an empty optional, which stands for a dialog closed without a
    // choice.
    std::optional<ChosenFile> chosenFile;
    std::optional<QString> textAnswer;
    bool confirmAnswer = false;
    QString exportResult = QStringLiteral("/tmp/saved");
    bool openResult = true;
    // Answers wait for answerPending() instead of coming at once.
    bool deferAnswers = false;

    QStringList calls;
    QStringList opened;
    QStringList copied;
    QString lastExportSource;
    QString lastExportName;
    QString lastAskTitle;
    QString lastConfirmText;
    int imagesShown = 0;
    std::deque<std::function<void()>> pending;

    void answer(std::function<void()> f)
    {
        if (deferAnswers)
            pending.push_back(std::move(f));
        else
            f();
    }
    void answerPending()
    {
        // Each answer is taken out of the queue before it runs, because it may open another dialog
        // and queue a new one. The loop then runs that one too, and nothing runs twice.
        while (!pending.empty()) {
            auto f = std::move(pending.front());
            pending.pop_front();
            f();
        }
    }

    void chooseFile(std::function<void(std::optional<ChosenFile>)> done) override
    {
        calls << QStringLiteral("chooseFile");
        // The answer is read when the callback runs, not when the dialog was asked for. With
        // deferred answers a test can still change chosenFile before answerPending(); the other
        // dialogs work the same way.
        answer([this, done] { done(chosenFile); });
    }
    void askText(const QString& title, const QString&, int maxLength,
                 std::function<void(std::optional<QString>)> done) override
    {
        // The limit becomes part of the recorded call, so a limit of 30 reads "askText 30".
        calls << QStringLiteral("askText %1").arg(maxLength);
        lastAskTitle = title;
        answer([this, done] { done(textAnswer); });
    }
    void confirm(const QString&, const QString& text, std::function<void(bool)> done) override
    {
        calls << QStringLiteral("confirm");
        lastConfirmText = text;
        answer([this, done] { done(confirmAnswer); });
    }
    void exportFile(const QString& source, const QString& name, const QString&,
                    std::function<void(const QString&)> done) override
    {
        calls << QStringLiteral("exportFile");
        lastExportSource = source;
        lastExportName = name;
        answer([this, done] { done(exportResult); });
    }
    void showImage(const QImage&) override { ++imagesShown; }
    bool openWithDefaultApplication(const QString& path) override
    {
        opened << path;
        return openResult;
    }
    void copyText(const QString& text) override { copied << text; }
};

// An in-memory file host: addresses under "https://files.example.com/u1/" hold the bytes in
// `remote`; fetches and uploads are recorded, and fetches finish on the event loop.
struct FakeCloud : AttachmentCloud
{
    // Off by default: there is then a reason for being unavailable, no cloud address is given and
    // uploads are refused. Fetches do not look at it.
    bool usable = false;
    QHash<QString, QByteArray> remote;
    QStringList uploads;
    QStringList fetches;
    QList<Progress> uploadProgress;

    QString unavailableReason() const override { return usable ? QString() : QStringLiteral("sync is off"); }
    QString cloudAddressFor(const QString& name) const override
    {
        return usable ? QStringLiteral("https://files.example.com/u1/") + name : QString();
    }
    bool upload(const QString& reference, const QString& extension, Progress progress) override
    {
        // A substring test, because the address may be just one part of a reference, behind the
        // name and the size as saveWithoutUploadFile() joins them.
        if (!usable || !reference.contains(QLatin1String("https://files.example.com/")))
            return false;
        uploads << reference + QStringLiteral(" ") + extension;
        // The callback is only kept. No progress is reported from here, so a test that wants some
        // calls it from this list.
        uploadProgress << progress;
        return true;
    }
    void fetch(const QString& address, const QString& destination, Progress progress, FetchDone done) override
    {
        fetches << address + QStringLiteral(" -> ") + QFileInfo(destination).fileName();
        // The zero timer lets fetch() return before the result arrives, as a real download would.
        // What is in `remote` is looked up only then, so bytes added before events run still
        // count.
        QTimer::singleShot(0, [this, address, destination, progress, done] {
            // An unknown address fails before the file is opened, so nothing is created at the
            // destination.
            if (!remote.contains(address)) {
                done(false, destination, QStringLiteral("download not completed"));
                return;
            }
            if (progress)
                progress(-0.5);
            QFile file(destination);
            file.open(QIODevice::WriteOnly);
            file.write(remote.value(address));
            // Closed before done() is called, so that the receiver finds all the bytes on disk.
            file.close();
            done(true, destination, QString());
        });
    }
};

// Records nothing; follows the calls and writes a small file on stop.
struct FakeRecorder : AudioRecorder
{
    // Kept apart from the recorder and shared with the host, so the calls can still be read after
    // a block has destroyed its recorder.
    struct Log
    {
        bool permission = true;
        QString startError;
        QStringList calls;
        // The recorder that last started (to report an error from it).
        AudioRecorder* started = nullptr;
        // stop() finalises an empty file, as a recorder that got no sound does.
        bool writesNothing = false;
    };
    explicit FakeRecorder(std::shared_ptr<Log> log) : log(std::move(log)) {}
    ~FakeRecorder() override
    {
        // Cleared only when it points to this recorder: if a newer one has started since, its
        // pointer has to stay.
        if (log->started == this)
            log->started = nullptr;
    }

    bool hasPermission() override
    {
        log->calls << QStringLiteral("permission");
        return log->permission;
    }
    QString start(const QString& p, const Settings&) override
    {
        log->calls << QStringLiteral("start ") + QFileInfo(p).fileName();
        log->started = this;
        // A failed start is still logged and still sets `started`, but the path and the state stay
        // as they were, so a stop() after a failed first start returns an empty path.
        if (!log->startError.isEmpty())
            return log->startError;
        path = p;
        st = State::Recording;
        return QString();
    }
    void pause() override
    {
        log->calls << QStringLiteral("pause");
        st = State::Paused;
    }
    void resume() override
    {
        log->calls << QStringLiteral("resume");
        st = State::Recording;
    }
    QString stop() override
    {
        log->calls << QStringLiteral("stop");
        // Only the first stop after a start gives the path; a repeated one is logged, returns an
        // empty string and leaves the file alone.
        if (st == State::Stopped)
            return QString();
        st = State::Stopped;
        QFile f(path);
        // The open comes first in the condition on purpose: it creates the file even when
        // writesNothing then keeps the bytes out, which leaves the empty file that flag asks for.
        if (f.open(QIODevice::WriteOnly) && !log->writesNothing)
            f.write(QByteArray(2048, 'a'));
        return path;
    }
    State state() const override { return st; }
    // Only logged; the state does not change.
    void release() override { log->calls << QStringLiteral("release"); }

    std::shared_ptr<Log> log;
    QString path;
    State st = State::Stopped;
};

// A host over a file directory with fake services.
struct FakeMediaHost : MediaBlockHost
{
    QString directory;
    QString domain = QStringLiteral("files.example.com");
    std::shared_ptr<FakeDialogs> fakeDialogs = std::make_shared<FakeDialogs>();
    std::shared_ptr<FakeCloud> fakeCloud = std::make_shared<FakeCloud>();
    std::shared_ptr<FakeRecorder::Log> recorderLog = std::make_shared<FakeRecorder::Log>();
    struct Toast
    {
        ToastKind kind;
        QString text;
        int ms;
    };
    QList<Toast> toasts;
    QStringList measured;
    QList<bool> overlay;
    QStringList backgrounds;
    int copies = 0;

    explicit FakeMediaHost(QString dir) : directory(std::move(dir))
    {
        // The services get the same objects that the members hold, so what a test sets on
        // fakeDialogs or fakeCloud reaches the blocks.
        setDialogs(fakeDialogs);
        setCloud(fakeCloud);
    }
    QString fileDirectory() const override { return directory; }
    QString fileHostDomain() const override { return domain; }
    QString saveWithoutUploadFile(const QString& path, std::optional<qint64> size) override
    {
        // The counter goes up even if the copy fails, so a name is not handed out twice by one
        // host. QFile::copy does not overwrite, so a file of that name already in the directory
        // makes it fail.
        const QString name = QStringLiteral("copy%1.%2").arg(++copies).arg(QFileInfo(path).suffix());
        if (!QFile::copy(path, directory + QLatin1Char('/') + name))
            return QString();
        QString reference = name;
        // Parts are joined with "||" and the optional ones are left out: a first PNG copy with
        // size 2048 gives "copy1.png||2048", followed by the cloud address if the cloud is usable.
        // Without a size the address comes second, so a part cannot be told by its position alone.
        if (size)
            reference += QStringLiteral("||") + QString::number(*size);
        const QString address = fakeCloud->cloudAddressFor(name);
        if (!address.isEmpty())
            reference += QStringLiteral("||") + address;
        return reference;
    }
    void showToast(ToastKind kind, const QString& text, int ms) override { toasts.append({kind, text, ms}); }
    void updateDocumentImage(const QString& id) override { measured << id; }
    void switchOverLayerModel(bool open) override { overlay << open; }
    void setPdfAsBackground(const QString& src) override { backgrounds << src; }
    std::unique_ptr<AudioRecorder> makeRecorder() override { return std::make_unique<FakeRecorder>(recorderLog); }
    MpvPlayer::Options playerOptions(bool video) const override
    {
        MpvPlayer::Options options;
        options.video = video;
        // With mpv's null output the sound is discarded, so playback needs no audio device on the
        // test machine.
        options.audioOutput = QStringLiteral("null");
        return options;
    }
};
