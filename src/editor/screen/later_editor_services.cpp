/*
 * Keeps one shared services object for the whole process and answers export and print requests
 * with an error toast until another object is installed. A request goes through current(), so it
 * reaches whatever install() put there last.
 */
#include "editor/screen/later_editor_services.h"

#include "editor/page/editor_machine.h"
#include "editor/screen/s_editor_state.h"

namespace {

std::shared_ptr<LaterEditorServices> &installed()
{
    static std::shared_ptr<LaterEditorServices> services = std::make_shared<LaterEditorServices>();
    return services;
}

} // namespace

LaterEditorServices::~LaterEditorServices() = default;

LaterEditorServices &LaterEditorServices::current()
{
    // The reference is good only while this object stays installed; install() drops the holder's
    // share of the old one.
    return *installed();
}

void LaterEditorServices::install(std::shared_ptr<LaterEditorServices> services)
{
    installed() = services ? std::move(services) : std::make_shared<LaterEditorServices>();
}

void LaterEditorServices::notAvailable(SEditorState &state)
{
    if (state.toast)
        state.toast(QStringLiteral("not available"), PageToastKind::error);
}

void LaterEditorServices::showExportDialog(SEditorState &state)
{
    notAvailable(state);
    // The export that would have given back the remembered layer ends here.
    EditorMachine &editor = state.editorMachine();
    // `mode` is a copy, so clearing the remembered layer first does not lose the target of the
    // switch.
    if (const std::optional<QString> mode = editor.rememberedMode()) {
        editor.setRememberedMode(std::nullopt);
        if (*mode != editor.mode())
            editor.switchMode(*mode);
    }
}

void LaterEditorServices::showPrintDialog(SEditorState &state)
{
    notAvailable(state);
}

void LaterEditorServices::showExportFileDialog(SEditorState &state)
{
    notAvailable(state);
}
