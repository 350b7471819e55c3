#pragma once

#include "document_editor/magnifier_and_toolbar_controller.h"

// What both touch overlays draw besides the magnifier and the toolbar: the caret and the anchors
// of the three selection handles, in the document layout's coordinates (the `documentLink`).
// The anchor setters notify only when the value changes; `updateCaret` always notifies.
class DocumentGestureEditingController : public MagnifierAndToolbarController {
public:
    DocumentGestureEditingController(LayerLink& documentLink, LayerLink& focalPointLink)
        : MagnifierAndToolbarController(focalPointLink), m_documentLink(documentLink)
    {
    }

    LayerLink& documentLink() const { return m_documentLink; }

    bool hasCaret() const { return m_caretOffset.has_value(); }
    const std::optional<QPointF>& caretOffset() const { return m_caretOffset; }
    const std::optional<double>& caretHeight() const { return m_caretHeight; }
    void updateCaret(const QPointF& offset, double height);
    void removeCaret();

    const std::optional<QPointF>& collapsedHandleOffset() const { return m_collapsedHandleOffset; }
    const std::optional<QPointF>& upstreamHandleOffset() const { return m_upstreamHandleOffset; }
    const std::optional<QPointF>& downstreamHandleOffset() const { return m_downstreamHandleOffset; }
    void setCollapsedHandleOffset(const std::optional<QPointF>& offset) { assign(m_collapsedHandleOffset, offset); }
    void setUpstreamHandleOffset(const std::optional<QPointF>& offset) { assign(m_upstreamHandleOffset, offset); }
    void setDownstreamHandleOffset(const std::optional<QPointF>& offset) { assign(m_downstreamHandleOffset, offset); }

protected:
    template <typename T> void assign(std::optional<T>& field, const std::optional<T>& value)
    {
        if (field == value)
            return;
        field = value;
        notifyListeners();
    }

private:
    LayerLink& m_documentLink;
    std::optional<QPointF> m_caretOffset;
    std::optional<double> m_caretHeight;
    std::optional<QPointF> m_collapsedHandleOffset;
    std::optional<QPointF> m_upstreamHandleOffset;
    std::optional<QPointF> m_downstreamHandleOffset;
};
