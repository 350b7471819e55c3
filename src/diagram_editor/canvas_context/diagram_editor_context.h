#pragma once

#include "diagram_editor/abstraction_layer/policy/policy_set.h"
#include "diagram_editor/canvas_context/canvas_model.h"
#include "diagram_editor/canvas_context/canvas_state.h"
#include "diagram_editor/canvas_context/diagram_data.h"
#include "diagram_editor/canvas_context/diagram_text_cache.h"

#include <functional>
#include <future>
#include <memory>
#include <optional>

class QTimer;

// One diagram canvas: its model, its view state and the editor's policy set, which gets the
// canvas's reading and writing facades when the context is made. The canvas view is given a
// context and shows its model and state.
//
// The context also keeps the stored text the canvas was read from. Until the diagram is changed
// that text is what is saved, byte for byte (its order, its number forms, any part that could not
// be read); once the canvas holds something else, the canvas is written out.
class DiagramEditorContext
{
public:
    explicit DiagramEditorContext(std::shared_ptr<PolicySet> policySet);
    ~DiagramEditorContext();
    DiagramEditorContext(const DiagramEditorContext &) = delete;
    DiagramEditorContext &operator=(const DiagramEditorContext &) = delete;

    [[nodiscard]] CanvasModel &canvasModel() { return *m_model; }
    [[nodiscard]] CanvasState &canvasState() { return *m_state; }
    [[nodiscard]] PolicySet &policySet() { return *m_policySet; }
    [[nodiscard]] const std::shared_ptr<PolicySet> &sharedPolicySet() const { return m_policySet; }

    // Fresh facades over this context's model and state.
    [[nodiscard]] CanvasReader makeReader();
    [[nodiscard]] CanvasWriter makeWriter();

    // How much of the stored diagram the last load could read.
    enum class Reading { read, partly, unreadable };

    // Shows a stored diagram: sets the editor type, then replaces the canvas's records with those
    // of `json` that can be read (DiagramData::readableParts). True when the text is a diagram,
    // all of it or in part (reading() tells which, with `error` saying what was left out). A text
    // that is no diagram at all leaves the canvas exactly as it was and holds saving
    // (diagramForSaving() gives none) until a later load reads one.
    bool loadDiagram(const QString &editorType, const QString &json, const PayloadDecoder &decoder,
                     QString *error = nullptr);
    // The same with `json` already read (readDiagram(json, decoder), on another thread).
    bool loadDiagram(const QString &editorType, const QString &json, const PayloadDecoder &decoder, ReadDiagram read,
                     QString *error = nullptr);
    // The diagram JSON to store: the stored text itself while the canvas holds what was read from
    // it, else the canvas written out; none while saving is held or when the canvas holds a number
    // JSON cannot hold. May wait for the stored text's reading to finish (see isSavingReady()).
    [[nodiscard]] std::optional<QString> diagramForSaving(QString *error = nullptr);
    [[nodiscard]] bool isSavingHeld() const { return m_savingHeld; }
    // Whether diagramForSaving() answers without waiting, and prepareSaving() without comparing
    // every record: once the stored text is read, the records are compared with it a slice at a
    // time on the event loop (a slice takes a few milliseconds), and a save is ready when that is
    // over. diagramForSaving() compares what is left at once.
    [[nodiscard]] bool isSavingReady() const;
    [[nodiscard]] Reading reading() const { return m_reading; }
    // Writing the canvas out away from the UI thread, for saving while it keeps changing (a big
    // diagram's text is long). prepareSaving() starts it for the canvas as it is now, unless one
    // runs already or the last one is of this revision; false when it cannot yet (saving held, the
    // stored text still being read), and diagramForSaving() answers then. preparedForSaving() gives
    // what the last finished one wrote, with the revision() it shows (an earlier one when the
    // canvas changed since); none before one finished after the last load.
    struct Prepared
    {
        quint64 revision = 0;
        QString json;
    };
    bool prepareSaving();
    [[nodiscard]] std::optional<Prepared> preparedForSaving();
    // The records of the stored text the last load left out.
    [[nodiscard]] int unreadRecords() const { return m_unread; }
    // How many records were compared with the stored ones or with what they were written with
    // since the last load (DiagramTextCache::comparedRecords()).
    [[nodiscard]] quint64 comparedRecords() const { return m_texts->comparedRecords(); }
    // The most records one slice of that comparison compares.
    static constexpr std::size_t kRecordsPerSlice = 1024;

    // A number that moves whenever the model or one of its components or links notifies: equal
    // numbers mean nothing on the canvas changed in between.
    [[nodiscard]] quint64 revision() const;
    // Called after the revision moved (once per turn of the event loop, however many records
    // notified in it).
    void setChangeCallback(std::function<void()> callback);

private:
    struct Watch;
    void watchRecords();
    // The stored text's records written out as the canvas writes them, read on a worker thread
    // once the canvas first changes after a load.
    void startBaseline();
    // Takes the text of a finished preparation.
    void collectPrepared();
    // Once the stored text is read: starts comparing the records with it, a slice per turn of
    // the event loop (compareSlice()). Once per load.
    void beginComparing();
    void compareSlice();

    std::shared_ptr<PolicySet> m_policySet;
    std::unique_ptr<CanvasModel> m_model;
    std::unique_ptr<CanvasState> m_state;
    bool m_savingHeld = true;
    Reading m_reading = Reading::unreadable;
    int m_unread = 0;
    std::shared_ptr<Watch> m_watch;
    quint64 m_modelKey = 0;
    // What the last load read: its text, the decoder, and the revision right after it.
    QString m_storedText;
    PayloadDecoder m_decoder;
    quint64 m_loadRevision = 0;
    std::shared_future<std::shared_ptr<const DiagramTextCache::StoredRecords>> m_baseline;
    [[nodiscard]] bool isBaselineRead() const;
    bool m_comparingBegun = false;
    std::unique_ptr<QTimer> m_compareTimer;
    // The canvas's text record by record: a change writes out the records it touched.
    std::unique_ptr<DiagramTextCache> m_texts;
    // The preparation running (the revision it was started at) and the last one finished.
    quint64 m_preparingRevision = 0;
    std::shared_future<std::optional<QString>> m_preparing;
    std::optional<Prepared> m_prepared;
    // The text of a preparation that a later one replaced, left for a worker to free.
    std::shared_ptr<const QString> m_replacedText;
    // The revision whose preparation failed (a number JSON cannot hold): saved the waiting way,
    // which tells why.
    std::optional<quint64> m_failedRevision;
};
