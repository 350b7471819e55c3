#pragma once

#include <QString>
#include <QList>

// Grammars of our own for code-block languages the packaged highlight.js does not ship (vue,
// graphql, gn, solidity), in the library's grammar form: each source evaluates, as a CommonJS
// module, to a function of `hljs` that returns the language definition.
struct ExtraGrammar
{
    QString id;
    QString source;
};

[[nodiscard]] const QList<ExtraGrammar>& extraGrammars();
