#pragma once

// A note store in a temporary data folder, file dialogs that answer with fixed paths, and small
// file helpers for the export and import tests.

#include "../store/note_tree_fixture.h"
#include "export/export_platform.h"

#include <QDir>
#include <QFile>

// The dialogs answer what the test put in; each call is recorded.
class FixedPlatform final : public ExportPlatform
{
public:
    QString chooseSavePath(QWidget *, const QString &title, const QString &suggestedName, const QString &) override
    {
        asked.append(title + QLatin1Char('|') + suggestedName);
        return savePath;
    }
    QStringList chooseImportFiles(QWidget *) override { return files; }
    QString chooseImportFolder(QWidget *) override { return folder; }

    QString savePath;
    QStringList files;
    QString folder;
    QStringList asked;
};

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Entries of the data folder whose name starts with "export" (work folders left behind).
inline QStringList exportLeftovers()
{
    return QDir(getLocalPath()).entryList({QStringLiteral("export*")}, QDir::AllEntries | QDir::NoDotAndDotDot);
}
