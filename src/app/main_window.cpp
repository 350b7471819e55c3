#include "app/main_window.h"

#include "app/startup.h"
#include "app/window_drag_area.h"
#include "app/app_log.h"
#include "l10n/s.h"
#include "store/file_functions.h"
#include "store/note_file_writer.h"
#include "store/unsaved_recovery.h"
#include "store/preference_store.h"
#include "workspace/confirm_dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *captionButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setFixedSize(40, 28);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

MainWindow::MainWindow(PreferenceStore &prefs, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_prefs(prefs)
    , m_exit([](int code) { QCoreApplication::exit(code); })
{
    setObjectName(QStringLiteral("mainWindow"));
    // The window itself is white (painted, so the theme's palette still reaches the views).
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    // Title area: drag to move, caption buttons on the right.
    auto *caption = new WindowDragArea(this);
    caption->setObjectName(QStringLiteral("windowCaption"));
    caption->setFixedHeight(30);
    caption->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(caption);
    row->setContentsMargins(8, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    auto *minimise = captionButton(QStringLiteral("\u2013"), QStringLiteral("minimiseButton"), caption);
    auto *maximise = captionButton(QStringLiteral("\u25A1"), QStringLiteral("maximiseButton"), caption);
    auto *close = captionButton(QStringLiteral("\u2715"), QStringLiteral("closeButton"), caption);
    row->addWidget(minimise);
    row->addWidget(maximise);
    row->addWidget(close);
    connect(minimise, &QToolButton::clicked, this, &QWidget::showMinimized);
    connect(maximise, &QToolButton::clicked, this,
            [this] { isMaximized() ? showNormal() : showMaximized(); });
    connect(close, &QToolButton::clicked, this, &QWidget::close);
    m_layout->addWidget(caption);

    // Text that is only in memory: said at once and for as long as it lasts.
    m_saveProblemBar = new QLabel(this);
    m_saveProblemBar->setObjectName(QStringLiteral("saveProblemBar"));
    m_saveProblemBar->setTextFormat(Qt::PlainText);
    m_saveProblemBar->setWordWrap(true);
    m_saveProblemBar->setContentsMargins(12, 6, 12, 6);
    m_saveProblemBar->setAutoFillBackground(true);
    QPalette palette = m_saveProblemBar->palette();
    palette.setColor(QPalette::Window, QColor(0xFF, 0xE3, 0xE0));
    palette.setColor(QPalette::WindowText, QColor(0x8A, 0x1C, 0x12));
    m_saveProblemBar->setPalette(palette);
    m_saveProblemBar->hide();
    m_layout->addWidget(m_saveProblemBar);
    connect(&NoteFileWriter::shared(), &NoteFileWriter::problemChanged, this, &MainWindow::showSaveProblem);
    showSaveProblem();
}

void MainWindow::showSaveProblem()
{
    const NoteFileWriter &writer = NoteFileWriter::shared();
    if (!writer.hasUnsaved()) {
        m_saveProblemBar->hide();
        return;
    }
    m_saveProblemBar->setText(S::current().notSavedYet(writer.problem()));
    m_saveProblemBar->show();
}

void MainWindow::applyWindowOptions()
{
    if (windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized))
        setWindowState(Qt::WindowNoState);
    setMinimumSize(kMinimumWindowSize);
    const QSize size = storedWindowSize(m_prefs).expandedTo(kMinimumWindowSize);
    resize(size);
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    }
}

void MainWindow::setContent(QWidget *content)
{
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    if (content)
        m_layout->addWidget(content, 1);
}

void MainWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(0xFFFFFFFF));
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Opening at the size the preferences already give (stored or default) has nothing to store:
    // writing the preference file then only held up the window's first frame.
    if (size() != storedWindowSize(m_prefs))
        storeWindowSize(m_prefs, width(), height());
}

void MainWindow::closeForTermination()
{
    if (m_terminating)
        return;
    m_terminating = true;
    // Keys typed just before the signal still wait in the queues; they are part of the note.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Nothing may be lost on close: pending saves go to disk before the program ends.
    if (m_beforeExit)
        m_beforeExit();
    NoteFileWriter &writer = NoteFileWriter::shared();
    if (writer.hasUnsaved()) {
        writer.retry();
        writer.waitForWrites();
    }
    if (writer.hasUnsaved()) {
        qCWarning(lcApp).noquote() << "closing with text not written:" << writer.unsavedFiles().join(u' ');
        if (m_terminating) {
            // No one to ask: the text goes outside the data folder, offered at the next start.
            QString error;
            if (const auto set = UnsavedRecovery::keep(getLocalPath(), writer.unsavedContents(), &error))
                qCWarning(lcApp).noquote() << "the text not written is kept in" << set->path;
            else
                qCWarning(lcApp).noquote() << "the text not written could not be kept:" << error;
        } else {
            // Asked in the frame of every other question; only the button that says so closes.
            if (!ConfirmDialog::askAndWait(this, S::current().kavenda(), S::current().closeUnsaved(),
                                           S::current().closeAnyway(), S::current().keepOpen())) {
                event->ignore();
                return;
            }
            writer.discardUnsaved();
        }
    }
    event->accept();
    if (m_exit)
        m_exit(0);
}

void MainWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        emit focusGained();
}

#include "moc_main_window.cpp"
