/*
 * Registers one factory for each touch mode on the `BlockEditor` class itself, so no editor has to
 * exist yet; each factory builds a new interactor for the editor it is handed.
 */
#include "document_editor/touch_gesture_modes.h"

#include "document_editor/android_document_touch_interactor.h"
#include "document_editor/block_editor.h"
#include "document_editor/ios_document_touch_interactor.h"

void registerTouchGestureModes()
{
    BlockEditor::setGestureSystemFactory(DocumentGestureMode::android, [](BlockEditor& editor) {
        return std::unique_ptr<DocumentGestureSystem>(new AndroidDocumentTouchInteractor(editor));
    });
    BlockEditor::setGestureSystemFactory(DocumentGestureMode::ios, [](BlockEditor& editor) {
        return std::unique_ptr<DocumentGestureSystem>(new IOSDocumentTouchInteractor(editor));
    });
}
