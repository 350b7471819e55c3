#pragma once

#include "diagram_editor/abstraction_layer/rw/canvas_reader.h"
#include "diagram_editor/abstraction_layer/rw/canvas_writer.h"

#include <optional>

// The root of every policy set: it carries the canvas reader and writer through which an
// editor's behaviour reads and changes its canvas.
class BasePolicySet
{
public:
    BasePolicySet() = default;
    BasePolicySet(const BasePolicySet &) = delete;
    BasePolicySet &operator=(const BasePolicySet &) = delete;
    virtual ~BasePolicySet();

    // Stores both facades; called by the editor context when it is made.
    virtual void initializePolicy(CanvasReader reader, CanvasWriter writer);

    // Reading either before initializePolicy() is a programming error and stops the program.
    [[nodiscard]] CanvasReader &canvasReader();
    [[nodiscard]] CanvasWriter &canvasWriter();
    [[nodiscard]] bool isInitialized() const { return m_reader.has_value(); }

private:
    std::optional<CanvasReader> m_reader;
    std::optional<CanvasWriter> m_writer;
};
