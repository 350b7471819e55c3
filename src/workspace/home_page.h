#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class PadView;
class PcView;
class PhoneView;
class WorkspaceContext;

// The page of the route "/": the desktop, tablet or phone layout chosen by the device type. On
// every build (a resize, a change of the store) it works out the editor area from the window size
// and the side panes and hands it to the EditorMachine. Once it is up and the store has loaded it
// runs the start-up steps of the workspace: the file named on the command line, the sign-in with
// the full synchronisation, and the missing fonts.
class HomePage : public QWidget
{
    Q_OBJECT
public:
    explicit HomePage(WorkspaceContext &context, QWidget *parent = nullptr);
    ~HomePage() override;

    [[nodiscard]] WorkspaceContext &context() const { return m_context; }
    [[nodiscard]] PcView *pcView() const { return m_pc; }
    [[nodiscard]] PadView *padView() const { return m_pad; }
    [[nodiscard]] PhoneView *phoneView() const { return m_phone; }
    // The last content width handed to the EditorMachine.
    [[nodiscard]] double contentWidth() const { return m_contentWidth; }

    // A back request of the tablet and phone layouts: true (the application ends) when an
    // earlier one was refused at most a second before; otherwise it warns and refuses.
    bool handleBackRequest();

    // ---- the start-up steps (each runs on its own; none waits for another) ----
    void getRealFilePath(const QString &path);
    void userInit();
    void fontsInit();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void startUp();
    void downloadFonts(QStringList families);

    WorkspaceContext &m_context;
    QString m_type;
    PcView *m_pc = nullptr;
    PadView *m_pad = nullptr;
    PhoneView *m_phone = nullptr;
    double m_contentWidth = 0;
    std::optional<qint64> m_lastBack;
    bool m_started = false;
};
