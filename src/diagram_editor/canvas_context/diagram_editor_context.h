#pragma once

#include "diagram_editor/abstraction_layer/policy/policy_set.h"
#include "diagram_editor/canvas_context/canvas_model.h"
#include "diagram_editor/canvas_context/canvas_state.h"

#include <memory>
#include <optional>

// One diagram canvas: its model, its view state and the editor's policy set, which gets the
// canvas's reading and writing facades when the context is made. The canvas view is given a
// context and shows its model and state.
class DiagramEditorContext
{
public:
    explicit DiagramEditorContext(std::shared_ptr<PolicySet> policySet);
    DiagramEditorContext(const DiagramEditorContext &) = delete;
    DiagramEditorContext &operator=(const DiagramEditorContext &) = delete;

    [[nodiscard]] CanvasModel &canvasModel() { return *m_model; }
    [[nodiscard]] CanvasState &canvasState() { return *m_state; }
    [[nodiscard]] PolicySet &policySet() { return *m_policySet; }
    [[nodiscard]] const std::shared_ptr<PolicySet> &sharedPolicySet() const { return m_policySet; }

    // Fresh facades over this context's model and state.
    [[nodiscard]] CanvasReader makeReader();
    [[nodiscard]] CanvasWriter makeWriter();

    // Shows a stored diagram: sets the editor type, then replaces the canvas's records with those
    // of `json`. A text that cannot be read leaves the canvas exactly as it was and holds saving
    // (diagramForSaving() gives none) until a later load succeeds, so what the canvas shows is
    // never written over a stored diagram it failed to read.
    bool loadDiagram(const QString &editorType, const QString &json, const PayloadDecoder &decoder,
                     QString *error = nullptr);
    // The diagram JSON to store; none while saving is held (no load has succeeded yet) or when
    // the canvas holds a number JSON cannot hold.
    [[nodiscard]] std::optional<QString> diagramForSaving(QString *error = nullptr);
    [[nodiscard]] bool isSavingHeld() const { return m_savingHeld; }

private:
    std::shared_ptr<PolicySet> m_policySet;
    std::unique_ptr<CanvasModel> m_model;
    std::unique_ptr<CanvasState> m_state;
    bool m_savingHeld = true;
};
