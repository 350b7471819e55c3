#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

// The dialogs and desktop services the image and file blocks use. Every dialog is asynchronous:
// its answer comes through the callback, at once or after the user has answered, and a block that
// went away meanwhile must ignore it (the callbacks guard themselves). The default implementation
// uses Qt widgets; tests replace it with a fake.
class BlockDialogs
{
public:
    struct ChosenFile
    {
        QString path;
        QString name; // the file name without its folder
        qint64 size = 0;
    };

    virtual ~BlockDialogs();

    // The open-file dialog for one file of any type; none when the user chose nothing.
    virtual void chooseFile(std::function<void(std::optional<ChosenFile>)> done);
    // A one-line input dialog with a title, a hint, a length limit and the buttons "Cancel" and
    // "Confirm"; none for Cancel or a dialog closed without a button.
    virtual void askText(const QString& title, const QString& hint, int maxLength,
                         std::function<void(std::optional<QString>)> done);
    // The confirm dialog ("Cancel" and "Confirm"); false unless confirmed.
    virtual void confirm(const QString& title, const QString& text, std::function<void(bool)> done);
    // Offers the save dialog for a copy of `source` named `suggestedName` and copies it there (with
    // "." and `extension` added when the chosen name holds no "."). The result is the chosen path,
    // or "Error: " and why (a cancelled dialog included); never empty.
    virtual void exportFile(const QString& source, const QString& suggestedName, const QString& extension,
                            std::function<void(const QString& result)> done);
    // The full-screen image viewer.
    virtual void showImage(const QImage& image);
    // Opens a local file with the system's default application; false when that failed.
    virtual bool openWithDefaultApplication(const QString& path);
    virtual void copyText(const QString& text);
};

// Copies `source` to `target` through a temporary file renamed into place, so a failed copy
// leaves no half file. "Error: " and why on failure, else `target`.
[[nodiscard]] QString copyFileSafely(const QString& source, const QString& target);
