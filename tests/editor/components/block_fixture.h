/*
 * Lets a test drive the blocks without a note page. BlockFixture connects one shared host to the
 * editor, installs the block builders and lays the document out; the test then changes the
 * selection and reads the views, the nodes and the lists the host has filled. Layout is flushed
 * before a view is looked up, so that the view found fits the current document.
 */
#pragma once

// The special block views in a BlockEditor over note text (the editor framework's fixture), with
// a host that records what the blocks ask of the note page.

#include "document_editor/editor_fixture.h"

#include "document_editor/default_component_builders.h"
#include "editor/components/block_host.h"
#include "editor/components/code_highlighter.h"
#include "editor/components/latex_renderer.h"
#include "editor/components/special_block_builders.h"
#include "l10n/s.h"

#include <QTemporaryDir>

class RecordingHost : public BlockHost {
public:
    // Not owned, and null until the fixture sets it; editContext() returns null until then.
    BlockEditor* editor = nullptr;
    QList<bool> overLayer;
    QList<bool> latexFocus;
    QList<bool> tableFocus;
    QStringList toasts;
    QString language = QStringLiteral("dart");
    QStringList languageChanges;
    std::optional<TablePageMetrics> metrics;
    // When set, every host uses this highlighter (one engine for a whole test program).
    static inline CodeHighlighter* sharedHighlighter = nullptr;

    void switchOverLayerModel(bool open) override
    {
        // Repeats are left out, so true, true, false is recorded as true, false. The focus lists
        // below keep every call.
        if (overLayer.isEmpty() || overLayer.last() != open)
            overLayer.append(open);
    }
    void setLatexInputFocus(bool focused) override { latexFocus.append(focused); }
    void setTableInputFocus(bool focused) override { tableFocus.append(focused); }
    QString codeLanguage() const override { return language; }
    void setCodeLanguage(const QString& value) override
    {
        language = value;
        languageChanges.append(value);
    }
    void showToast(const QString& message, BlockToastKind, int) override { toasts.append(message); }
    std::optional<TablePageMetrics> tablePageMetrics() const override { return metrics; }
    EditContext* editContext() const override { return editor ? &editor->editContext() : nullptr; }
    CodeHighlighter& highlighter() override
    {
        return sharedHighlighter ? *sharedHighlighter : BlockHost::highlighter();
    }
    LatexRenderer& latexRenderer() override
    {
        // Built on first use. The cache directory is declared before the renderer and so is
        // destroyed after it.
        if (!m_renderer)
            m_renderer = std::make_unique<LatexRenderer>(LatexRenderer::Options{m_cache.path()});
        return *m_renderer;
    }

private:
    QTemporaryDir m_cache;
    std::unique_ptr<LatexRenderer> m_renderer;
};

struct BlockFixture : EditorFixture {
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();

    explicit BlockFixture(const QString& markdown, QSize size = QSize(900, 700)) : EditorFixture(markdown, size)
    {
        S::load(QLocale(QLocale::English));
        // Set before the builders are installed, because a view built by them may ask the host for
        // its edit context.
        host->editor = blockEditor;
        blockEditor->setComponentBuilders(defaultComponentBuilders(specialBlockBuilders(host)));
        blockEditor->layout()->flush();
        QCoreApplication::processEvents();
    }

    template <typename View>
    View* view(int node) const
    {
        blockEditor->layout()->flush();
        // The cast gives null when the block has no view or one of another type, so a test should
        // check the result before using it.
        return dynamic_cast<View*>(blockEditor->layout()->viewForNode(id(node)));
    }
    template <typename Node>
    std::shared_ptr<Node> node(int index) const
    {
        return nodeAs<Node>(document->nodeAt(index));
    }
    void selectBlock(int node)
    {
        composer->setSelection(DocumentSelection::collapsed({id(node), BinaryNodePosition::included()}));
        blockEditor->layout()->flush();
    }
    void clearSelection()
    {
        composer->clearSelection();
        blockEditor->layout()->flush();
    }
    // Waits up to `ms` for the condition, running events.
    template <typename Condition>
    static bool waitFor(Condition condition, int ms = 10000)
    {
        return QTest::qWaitFor(condition, ms);
    }
};
