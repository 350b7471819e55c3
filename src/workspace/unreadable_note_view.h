#pragma once

#include "store/note_read_problem.h"

#include <QWidget>

class NoteMachine;
class S;
class QLabel;
class QPushButton;

// What the editor pane shows for a note whose file is there but cannot be read (torn, damaged,
// not text): the reason in plain words and a button that shows the file's raw text, read-only.
// Nothing here writes to the file. Its texts follow the interface language.
class UnreadableNoteView : public QWidget
{
    Q_OBJECT
public:
    explicit UnreadableNoteView(NoteMachine &notes, QWidget *parent = nullptr);

    // Shows the reason for the store's current unreadable note.
    void refresh();
    // Opens the read-only window with the file's raw text (its first `kRawTextLimit` bytes).
    void showRawText();

    static constexpr qint64 kRawTextLimit = 4 * 1024 * 1024;

protected:
    void changeEvent(QEvent *event) override;

private:
    NoteMachine &m_notes;
    QLabel *m_message = nullptr;
    QPushButton *m_show = nullptr;
};

// The bytes of a note file as text to look at: invalid UTF-8 becomes U+FFFD and a NUL byte the
// visible U+2400, so that nothing cuts the text short.
[[nodiscard]] QString rawTextForDisplay(const QByteArray &bytes);

// Why a note cannot be read, in the words of the catalogue `s`.
[[nodiscard]] QString noteReadProblemText(const NoteReadProblem &problem, const S &s);
