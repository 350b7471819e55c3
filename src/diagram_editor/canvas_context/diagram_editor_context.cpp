#include "diagram_editor/canvas_context/diagram_editor_context.h"

#include "diagram_editor/diagram_log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

// Counts the notifications of the model and of every record in it. Records get one listener each
// (under one key, so adding it again does nothing); they hold the watch weakly, so a record that
// outlives its canvas (kept by an undo step, say) calls nothing.
struct DiagramEditorContext::Watch
{
    quint64 revision = 0;
    bool pending = false;
    std::function<void()> callback;
    // Run at the first change after a load (the context starts reading its stored text).
    std::function<void()> firstChange;
    // Run on the UI thread once the stored text was read.
    std::function<void()> baselineRead;
    ChangeNotifier::ListenerKey key = ChangeNotifier::newListenerKey();
    // Told which record notified (none: the model); the context's, while it lives.
    DiagramTextCache *texts = nullptr;

    // `component` or `link`: the record that notified; none for the model. `moved`: the component
    // was told only of a move.
    static void bump(const std::weak_ptr<Watch> &weak, const ComponentData *component, const LinkData *link,
                     bool moved = false)
    {
        const std::shared_ptr<Watch> self = weak.lock();
        if (!self)
            return;
        ++self->revision;
        if (self->texts) {
            if (component)
                self->texts->recordChanged(component, moved);
            else if (link)
                self->texts->recordChanged(link);
            else
                self->texts->modelChanged();
        }
        if (self->firstChange)
            std::exchange(self->firstChange, nullptr)();
        if (!self->callback || self->pending)
            return;
        self->pending = true;
        QCoreApplication *app = QCoreApplication::instance();
        if (!app) {
            self->pending = false;
            self->callback();
            return;
        }
        QMetaObject::invokeMethod(
            app,
            [weak] {
                if (const std::shared_ptr<Watch> later = weak.lock()) {
                    later->pending = false;
                    if (later->callback)
                        later->callback();
                }
            },
            Qt::QueuedConnection);
    }
};

DiagramEditorContext::DiagramEditorContext(std::shared_ptr<PolicySet> policySet)
    : m_policySet(std::move(policySet))
    , m_watch(std::make_shared<Watch>())
    , m_texts(std::make_unique<DiagramTextCache>())
{
    Q_ASSERT(m_policySet);
    m_model = std::make_unique<CanvasModel>(m_policySet.get());
    m_state = std::make_unique<CanvasState>();
    m_policySet->initializePolicy(makeReader(), makeWriter());
    const std::weak_ptr<Watch> weak = m_watch;
    m_watch->texts = m_texts.get();
    m_watch->baselineRead = [this] { beginComparing(); };
    m_modelKey = m_model->addListener([this, weak] {
        // Links re-routed and nothing else (a drag, a tree layout): only those links changed, and
        // no record came or went.
        if (const QList<LinkData *> *routed = m_model->routedLinks()) {
            // Components that only moved are told here, all at once, not by their own notices.
            const std::vector<ComponentData *> &moved = *m_model->movedComponents();
            if (routed->isEmpty() && moved.empty())
                return;
            m_texts->recordsMoved(moved, *routed);
            if (routed->isEmpty())
                Watch::bump(weak, moved.front(), nullptr, true);
            else
                Watch::bump(weak, nullptr, routed->constFirst());
            return;
        }
        Watch::bump(weak, nullptr, nullptr);
        // A command changing many records holds the model: the records it added are watched once,
        // when it lets go (the model notifies then); until then the text compares every record.
        if (!m_model->isHolding())
            watchRecords();
    });
}

DiagramEditorContext::~DiagramEditorContext()
{
    // A reading of the stored text still running finishes on its own; nobody waits for it.
    m_watch->firstChange = nullptr;
    m_watch->baselineRead = nullptr;
    m_watch->callback = nullptr;
    m_watch->texts = nullptr;
}

CanvasReader DiagramEditorContext::makeReader()
{
    return CanvasReader{CanvasModelReader(m_model.get(), m_state.get()), CanvasStateReader(m_state.get())};
}

CanvasWriter DiagramEditorContext::makeWriter()
{
    return CanvasWriter{CanvasModelWriter(m_model.get(), m_state.get()), CanvasStateWriter(m_state.get())};
}

