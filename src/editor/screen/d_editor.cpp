#include "editor/screen/d_editor.h"

#include "editor/screen/editor_board.h"
#include "editor/page/editor_machine.h"
#include "editor/screen/s_editor.h"
#include "editor/page/text_controller.h"
#include "l10n/s.h"
#include "store/entity.h"
#include "store/note_machine.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QFutureWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace {
// A current note longer than this (in characters) is read into its blocks on a worker.
constexpr qsizetype kReadAheadChars = 512 * 1024;
// A big note shows its first this many blocks while the rest is read.
constexpr int kStartBlocks = 800;
} // namespace

DEditor::DEditor(EditorMachine &editor, NoteMachine &notes, QWidget *parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_notes(notes)
{
    setObjectName(QStringLiteral("dEditor"));
    m_stack = new QStackedLayout(this);

    auto *waiting = new QWidget(this);
    auto *column = new QVBoxLayout(waiting);
    column->addStretch(1);
    auto *box = new QWidget(waiting);
    box->setFixedSize(300, 140);
    auto *boxColumn = new QVBoxLayout(box);
    auto *spinner = new QProgressBar(box);
    spinner->setObjectName(QStringLiteral("editorSpinner"));
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedHeight(6);
    boxColumn->addWidget(spinner);
    boxColumn->addSpacing(20);
    m_spinnerText = new QLabel(box);
    m_spinnerText->setTextFormat(Qt::PlainText);
    m_spinnerText->setObjectName(QStringLiteral("editorSpinnerText"));
    m_spinnerText->setAlignment(Qt::AlignCenter);
    m_spinnerText->setWordWrap(true);
    boxColumn->addWidget(m_spinnerText);
    column->addWidget(box, 0, Qt::AlignHCenter);
    column->addStretch(1);
    m_stack->addWidget(waiting);

    // Before the screen's own: the spinner decision sees the keyboard where it was.
    connect(&editor, &EditorMachine::changed, this, &DEditor::refresh);
    m_screen = new SEditor(editor, &notes, this);
    m_stack->addWidget(m_screen);

    m_release.setInterval(10);
    connect(&m_release, &QTimer::timeout, this, &DEditor::releaseKeysWhenFocused);

    connect(&notes, &NoteMachine::changed, this, &DEditor::refresh);
    refresh();
}

void DEditor::holdKeys(bool pageOnly)
{
    // Holding everything typed outweighs holding only the page's keys.
    if (m_holding) {
        m_pageKeysOnly = m_pageKeysOnly && pageOnly;
        return;
    }
    m_holding = true;
    m_pageKeysOnly = pageOnly;
    m_heldSince.start();
    qApp->installEventFilter(this);
    m_release.start();
}

bool DEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (m_holding && event->type() == QEvent::Close && watched == window()) {
        // The window closes (the program may be told to end) with keys held: they go into the
        // page now, before its pending saves are written.
        finishPageNow();
        releaseKeys();
        return QWidget::eventFilter(watched, event);
    }
    if (!m_holding || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return QWidget::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Typing only: chords stay with their shortcuts, other windows and text fields (of a page
    // opened meanwhile, the search field, the assistant's question) keep their keys; while the
    // first page is made, only the keys sent to it.
    if (!widget || widget->window() != window() || (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        || (!qobject_cast<QGraphicsView *>(widget) && widget->testAttribute(Qt::WA_InputMethodEnabled))
        || (m_pageKeysOnly && !m_screen->isAncestorOf(widget)))
        return QWidget::eventFilter(watched, event);
    // The page has the keyboard again: what was held goes first, then this key its own way.
    if (isPageReady()) {
        releaseKeys();
        return false;
    }
    m_heldKeys.push_back(std::make_unique<QKeyEvent>(key->type(), key->key(), key->modifiers(), key->text(),
                                                     key->isAutoRepeat(), key->count()));
    return true;
}

bool DEditor::isPageReady() const
{
    // The page takes keys once its focus pass has run and an item of the page (the title or the
    // text) holds the keyboard.
    QWidget *focus = QApplication::focusWidget();
    const auto *view = qobject_cast<QGraphicsView *>(focus);
    return !isShowingSpinner() && !m_editor.isInit() && !m_editor.isReadingRest() && !m_editor.isTitleFocusNeeded() && focus
        && isAncestorOf(focus) && (!view || (view->scene() && view->scene()->focusItem()));
}

void DEditor::releaseKeysWhenFocused()
{
    // Held for as long as the note is read-only (its rest being read), however long that takes.
    if (isPageReady() || (m_heldSince.elapsed() >= maxKeyHoldMs && !m_editor.isReadingRest()))
        releaseKeys();
    // The first page shows with nothing typed for it: nothing is held from here on.
    else if (m_pageKeysOnly && m_heldKeys.empty() && !m_pageSteps && !isShowingSpinner())
        releaseKeys();
}

void DEditor::releaseKeys()
{
    m_release.stop();
    qApp->removeEventFilter(this);
    m_holding = false;
    m_pageKeysOnly = false;
    std::vector<std::unique_ptr<QKeyEvent>> keys = std::move(m_heldKeys);
    m_heldKeys.clear();
    for (const std::unique_ptr<QKeyEvent> &key : keys) {
        // The focus may move with a key (Enter in the title goes to the text).
        if (QWidget *target = QApplication::focusWidget())
            QCoreApplication::sendEvent(target, key.get());
    }
}

bool DEditor::isShowingSpinner() const
{
    return m_stack->currentIndex() == 0;
}

QString DEditor::spinnerText() const
{
    return m_spinnerText->text();
}

QString DEditor::shownTitle() const
{
    const TextController *controller = m_editor.titleController();
    return controller ? controller->text() : QString();
}

void DEditor::refresh()
{
    // A page being made behind the spinner shows once its last piece is made.
    if (!m_screen || m_pageSteps)
        return;
    const bool loaded = m_notes.curEntity && m_notes.curEntity->isLoaded();
    // A note shown ahead of its switch (read-only, its start) has its page while it opens.
    const bool preview = m_editor.isPreviewing() && m_editor.editorView();
    if (!preview && (m_editor.isInit() || !loaded)) {
        m_spinnerText->setText(!m_notes.errorTxt.isEmpty() ? m_notes.errorTxt : QStringLiteral("  ") + S().loading());
        // Held unless another field of the window takes the typing (the search field, say).
        QWidget *focus = QApplication::focusWidget();
        const bool elsewhere = focus && !m_screen->isAncestorOf(focus) && focus->testAttribute(Qt::WA_InputMethodEnabled);
        if (m_stack->currentIndex() == 1 && !elsewhere)
            holdKeys();
        m_stack->setCurrentIndex(0);
        return;
    }
    m_notes.errorTxt.clear();
    // The editor of the current note, built when there is none yet. A big note (the one current
    // at start-up) is read into its blocks on a worker first.
    if (!m_editor.editorView()) {
        const std::shared_ptr<Entity> note = m_notes.curEntity;
        const bool big = note->content && note->content->size() > kReadAheadChars;
        if (big && m_readingAhead.lock() == note) {
            m_stack->setCurrentIndex(0);
            return;
        }
        if (big && m_readAhead.lock() != note) {
            m_readingAhead = note;
            m_spinnerText->setText(QStringLiteral("  ") + S().loading());
            m_stack->setCurrentIndex(0);
            // The note's first blocks, for its page to show at once (read-only until the rest is
            // in); the whole note when it is not that long.
            const double width = m_editor.estimateWidth();
            auto *watcher = new QFutureWatcher<EditorMachine::ReadAhead>(this);
            connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, note, width] {
                watcher->deleteLater();
                EditorMachine::ReadAhead read = watcher->future().takeResult();
                if (m_readingAhead.lock() != note)
                    return;
                m_readingAhead.reset();
                m_readAhead = note;
                const qsizetype startCount = read.onlyStart ? read.nodes.size() : 0;
                const QString startText = read.startText;
                // Used only when that very text is still the current note's (reInit checks).
                if (m_notes.curEntity == note && !m_editor.editorView())
                    m_editor.offerReadAhead(std::move(read));
                refresh();
                if (startCount > 0 && m_editor.entity() == note.get() && m_editor.isReadingRest())
                    readRest(note, width, startCount, startText);
            });
            watcher->setFuture(QtConcurrent::run([copy = Entity(*note), width] {
                EditorMachine::ReadAhead start = EditorMachine::readStartAhead(copy, width, kStartBlocks);
                return start.nodes.isEmpty() ? EditorMachine::readAhead(copy, width) : start;
            }));
            return;
        }
        m_readAhead.reset();
        // While the spinner shows (the note current at start-up), the page is built in a turn of
        // its own: the notification that brought the note also fills the tree and the note list,
        // and all of it in one turn held the window too long.
        if (m_stack->currentIndex() == 0 && m_pageBuildDue.lock() != note) {
            m_pageBuildDue = note;
            // The page's title row (a window of its own) is made on the turn between.
            QTimer::singleShot(0, this, [this] {
                if (m_screen)
                    m_screen->board()->prepareRow();
                QTimer::singleShot(0, this, [this] { refresh(); });
            });
            return;
        }
        m_pageBuildDue.reset();
        if (m_stack->currentIndex() == 0) {
            // Behind the spinner the page is made a piece per turn: the note's editor with the
            // screen around it, then the text in view; it shows on the next turn, with its
            // layer's notification.
            m_layerNoticeDue = true;
            buildPageInSteps(note);
            return;
        }
        m_editor.entityToEditor(note);
        // The note came up in its stored layer without a notification: everything that follows
        // the layer (this screen, the canvas tool bar, the pane's tools) is told now.
        m_editor.refresh();
    } else if (std::exchange(m_layerNoticeDue, false)) {
        m_editor.refresh();
    }
    m_stack->setCurrentIndex(1);
}

void DEditor::buildPageInSteps(const std::shared_ptr<Entity> &note)
{
    m_pageSteps = true;
    // The page exists from the first piece on and can be given the keyboard (its view does not
    // show yet, nor its scene take keys): what is typed into it waits for it to show.
    holdKeys(true);
    // The spinner's place is the one the page takes: the page is made for the view it shows in.
    if (QWidget *shown = m_stack->currentWidget(); shown && shown != m_screen && shown->isVisible())
        m_screen->takeGeometryHidden(shown->geometry());
    m_screen->deferTextLayout(true);
    m_editor.entityToEditor(note);
    m_screen->deferTextLayout(false);
    QTimer::singleShot(0, this, [this] {
        if (!m_pageSteps)
            return;
        m_screen->layOutTextInView();
        QTimer::singleShot(0, this, [this] { finishPageNow(); });
    });
}

void DEditor::finishPageNow()
{
    if (!m_pageSteps)
        return;
    m_screen->layOutTextInView();
    m_pageSteps = false;
    refresh();
}

void DEditor::readRest(const std::shared_ptr<Entity> &note, double width, qsizetype startCount, const QString &startText)
{
    // The whole note, read from the same text (shared, not copied); the page takes it once the
    // note is still the one it shows from its start.
    auto *watcher = new QFutureWatcher<EditorMachine::ReadAhead>(this);
    const std::weak_ptr<Entity> shown = note;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, shown] {
        watcher->deleteLater();
        const std::shared_ptr<Entity> note = shown.lock();
        if (note && m_editor.entity() == note.get() && m_editor.isReadingRest())
            m_editor.takeRest(watcher->future().takeResult());
    });
    watcher->setFuture(QtConcurrent::run([copy = Entity(*note), width, startCount, startText, gate = beforeWholeRead] {
        if (gate)
            gate();
        return EditorMachine::readAheadAfterStart(copy, width, startCount, startText);
    }));
}

#include "moc_d_editor.cpp"
