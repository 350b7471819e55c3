#pragma once

#include <QWidget>

#include <functional>

class PreferenceStore;
class QLabel;
class QVBoxLayout;

// The one frameless top-level window. Its size comes from "window_width"/"window_height"
// (default 1160×720, at least 800×500), it opens centred on a white background, stores its size
// on every resize, and closing it writes pending work and ends the program with exit code 0.
// While some text could not be written (a full or read-only data folder) a lasting bar under the
// title area says so, and closing asks first whether to lose it.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(PreferenceStore &prefs, QWidget *parent = nullptr);

    // Applies the stored size, the minimum size and the centred position.
    void applyWindowOptions();
    // The view shown below the title area (the application root).
    void setContent(QWidget *content);
    // Runs before the program ends on close: flush pending saves.
    void setBeforeExit(std::function<void()> beforeExit) { m_beforeExit = std::move(beforeExit); }
    // How the program ends (tests replace it).
    void setExitHandler(std::function<void(int)> exitHandler) { m_exit = std::move(exitHandler); }
    // Closes for a termination signal: input already queued (keys typed just before) is handled
    // first, then pending work is written; nothing is asked.
    void closeForTermination();

signals:
    // The window gained the keyboard focus.
    void focusGained();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void showSaveProblem();

private:
    PreferenceStore &m_prefs;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_saveProblemBar = nullptr;
    bool m_terminating = false;
    std::function<void()> m_beforeExit;
    std::function<void(int)> m_exit;
};