void DiagramEditorContext::watchRecords()
{
    const ChangeNotifier::ListenerKey key = m_watch->key;
    const std::weak_ptr<Watch> weak = m_watch;
    for (const auto &component : std::as_const(m_model->components())) {
        if (!component->hasListener(key))
            component->addListener(
                key, [weak, record = component.get()] { Watch::bump(weak, record, nullptr, record->isMoving()); });
    }
    for (const auto &link : std::as_const(m_model->links())) {
        if (!link->hasListener(key))
            link->addListener(key, [weak, record = link.get()] { Watch::bump(weak, nullptr, record); });
    }
}

quint64 DiagramEditorContext::revision() const
{
    m_model->settle();
    return m_watch->revision;
}

void DiagramEditorContext::setChangeCallback(std::function<void()> callback)
{
    m_watch->callback = std::move(callback);
}

bool DiagramEditorContext::loadDiagram(const QString &editorType, const QString &json, const PayloadDecoder &decoder,
                                       QString *error)
{
    return loadDiagram(editorType, json, decoder, readDiagram(json, decoder), error);
}

bool DiagramEditorContext::loadDiagram(const QString &editorType, const QString &json, const PayloadDecoder &decoder,
                                       ReadDiagram read, QString *error)
{
    m_state->editorType = editorType;
    // The records going and coming are no change of the diagram.
    m_watch->firstChange = nullptr;
    const std::function<void()> callback = std::exchange(m_watch->callback, nullptr);
    const auto restoreCallback = qScopeGuard([this, &callback] { m_watch->callback = callback; });
    const QString why = std::move(read.error);
    const int unread = read.unread;
    std::optional<DiagramData> &diagram = read.diagram;
    if (!diagram) {
        qCWarning(lcDiagram) << "stored diagram not read, saving held:" << why;
        m_savingHeld = true;
        m_reading = Reading::unreadable;
        m_unread = 0;
        if (error)
            *error = why;
        return false;
    }
    if (unread > 0) {
        qCWarning(lcDiagram) << "stored diagram read in part; it is kept as stored until it is changed:" << why;
        if (error)
            *error = why;
    }
    m_model->removeAllComponents();
    m_model->addDiagram(*diagram);
    m_savingHeld = false;
    m_reading = unread > 0 ? Reading::partly : Reading::read;
    m_unread = unread;
    m_storedText = json;
    m_decoder = decoder;
    m_baseline = {};
    m_preparing = {};
    m_prepared.reset();
    m_replacedText.reset();
    m_failedRevision.reset();
    m_texts->reset(*m_model);
    m_comparingBegun = false;
    if (m_compareTimer)
        m_compareTimer->stop();
    m_loadRevision = m_watch->revision;
    m_watch->firstChange = [this] { startBaseline(); };
    return true;
}

void DiagramEditorContext::startBaseline()
{
    if (m_baseline.valid())
        return;
    // On the shared pool (waited for when the application ends); nothing here waits for it to
    // be dropped.
    auto promise = std::make_shared<std::promise<std::shared_ptr<const DiagramTextCache::StoredRecords>>>();
    m_baseline = promise->get_future().share();
    QThreadPool::globalInstance()->start([promise, text = m_storedText, decoder = m_decoder,
                                          weak = std::weak_ptr<Watch>(m_watch)] {
        promise->set_value(DiagramTextCache::readStored(text, decoder));
        if (QCoreApplication *app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [weak] {
                    if (const std::shared_ptr<Watch> watch = weak.lock(); watch && watch->baselineRead)
                        watch->baselineRead();
                },
                Qt::QueuedConnection);
        }
    });
}

