#pragma once

#include <QObject>
#include <QStringList>

class QWidget;
class WorkspaceContext;

// What the app bar of the tablet and phone layouts and of the phone note page does: the Today and
// Recording notes, the mode buttons, the "More" menu of the current note, and making a PDF file
// the current note's background. Menu actions call NoteMachine and set request flags on the
// EditorMachine, which the note editor carries out after its next frame.
class AppBarActions : public QObject
{
    Q_OBJECT
public:
    enum class Form { Pad, Phone, Note };

    AppBarActions(WorkspaceContext &context, Form form, QObject *parent = nullptr);

    [[nodiscard]] Form form() const { return m_form; }

    // "Today": a root note titled with the date ("2024-12-13") and tagged "Shorthand".
    void today();
    // "Recording" (phone): a root note tagged "Thoughts" on the note page, which then records.
    void recording();
    // A mode button: "TEXT", "PAINT", "MIND", "FLOW" or "RELATION".
    void switchMode(const QString &mode);

    // The "More" menu of the current note: for a note in the recycle bin "recycle" and "delete";
    // for a live note "new", "ai", "record", "bg", "search", "fav", "pdf", "pdfRemove" (only with
    // a PDF background), "link", "copy", "print", "export", "imageTxt", "image", "delete", "info".
    [[nodiscard]] QStringList menuValues() const;
    [[nodiscard]] QString menuLabel(const QString &value) const;
    void runMenu(const QString &value, QWidget *anchor);

    // Asks for a file and makes it the current note's background: only a name ending in ".pdf"
    // or ".PDF" is taken; the file is copied into the attachment folder, and a copy that fails
    // changes nothing.
    void insertFileAndShow(QWidget *anchor);
    // The same for a path already chosen.
    void getPdfFile(const QString &path, QWidget *anchor);

private:
    void deleteCurrent(QWidget *anchor);
    void showTextMode();
    // Switches to `mode` for an export, remembering the present mode to return to.
    void switchForExport(const QString &mode);
    void closePage();

    WorkspaceContext &m_context;
    Form m_form;
};
