#pragma once

#include <QString>
#include <QStringList>

// Language ids of code blocks and the "html" <-> "htmlbars" naming rule.
//
// Notes store HTML as "html"; the highlighter's grammar for it is "htmlbars". The id shown to the
// user reads "html" wherever the grammar id is "htmlbars", and "htmlbars" is never stored.

// The ids offered by the language chooser, in display order (185 built-in grammars, then four
// ids for which the highlighter has no grammar and which therefore show plain text).
[[nodiscard]] const QStringList& codeLanguageIds();

// The language a code block shows: its own id, or `defaultLanguage` when that is empty.
[[nodiscard]] QString codeBlockLanguage(const QString& altText, const QString& defaultLanguage);

// The grammar id to highlight with and to select in the chooser: "html" becomes "htmlbars".
[[nodiscard]] QString highlightLanguageId(const QString& language);

// The id stored in the node after the user picked chooser value `value`: "htmlbars" becomes "html".
[[nodiscard]] QString storedLanguageId(const QString& value);

// The label shown for a chooser entry or the chosen value: "htmlbars" reads "html".
[[nodiscard]] QString languageLabel(const QString& id);

// The text highlighted in place of an empty block, so that it keeps a caret line and some width.
[[nodiscard]] QString emptyCodePlaceholder();

// True when the "Please enter code" hint shows: the text is empty or exactly the placeholder.
[[nodiscard]] bool showsEmptyCodeHint(const QString& text);
