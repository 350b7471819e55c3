/*
 * Supplies the neutral behaviour of a block host, so a subclass overrides only what it can offer.
 * Setters do nothing, queries give fixed or empty answers, and the two shared helpers are built on
 * first request.
 */
#include "editor/components/block_host.h"

#include "editor/components/code_highlighter.h"
#include "editor/components/editor_components_log.h"
#include "editor/components/latex_renderer.h"

BlockHost::BlockHost() = default;

// Defined here, where both helper classes are complete: the header only declares them, and
// unique_ptr needs the full type to delete.
BlockHost::~BlockHost() = default;

void BlockHost::switchOverLayerModel(bool) {}

void BlockHost::setLatexInputFocus(bool) {}

void BlockHost::setTableInputFocus(bool) {}

QString BlockHost::codeLanguage() const { return QStringLiteral("dart"); }

void BlockHost::setCodeLanguage(const QString&) {}

void BlockHost::showToast(const QString& message, BlockToastKind, int)
{
    // Without a page to show it, the message at least reaches the log; kind and duration are
    // dropped.
    qCInfo(lcBlocks) << "toast:" << message;
}

std::optional<TablePageMetrics> BlockHost::tablePageMetrics() const { return std::nullopt; }

EditContext* BlockHost::editContext() const { return nullptr; }

ThemePalette BlockHost::themePalette() const { return currentAppTheme().palette; }

CodeHighlighter& BlockHost::highlighter()
{
    if (!m_highlighter)
        m_highlighter = std::make_unique<CodeHighlighter>();
    return *m_highlighter;
}

LatexRenderer& BlockHost::latexRenderer()
{
    if (!m_latexRenderer)
        m_latexRenderer = std::make_unique<LatexRenderer>();
    return *m_latexRenderer;
}
