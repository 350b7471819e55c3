/*
 * Holds the table of language ids and the small functions that move between the id kept in a note,
 * the grammar id and the text shown. A block's own id is resolved by codeBlockLanguage(),
 * highlightLanguageId() turns an id into a grammar id, and storedLanguageId() turns a picked value
 * back into what a note keeps. The placeholder functions cover a block without text. Apart from
 * the id list, which is built once, nothing here keeps state.
 */
#include "editor/components/code_language.h"

const QStringList& codeLanguageIds()
{
    // Built on the first call and shared by every later one, so callers can hold on to the
    // returned reference. The order here is the order shown, so a new id goes where the chooser
    // should list it.
    static const QStringList ids = {
        "1c", "abnf", "accesslog", "actionscript", "ada", "angelscript", "apache", "applescript",
        "arcade", "arduino", "armasm", "asciidoc", "aspectj", "autohotkey", "autoit", "avrasm", "awk",
        "axapta", "bash", "basic", "bnf", "brainfuck", "cal", "capnproto", "ceylon", "clean",
        "clojure-repl", "clojure", "cmake", "coffeescript", "coq", "cos", "cpp", "crmsh", "crystal",
        "cs", "csp", "css", "d", "dart", "delphi", "diff", "django", "dns", "dockerfile", "dos",
        "dsconfig", "dts", "dust", "ebnf", "elixir", "elm", "erb", "erlang-repl", "erlang", "excel",
        "fix", "flix", "fortran", "fsharp", "gams", "gauss", "gcode", "gherkin", "glsl", "gml", "go",
        "golo", "gradle", "groovy", "haml", "handlebars", "haskell", "haxe", "hsp", "htmlbars",
        "http", "hy", "inform7", "ini", "irpf90", "isbl", "java", "javascript", "jboss-cli", "json",
        "julia-repl", "julia", "kotlin", "lasso", "ldif", "leaf", "less", "lisp", "livecodeserver",
        "livescript", "llvm", "lsl", "lua", "makefile", "markdown", "mathematica", "matlab",
        "maxima", "mel", "mercury", "mipsasm", "mizar", "mojolicious", "monkey", "moonscript",
        "n1ql", "nginx", "nimrod", "nix", "nsis", "objectivec", "ocaml", "openscad", "oxygene",
        "parser3", "perl", "pf", "pgsql", "php", "plaintext", "pony", "powershell", "processing",
        "profile", "prolog", "properties", "protobuf", "puppet", "purebasic", "python", "q", "qml",
        "r", "reasonml", "rib", "roboconf", "routeros", "rsl", "ruby", "ruleslanguage", "rust",
        "sas", "scala", "scheme", "scilab", "scss", "shell", "smali", "smalltalk", "sml", "sqf",
        "sql", "stan", "stata", "step21", "stylus", "subunit", "swift", "taggerscript", "tap",
        "tcl", "tex", "thrift", "tp", "twig", "typescript", "vala", "vbnet", "vbscript-html",
        "vbscript", "verilog", "vhdl", "vim", "x86asm", "xl", "xml", "xquery", "yaml", "zephir",
        "vue", "graphql", "gn", "solidity"};
    return ids;
}

QString codeBlockLanguage(const QString& altText, const QString& defaultLanguage)
{
    return altText.isEmpty() ? defaultLanguage : altText;
}

QString highlightLanguageId(const QString& language)
{
    // The match is exact and case-sensitive: "HTML" passes through unchanged, as does an id that
    // has no grammar.
    return language == QLatin1String("html") ? QStringLiteral("htmlbars") : language;
}

QString storedLanguageId(const QString& value)
{
    return value == QLatin1String("htmlbars") ? QStringLiteral("html") : value;
}

QString languageLabel(const QString& id)
{
    return id == QLatin1String("htmlbars") ? QStringLiteral("html") : id;
}

QString emptyCodePlaceholder()
{
    return QString(20, QLatin1Char(' '));
}

bool showsEmptyCodeHint(const QString& text)
{
    // Compares the whole string, so 19 or 21 spaces count as code and hide the hint.
    return text.isEmpty() || text == emptyCodePlaceholder();
}
