#pragma once

#include "editor/components/block_host.h"

class EditorMachine;
class NoteMachine;

// The special blocks' host on the note page: the over-layer, formula and table focus flags, the
// edit context and the page sizes come from the editor state; the code language is the one the
// notes' index remembers. Toasts are only logged here (the note page shows them: override
// `showToast`).
class EditorBlockHost : public BlockHost
{
public:
    // `notes`: where the remembered code language lives (none: kept by the host for its lifetime).
    // Both must outlive the host.
    explicit EditorBlockHost(EditorMachine& editor, NoteMachine* notes = nullptr);

    void switchOverLayerModel(bool open) override;
    void setLatexInputFocus(bool focused) override;
    void setTableInputFocus(bool focused) override;
    [[nodiscard]] QString codeLanguage() const override;
    void setCodeLanguage(const QString& language) override;
    [[nodiscard]] std::optional<TablePageMetrics> tablePageMetrics() const override;
    [[nodiscard]] EditContext* editContext() const override;

private:
    EditorMachine& m_editor;
    NoteMachine* m_notes;
    QString m_language = QStringLiteral("dart");
};
