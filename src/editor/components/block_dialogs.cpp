/*
 * Asks the user through non-blocking dialogs and hands each answer to a callback, next to a few
 * direct desktop calls. The file and text dialogs delete themselves on close and share one
 * pattern: the accepting signal answers first, and the dialog's destruction answers for a cancel.
 * exportFile ends in copyFileSafely, whose result string it passes on unchanged.
 */
#include "editor/components/block_dialogs.h"

#include "editor/components/full_screen_image_viewer.h"
#include "editor/components/text_input_dialog.h"
#include "editor/page/page_dialogs.h"
#include "l10n/s.h"
#include "store/file_functions.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

BlockDialogs::~BlockDialogs() = default;

namespace {

QWidget* blockDialogParent()
{
    // Null when no window of the application is active; the dialog then simply has no parent.
    return QApplication::activeWindow();
}

} // namespace

void BlockDialogs::chooseFile(std::function<void(std::optional<ChosenFile>)> done)
{
    auto* dialog = new QFileDialog(blockDialogParent());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Shared by both handlers so that `done` runs exactly once. A chosen file sets it, and the
    // destruction that follows then stays silent; a cancel leaves it false.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done, answered](const QString& path) {
        *answered = true;
        const QFileInfo info(path);
        // The path may name something that is not a regular file, or no longer exists; that counts
        // as no choice.
        if (!info.isFile()) {
            done(std::nullopt);
            return;
        }
        done(ChosenFile{info.absoluteFilePath(), info.fileName(), info.size()});
    });
    // Connected without a context object, and capturing only `done` and the flag, because the
    // dialog is already being torn down when this runs.
    QObject::connect(dialog, &QObject::destroyed, [done, answered] {
        if (!*answered)
            done(std::nullopt);
    });
    dialog->open();
}

void BlockDialogs::askText(const QString& title, const QString& hint, int maxLength,
                           std::function<void(std::optional<QString>)> done)
{
    auto* dialog = new TextInputDialog(title, hint, maxLength, blockDialogParent());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, done, answered] {
        *answered = true;
        // Read here, while the dialog still exists; the destroyed handler could no longer ask for
        // the text.
        done(dialog->text());
    });
    QObject::connect(dialog, &QObject::destroyed, [done, answered] {
        if (!*answered)
            done(std::nullopt);
    });
    dialog->open();
}

void BlockDialogs::confirm(const QString& title, const QString& text, std::function<void(bool)> done)
{
    PageDialogs::current().confirm(blockDialogParent(), title, text, std::move(done));
}

void BlockDialogs::exportFile(const QString& source, const QString& suggestedName, const QString& extension,
                              std::function<void(const QString&)> done)
{
    auto* dialog = new QFileDialog(blockDialogParent());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    dialog->selectFile(suggestedName);
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [source, extension, done, answered](const QString& chosen) {
                         *answered = true;
                         QString target = chosen;
                         // `extension` comes without its dot. With "pdf", the name "report"
                         // becomes "report.pdf", while "my.report" is kept because it already
                         // holds a dot. Only the file name is checked, so a dot in a folder name
                         // doesn't count.
                         if (!QFileInfo(target).fileName().contains(QLatin1Char('.')) && !extension.isEmpty())
                             target += QLatin1Char('.') + extension;
                         done(copyFileSafely(source, target));
                     });
    QObject::connect(dialog, &QObject::destroyed, [done, answered] {
        if (!*answered)
            done(QStringLiteral("Error: cancelled"));
    });
    dialog->open();
}

void BlockDialogs::showImage(const QImage& image)
{
    if (image.isNull())
        return;
    // Made without a parent, so deletion on close is what frees it.
    auto* viewer = new FullScreenImageViewer(image);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->showFullScreen();
}

bool BlockDialogs::openWithDefaultApplication(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void BlockDialogs::copyText(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

QString copyFileSafely(const QString& source, const QString& target)
{
    QFile in(source);
    if (source.isEmpty() || !in.open(QIODevice::ReadOnly))
        return QStringLiteral("Error: cannot read %1").arg(QFileInfo(source).fileName());
    // Until the commit below, an existing file at `target` keeps its old content.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return QStringLiteral("Error: %1").arg(out.errorString());
    // One buffer for the whole copy (a fresh one for every piece cost its memory anew each time).
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    // With full reads, a file of 150000 bytes goes over in pieces of 65536, 65536 and 18928 bytes,
    // and then a read of 0 ends the loop. An empty source skips the loop and still commits an
    // empty target.
    qint64 got = 0;
    while ((got = in.read(buffer.data(), buffer.size())) > 0) {
        if (out.write(buffer.constData(), got) != got) {
            out.cancelWriting();
            return QStringLiteral("Error: %1").arg(out.errorString());
        }
    }
    // The loop ends on -1 as well as on 0. Without this test a read error would pass for the end
    // of the file and a shortened copy would be committed.
    if (got < 0 || in.error() != QFileDevice::NoError) {
        out.cancelWriting();
        return QStringLiteral("Error: %1").arg(in.errorString());
    }
    if (!commitSaveFile(out))
        return QStringLiteral("Error: %1").arg(out.errorString());
    return target;
}
