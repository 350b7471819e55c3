/*
 * Answers the export and import questions with Qt's own modal dialogs; each call blocks until the
 * user has answered, and the virtual methods let a subclass reply without a window.
 */
#include "export/export_platform.h"

#include <QDir>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>

ExportPlatform::~ExportPlatform() = default;

QString ExportPlatform::chooseSavePath(QWidget *anchor, const QString &title, const QString &suggestedName,
                                       const QString &filter)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // filePath() joins the folder and the name, so the dialog opens in Documents with the name
    // filled in.
    return QFileDialog::getSaveFileName(anchor, title, QDir(documents).filePath(suggestedName), filter);
}

QStringList ExportPlatform::chooseImportFiles(QWidget *anchor)
{
    return QFileDialog::getOpenFileNames(anchor, QString(), QString(), QStringLiteral("Markdown / Text (*.md *.txt)"));
}

QString ExportPlatform::chooseImportFolder(QWidget *anchor)
{
    return QFileDialog::getExistingDirectory(anchor, QString());
}

bool ExportPlatform::askPrint(QPrinter &printer, QWidget *anchor)
{
    QPrintDialog dialog(&printer, anchor);
    // On acceptance the dialog has already written the user's choices into `printer`.
    return dialog.exec() == QDialog::Accepted;
}
