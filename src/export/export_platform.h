#pragma once

#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

// The desktop's file and print dialogs as export and import use them. The application uses the platform's
// dialogs; tests answer with fixed paths.
class ExportPlatform
{
public:
    virtual ~ExportPlatform();

    // The save-file dialog with `title` and the suggested file name (in the Documents folder);
    // `filter` may be empty. Empty when the user cancelled.
    [[nodiscard]] virtual QString chooseSavePath(QWidget *anchor, const QString &title,
                                                 const QString &suggestedName, const QString &filter);
    // The open-file dialog for Markdown and text files, several at once. Empty when cancelled.
    [[nodiscard]] virtual QStringList chooseImportFiles(QWidget *anchor);
    // The folder picker (no title). Empty when cancelled.
    [[nodiscard]] virtual QString chooseImportFolder(QWidget *anchor);
    // The system print dialog for `printer`; false when the user cancelled.
    [[nodiscard]] virtual bool askPrint(QPrinter &printer, QWidget *anchor);
};
