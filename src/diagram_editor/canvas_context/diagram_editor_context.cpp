#include "diagram_editor/canvas_context/diagram_editor_context.h"

#include "diagram_editor/diagram_log.h"

DiagramEditorContext::DiagramEditorContext(std::shared_ptr<PolicySet> policySet)
    : m_policySet(std::move(policySet))
{
    Q_ASSERT(m_policySet);
    m_model = std::make_unique<CanvasModel>(m_policySet.get());
    m_state = std::make_unique<CanvasState>();
    m_policySet->initializePolicy(makeReader(), makeWriter());
}

CanvasReader DiagramEditorContext::makeReader()
{
    return CanvasReader{CanvasModelReader(m_model.get(), m_state.get()), CanvasStateReader(m_state.get())};
}

CanvasWriter DiagramEditorContext::makeWriter()
{
    return CanvasWriter{CanvasModelWriter(m_model.get(), m_state.get()), CanvasStateWriter(m_state.get())};
}

bool DiagramEditorContext::loadDiagram(const QString &editorType, const QString &json, const PayloadDecoder &decoder,
                                       QString *error)
{
    m_state->editorType = editorType;
    QString why;
    std::optional<DiagramData> diagram = decodeDiagram(json, decoder, &why);
    if (!diagram) {
        qCWarning(lcDiagram) << "stored diagram not read, saving held:" << why;
        m_savingHeld = true;
        if (error)
            *error = why;
        return false;
    }
    m_model->removeAllComponents();
    m_model->addDiagram(*diagram);
    m_savingHeld = false;
    return true;
}

std::optional<QString> DiagramEditorContext::diagramForSaving(QString *error)
{
    if (m_savingHeld) {
        if (error)
            *error = QStringLiteral("the stored diagram was not read; it is kept as it is");
        return std::nullopt;
    }
    return encodeDiagram(m_model->getDiagram(), error);
}
