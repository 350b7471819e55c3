#pragma once

#include "document/document_selection.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

// The outcome colour of a toast the note page shows.
enum class PageToastKind { success, error, warning };

// A file the user picked in the open-file dialog.
struct PickedFile
{
    QString path;
    QString name;
    qint64 size = 0;
};

// What the note page's key, tool and insertion actions ask of the page around them: its change
// handling, its dialogs and pop-ups, toasts, the clipboard follow-up and the open-file dialog.
// Every default does nothing (a dialog is "cancelled"), so the actions run without a screen.
class NotePageHost
{
public:
    virtual ~NotePageHost() = default;
    // The document changed: emptiness check, autosave 100 ms later, scroll to the caret.
    virtual void onChange() {}
    [[nodiscard]] virtual bool isAiOpen() const { return false; }
    virtual void openAi(bool /*isOpen*/) {}
    virtual void showLinkDialog() {}
    // Opens the note-link picker at the caret.
    virtual void handleRelationSpace() {}
    virtual void showTagDialog() {}
    // Follows a link address (web or note link).
    virtual void linkGo(const QString & /*address*/) {}
    // The paste follow-up, 600 ms after a paste at `selection`.
    virtual void handlePaste(const std::optional<DocumentSelection> & /*selection*/) {}
    virtual void toast(const QString & /*text*/, PageToastKind /*kind*/) {}
    // Whether the machine has a sound input to record from.
    [[nodiscard]] virtual bool hasAudioInput() const { return true; }
    // The native open-file dialog for one file (any file when `extensions` is empty); none when
    // cancelled.
    virtual std::optional<PickedFile> pickFile(const QStringList & /*extensions*/) { return std::nullopt; }
    // Scrolls the insert panel's list to `offset` (animated over 200 ms when `animate`).
    virtual void scrollInsertList(double /*offset*/, bool /*animate*/) {}
    // The note title's text changed (an emoji put in front of it): save the title.
    virtual void saveTitle(const QString & /*title*/) {}
};