bool DiagramEditorContext::isBaselineRead() const
{
    return m_baseline.valid() && m_baseline.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void DiagramEditorContext::beginComparing()
{
    // A notice of an earlier load's reading finds this one's not read yet: its own comes later.
    if (m_comparingBegun || m_savingHeld || !isBaselineRead())
        return;
    m_comparingBegun = true;
    if (!QCoreApplication::instance() || !m_texts->beginComparing())
        return;
    if (!m_compareTimer) {
        m_compareTimer = std::make_unique<QTimer>();
        m_compareTimer->setInterval(0);
        QObject::connect(m_compareTimer.get(), &QTimer::timeout, [this] { compareSlice(); });
    }
    m_compareTimer->start();
}

void DiagramEditorContext::compareSlice()
{
    // A few milliseconds at most: a bounded number of records, fewer when they take long.
    constexpr std::size_t step = 64;
    constexpr qint64 budgetNs = 3'000'000;
    QElapsedTimer spent;
    spent.start();
    const DiagramTextCache::StoredRecords *stored = m_baseline.get().get();
    for (std::size_t left = kRecordsPerSlice; left > 0; left -= std::min(left, step)) {
        if (left < kRecordsPerSlice && m_texts->isComparingLastStep())
            return;
        if (m_texts->compareSome(*m_model, stored, std::min(left, step))) {
            m_compareTimer->stop();
            return;
        }
        if (spent.nsecsElapsed() > budgetNs)
            return;
    }
}

bool DiagramEditorContext::isSavingReady() const
{
    // What a layout left for later changes the records first.
    m_model->settle();
    if (m_savingHeld || m_watch->revision == m_loadRevision || !m_baseline.valid())
        return true;
    if (!isBaselineRead())
        return false;
    // The comparison begins on the event loop once the reading told; without one, the save
    // compares.
    if (!m_comparingBegun)
        return !QCoreApplication::instance();
    return !m_texts->isComparing();
}

std::optional<QString> DiagramEditorContext::diagramForSaving(QString *error)
{
    m_model->settle();
    if (m_savingHeld) {
        if (error)
            *error = QStringLiteral("the stored diagram was not read; it is kept as it is");
        return std::nullopt;
    }
    // Nothing notified since the load: the canvas holds what the stored text holds.
    if (m_watch->revision == m_loadRevision)
        return m_storedText;
    // Written out already, or being written out, as the canvas is now.
    if (m_preparing.valid() && m_preparingRevision == m_watch->revision)
        m_preparing.wait();
    collectPrepared();
    if (m_prepared && m_prepared->revision == m_watch->revision)
        return m_prepared->json;
    // Records notified without a change that is stored (a highlight, a layout that moved
    // nothing): the stored text stays as it is.
    startBaseline();
    const std::shared_ptr<const DiagramTextCache::StoredRecords> &stored = m_baseline.get();
    std::optional<DiagramTextCache::Text> text = m_texts->text(*m_model, stored.get(), error);
    if (!text)
        return std::nullopt;
    // Kept as the newest text written out: a preparation of an earlier state that finishes later
    // does not replace it.
    m_prepared = Prepared{m_watch->revision, text->asStored ? m_storedText : std::move(text->json)};
    return m_prepared->json;
}

void DiagramEditorContext::collectPrepared()
{
    if (!m_preparing.valid() || m_preparing.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    std::optional<QString> json = m_preparing.get();
    if (!json)
        m_failedRevision = m_preparingRevision; // diagramForSaving() tells why
    else if (!m_prepared || m_prepared->revision < m_preparingRevision) {
        // The text it replaces (the diagram's length) is freed by the next preparation's worker.
        if (m_prepared)
            m_replacedText = std::make_shared<const QString>(std::move(m_prepared->json));
        m_prepared = Prepared{m_preparingRevision, std::move(*json)};
    }
    m_preparing = {};
}

bool DiagramEditorContext::prepareSaving()
{
    m_model->settle();
    if (m_savingHeld)
        return false;
    collectPrepared();
    const quint64 now = m_watch->revision;
    if (m_failedRevision == now)
        return false;
    if (m_preparing.valid() || (m_prepared && m_prepared->revision == now))
        return true;
    if (now == m_loadRevision) {
        m_prepared = Prepared{now, m_storedText};
        return true;
    }
    startBaseline();
    if (!isBaselineRead())
        return false;
    // Until the slices compared every record the save waits (isSavingReady() tells), rather than
    // comparing them all now.
    beginComparing();
    if (m_texts->isComparing())
        return false;
    std::optional<DiagramTextCache::Pieces> pieces = m_texts->pieces(*m_model, m_baseline.get().get());
    if (!pieces)
        return false; // diagramForSaving() tells why
    if (pieces->asStored) {
        m_prepared = Prepared{now, m_storedText};
        return true;
    }
    if (m_replacedText)
        pieces->retired.push_back(std::move(m_replacedText));
    // On the shared pool; nothing here waits for it but a save of this very revision.
    auto promise = std::make_shared<std::promise<std::optional<QString>>>();
    m_preparing = promise->get_future().share();
    m_preparingRevision = now;
    QThreadPool::globalInstance()->start(
        [promise, taken = std::move(*pieces)] { promise->set_value(DiagramTextCache::join(taken)); });
    return true;
}

std::optional<DiagramEditorContext::Prepared> DiagramEditorContext::preparedForSaving()
{
    m_model->settle();
    collectPrepared();
    return m_prepared;
}
