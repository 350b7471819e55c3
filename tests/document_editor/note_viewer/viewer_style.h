#pragma once

// The note viewer's look: the application's light or dark theme (store/app_theme) turned into the
// editor's text style builder, palette and selection style, the way the note editor does it.

#include "document_editor/editor_palette.h"
#include "document_editor/selection_style.h"
#include "document_editor/text_run_style.h"
#include "store/app_theme.h"

// Makes the family "msyh" resolve to WenQuanYi Micro Hei.
void registerViewerFonts();
[[nodiscard]] AppTheme viewerTheme(bool dark);
[[nodiscard]] TextStyleBuilder viewerStyleBuilder(const AppTheme& theme);
[[nodiscard]] EditorPalette viewerPalette(const AppTheme& theme);
[[nodiscard]] SelectionStyle viewerSelectionStyle(const AppTheme& theme);
