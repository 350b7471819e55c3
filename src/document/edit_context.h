#pragma once

#include "document/document_composer.h"
#include "document/document_editor.h"
#include "document/document_layout.h"

#include <functional>
#include <memory>

class CommonEditorOperations;

// Returns the current layout (nullptr while none is built).
using LayoutResolver = std::function<DocumentLayout*()>;

// What keyboard actions, input handling and the note editor work through: the editor, the
// composer, a resolver for the current layout and the operations over the same three.
class EditContext {
public:
    EditContext(std::shared_ptr<DocumentEditor> editor, LayoutResolver layoutResolver,
                std::shared_ptr<DocumentComposer> composer, std::shared_ptr<CommonEditorOperations> operations);

    DocumentEditor& editor() const { return *m_editor; }
    const std::shared_ptr<DocumentEditor>& editorPtr() const { return m_editor; }
    DocumentComposer& composer() const { return *m_composer; }
    const std::shared_ptr<DocumentComposer>& composerPtr() const { return m_composer; }
    CommonEditorOperations& operations() const { return *m_operations; }
    const std::shared_ptr<CommonEditorOperations>& operationsPtr() const { return m_operations; }
    const LayoutResolver& layoutResolver() const { return m_layoutResolver; }
    // Calls the resolver on every read.
    DocumentLayout* documentLayout() const { return m_layoutResolver ? m_layoutResolver() : nullptr; }

private:
    std::shared_ptr<DocumentEditor> m_editor;
    LayoutResolver m_layoutResolver;
    std::shared_ptr<DocumentComposer> m_composer;
    std::shared_ptr<CommonEditorOperations> m_operations;
};
