#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class EditorMachine;
class NoteMachine;
class PdfBackgroundDocument;

// Brings a note's PDF background onto its page. The file may still be on its way (a download
// from the cloud), so a periodic poll checks until it can open it; then it fixes the height of a
// page from the PDF's first page, starts rendering the first five pages into the editor's page
// cache (rendering runs on the document's own thread; the UI thread never waits for it) and grows
// the note's page area to hold every PDF page.
//
// Opening the file also runs off the UI thread. A file that cannot be opened stops the poll and
// is reported through `onError`; the note keeps its background reference and its normal page
// size, and nothing else changes.
class PdfBackgroundPoll : public QObject
{
    Q_OBJECT
public:
    PdfBackgroundPoll(EditorMachine &editor, NoteMachine *notes, QObject *parent = nullptr);
    ~PdfBackgroundPoll() override;

    // After the page's first frame: starts the poll for a note with a background whose pages are
    // not cached yet; for one whose pages are cached, runs the page-size adjustment at once.
    void start();
    // One poll step.
    void pollStep();
    // Stops the poll.
    void stop();
    // What the page does when it goes away: stops, forgets the path and the total height.
    void dispose();

    enum class Status { Idle, Waiting, Opening, Ready, Failed };
    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] bool isPolling() const { return m_timer.isActive(); }
    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] std::optional<double> totalPdfHeight() const { return m_totalHeight; }
    // Why the background is not shown (empty while all is well).
    [[nodiscard]] const QString &lastError() const { return m_error; }

    // Turns the note's background reference into a local path ("" when refused). The default
    // resolves it inside the data folder's file directory.
    std::function<QString(const QString &reference)> resolvePath;
    // Told once when the file cannot be opened as a PDF.
    std::function<void(const QString &error)> onError;

private:
    void documentOpened();
    void fail(const QString &error);
    void ready(const std::shared_ptr<PdfBackgroundDocument> &document);
    void adjustSquare(std::optional<double> total);

    EditorMachine &m_editor;
    NoteMachine *m_notes = nullptr;
    QTimer m_timer;
    QString m_path;
    bool m_found = false;
    std::optional<QFuture<std::shared_ptr<PdfBackgroundDocument>>> m_loader;
    std::optional<double> m_totalHeight;
    double m_pageWidth = 0;
    quint64 m_generation = 0;
    Status m_status = Status::Idle;
    QString m_error;
};
