#pragma once

#include "editor/components/highlight_node.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QJSEngine;

// highlight.js (the Debian package's 9.18.x build) running in a JavaScript engine of its own.
//
// Not thread-safe: make, use and destroy it on one thread (the highlighter's worker). Loading the
// library and all its grammars takes a while, so it is done once, on the first use.
class HighlightEngine
{
public:
    // `root` is the package folder holding "lib/highlight.js", "lib/index.js" and
    // "lib/languages/".
    explicit HighlightEngine(QString root);
    ~HighlightEngine();
    HighlightEngine(const HighlightEngine&) = delete;
    HighlightEngine& operator=(const HighlightEngine&) = delete;

    // Loads the library and every grammar that index.js registers. False (see error()) when the
    // package is missing or fails to load; then every parse gives plain text.
    bool load();
    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    [[nodiscard]] const QString& error() const { return m_error; }
    // The grammar ids the library knows (after load()).
    [[nodiscard]] const QStringList& languages() const { return m_languages; }
    [[nodiscard]] bool hasLanguage(const QString& id) const;

    // Parses `code` with the grammar `language` into the node tree. A language the library does
    // not know, or a library that did not load, gives one plain leaf. None when the run was
    // interrupted (see interrupt()).
    [[nodiscard]] std::optional<std::vector<HighlightNode>> parse(const QString& code, const QString& language);

    // The same for the text of block `blockId`, re-highlighting only from its first changed line
    // up to where the highlighter's state meets the block's previous highlight again. Gives the
    // same result as parse() except for patterns that would reach across a line break.
    [[nodiscard]] std::optional<std::vector<HighlightNode>> parseBlock(const QString& blockId, const QString& code,
                                                                       const QString& language);
    // Drops what parseBlock() keeps of the block.
    void forgetBlock(const QString& blockId);

    // Makes the parse that is running (or the next one) stop and give none. Safe to call from
    // any thread while this engine lives.
    void interrupt();
    // Clears an interruption so that the next parse runs.
    void clearInterrupt();

private:
    QString m_root;
    const std::unique_ptr<QJSEngine> m_engine; // made with this object, so interrupt() may reach it
    bool m_loaded = false;
    bool m_tried = false;
    QString m_error;
    QStringList m_languages;
};
