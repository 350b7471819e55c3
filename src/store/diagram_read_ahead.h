#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

// A note's diagram texts read ahead while the note file is read for opening.
//
// A big mind map or flowchart takes its editor tens of milliseconds to read into its records. The
// thread that reads a note file for opening has the diagram's UTF-8 bytes in hand after parsing
// the file: it hands them to the reader the diagram editors install, which reads them there while
// the note's own text is made of the same bytes, and the note carries what was read to the editor
// that opens it. The store knows nothing of what was read; it only carries it.

enum class DiagramField { flowChart, mindMap };

// What a diagram editor made of a diagram text (the editor's own type).
class DiagramTextRead
{
public:
    virtual ~DiagramTextRead();
};

// Reads a diagram text given as UTF-8 (on any thread, the bytes only valid during the call); null
// when it reads nothing.
using DiagramTextReader = std::function<std::shared_ptr<DiagramTextRead>(DiagramField field, std::string_view utf8)>;

// The reader note files read for opening use from now on (none: nothing is read ahead). Set once
// at start-up, before notes are read.
void setDiagramTextReader(DiagramTextReader reader);
[[nodiscard]] const DiagramTextReader &diagramTextReader();

// Diagram texts shorter than this read fast enough where they are opened.
inline constexpr std::size_t kDiagramReadAheadBytes = 256 * 1024;

// A diagram text read ahead, bound to the text it was read from; given out once.
class DiagramReadAhead
{
public:
    DiagramReadAhead(QString text, std::shared_ptr<DiagramTextRead> read);
    DiagramReadAhead(const DiagramReadAhead &) = delete;
    DiagramReadAhead &operator=(const DiagramReadAhead &) = delete;

    // What was read, when `text` is the very text it was read from (the same string, or a copy
    // sharing its data); null otherwise, and after the first take.
    [[nodiscard]] std::shared_ptr<DiagramTextRead> take(const QString &text);

private:
    const QString m_text;
    std::mutex m_lock;
    std::shared_ptr<DiagramTextRead> m_read;
};
