#pragma once

#include <QWidget>

#include <memory>

class ExportContentState;
class ExportPlatform;
class QComboBox;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QToolButton;
class WorkspaceContext;

// The page of the route "/pdf": the open note's pages (as the note editor cut them) previewed as
// A4 pages, with the font family, the page header and the page numbers to choose, saved as a PDF
// file or printed. The preview, the PDF and the printer are painted by one renderer.
//
// Saving and printing wait until the rendering pass has ended, and each builds a fresh document:
// pressing twice never doubles pages. A cancelled print dialog is a cancel.
class ExportPdfPage : public QWidget
{
    Q_OBJECT
public:
    ExportPdfPage(WorkspaceContext &workspace, std::shared_ptr<ExportPlatform> platform, QWidget *parent = nullptr);
    ~ExportPdfPage() override;

    [[nodiscard]] ExportContentState &state() const { return *m_state; }
    // The download icon: the PDF offered through the save dialog.
    void saveFile();
    // The printer icon: the pages sent to the system print dialog.
    void printFile();
    // The two settings dialogs.
    void showPageHeaderDialog();
    void showPageFooterDialog();
    // Starts the readiness poll (600 ms) unless it runs.
    void refreshPage();
    // Whether the preview list shows (else the loading view).
    [[nodiscard]] bool isPreviewShown() const;

    // The readiness poll's interval (tests shorten it).
    static int pollMs;

private:
    enum class Pending { none, save, print };
    void loadFonts();
    void rebuild();
    void runPending();
    void toast(const QString &text, bool error);
    void close();

    WorkspaceContext &m_workspace;
    std::shared_ptr<ExportPlatform> m_platform;
    std::unique_ptr<ExportContentState> m_state;
    QTimer *m_readyTimer = nullptr;
    QStackedWidget *m_content = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_preview = nullptr;
    QComboBox *m_family = nullptr;
    Pending m_pending = Pending::none;
    bool m_closed = false;
};
