/*
 * Stores the collaborators it is handed. The constructor neither checks them for null nor calls
 * the layout resolver.
 */
#include "document/edit_context.h"

EditContext::EditContext(std::shared_ptr<DocumentEditor> editor, LayoutResolver layoutResolver,
                         std::shared_ptr<DocumentComposer> composer,
                         std::shared_ptr<CommonEditorOperations> operations)
    : m_editor(std::move(editor))
    , m_layoutResolver(std::move(layoutResolver))
    , m_composer(std::move(composer))
    , m_operations(std::move(operations))
{
}
