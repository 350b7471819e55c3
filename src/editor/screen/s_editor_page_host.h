#pragma once

#include "editor/keys/note_page_host.h"

class SEditorState;

// The note page as its key, tool and insertion actions see it: changes go to the page's change
// handling, toasts to its toast hook, links to its link rules, the open-file dialog is the
// desktop's own.
class SEditorPageHost : public NotePageHost
{
public:
    explicit SEditorPageHost(SEditorState &state) : m_state(state) {}

    void onChange() override;
    [[nodiscard]] bool isAiOpen() const override;
    void openAi(bool isOpen) override;
    void linkGo(const QString &address) override;
    void showLinkDialog() override;
    void handleRelationSpace() override;
    void showTagDialog() override;
    void handlePaste(const std::optional<DocumentSelection> &selection) override;
    void toast(const QString &text, PageToastKind kind) override;
    [[nodiscard]] bool hasAudioInput() const override;
    std::optional<PickedFile> pickFile(const QStringList &extensions) override;
    void saveTitle(const QString &title) override;
    void scrollInsertList(double offset, bool animate) override;

private:
    SEditorState &m_state;
};
