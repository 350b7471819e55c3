#pragma once

#include "store/app_theme.h"

#include <QString>

#include <memory>
#include <optional>

class CodeHighlighter;
class EditContext;
class LatexRenderer;

// The page sizes the table block takes its width from (the editor state's content width, page
// width and side-bar flag, and the device type).
struct TablePageMetrics
{
    double contentWidth = 0;
    double pageWidth = 0;
    bool sideBarShown = false;
    QString deviceType = QStringLiteral("Pc");
};

// How a toast looks: green success, red error, orange warning.
enum class BlockToastKind { Success, Error, Warning };

// What the special blocks (code, formula, table) ask of the note page that shows them: the
// editor-state flags they set, the remembered code language, toasts, the edit context, the theme
// and the shared highlighter and formula renderer.
//
// Every method has a default that does nothing or answers a neutral value, so the blocks also work
// in a bare layout (tests, the note viewer). The note page subclasses it and reaches
// EditorMachine and NoteMachine. Methods run on the UI thread.
class BlockHost
{
public:
    BlockHost();
    virtual ~BlockHost();
    BlockHost(const BlockHost&) = delete;
    BlockHost& operator=(const BlockHost&) = delete;

    // An overlay of the page (the language list) opened or closed: the editor's over-layer flag.
    // Closing gives the keyboard focus back to the editor.
    virtual void switchOverLayerModel(bool open);
    // A formula's source editor gained or lost the keyboard focus (the key handler then leaves
    // keys to it).
    virtual void setLatexInputFocus(bool focused);
    // A table cell editor gained or lost the keyboard focus.
    virtual void setTableInputFocus(bool focused);

    // The language of new and unlabelled code blocks ("dart" by default).
    [[nodiscard]] virtual QString codeLanguage() const;
    // The user picked `language` in a code block: it becomes the default (and is saved).
    virtual void setCodeLanguage(const QString& language);

    virtual void showToast(const QString& message, BlockToastKind kind, int durationMs);

    // The page sizes the table width comes from; none: the table uses the width of its slot.
    [[nodiscard]] virtual std::optional<TablePageMetrics> tablePageMetrics() const;

    // The editor's edit context (composer, document editor), or null while there is none.
    // Selecting a block after a tap and deleting a code block go through it.
    [[nodiscard]] virtual EditContext* editContext() const;

    // The theme colours (default: the application's current theme).
    [[nodiscard]] virtual ThemePalette themePalette() const;

    // The highlighter and the formula renderer shared by all blocks of the page. The defaults are
    // made on first use and live as long as the host.
    [[nodiscard]] virtual CodeHighlighter& highlighter();
    [[nodiscard]] virtual LatexRenderer& latexRenderer();

private:
    std::unique_ptr<CodeHighlighter> m_highlighter;
    std::unique_ptr<LatexRenderer> m_latexRenderer;
};
