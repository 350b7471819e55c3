#pragma once

#include <QString>

// The application's own font family "msyh", served by WenQuanYi Micro Hei (a free CJK TrueType
// font whose text extracts correctly from PDFs). Registered once at start-up.
class AppFonts
{
public:
    // Makes "msyh" resolve to WenQuanYi Micro Hei: loads the font file from `fontFile` (or the
    // system's copy when empty) and maps the family name onto it. False when no file was found;
    // "msyh" then falls back to the toolkit's default font.
    static bool registerMsyh(const QString &fontFile = QString());
    // Registers a downloaded font file under `family` (the family name the settings use).
    static bool registerFontFile(const QString &path, const QString &family);
    // Where the system's WenQuanYi Micro Hei is looked for.
    [[nodiscard]] static QString systemMsyhFile();
};
