/*
 * Runs highlight.js in a JavaScript engine of its own and turns the HTML it returns into node
 * trees. Both parse calls go through load(), which does its work once: core library, packaged
 * grammars, extra grammars, then the line helper. parse() highlights a whole text afresh, while
 * parseBlock() relies on state kept inside the JavaScript engine for up to 64 blocks, the one
 * stored longest ago being dropped first. Failures fall back to plain text; an interrupted run
 * gives none, and the interruption lasts until it is cleared.
 */
#include "editor/components/highlight_engine.h"

#include "editor/components/extra_grammars.h"

#include "editor/components/editor_components_log.h"
#include "editor/components/highlight_html_parser.h"

#include <QFile>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <mutex>

namespace {

// The fallback tree: one leaf without a class holding the whole text, or no node at all for an
// empty text.
std::vector<HighlightNode> plainNodes(const QString& code)
{
    std::vector<HighlightNode> nodes;
    if (!code.isEmpty()) {
        HighlightNode leaf;
        leaf.value = code;
        nodes.push_back(std::move(leaf));
    }
    return nodes;
}

bool readText(const QString& path, QString& out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    out = QString::fromUtf8(file.readAll());
    return true;
}

// Evaluates a CommonJS module's source and answers its `module.exports`.
QJSValue evaluateModule(QJSEngine& engine, const QString& source, const QString& fileName)
{
    const QString wrapped = QStringLiteral("(function () { var module = { exports: {} }; var exports = "
                                           "module.exports;\n")
                            + source + QStringLiteral("\n;return module.exports; })()");
    return engine.evaluate(wrapped, fileName);
}

// Highlights a block line by line, each line continuing from the mode stack the line before
// ended in, and keeps each block's lines, their end states and their output. A new text of the
// same block re-highlights from its first changed line and stops once a line after the last
// change starts in the same state as before: a keystroke costs a line or two, not the block.
// Each line is highlighted with its line break, so patterns that look for the end of the line
// see it; a pattern reaching into the next line (rare: a signature broken before its name) is
// not matched across the break.
const char kLineHighlighter[] = R"JS(
var __kavendaBlocks = Object.create(null);
var __kavendaOrder = [];
function __kavendaStateKey(top, language) {
  var list = [];
  for (var m = top; m && m !== language; m = m.parent)
    list.push(Object.getPrototypeOf(m));
  return list;
}
function __kavendaSameState(a, b) {
  if (a.length !== b.length) return false;
  for (var i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}
function __kavendaForget(block) {
  if (!(block in __kavendaBlocks)) return;
  delete __kavendaBlocks[block];
  var at = __kavendaOrder.indexOf(block);
  if (at >= 0) __kavendaOrder.splice(at, 1);
}
function __kavendaHighlightBlock(block, languageName, text) {
  var language = hljs.getLanguage(languageName);
  var lines = text.split('\n');
  var old = __kavendaBlocks[block];
  if (!old || old.language !== languageName) old = { language: languageName, lines: [], tops: [], keys: [], html: [] };
  var n = lines.length, m = old.lines.length;
  var p = 0;
  while (p < n && p < m && lines[p] === old.lines[p]) p++;
  var s = 0;
  while (s < n - p && s < m - p && lines[n - 1 - s] === old.lines[m - 1 - s]) s++;
  // A line's end state depends on its text and the state it starts in; a line that kept its text
  // but is now the last (or no longer the last) changes its line break, so it is redone.
  if ((p === m || p === n) && p > 0) p--;
  var next = { language: languageName, lines: lines, tops: old.tops.slice(0, p), keys: old.keys.slice(0, p), html: old.html.slice(0, p) };
  var top = p > 0 ? old.tops[p - 1] : language;
  var key = p > 0 ? old.keys[p - 1] : [];
  for (var i = p; i < n; i++) {
    var j = i - n + m;
    if (i >= n - s && j > 0 && j < m && __kavendaSameState(key, old.keys[j - 1])) {
      for (; j < m; j++) {
        next.tops.push(old.tops[j]);
        next.keys.push(old.keys[j]);
        next.html.push(old.html[j]);
      }
      break;
    }
    var line = i < n - 1 ? lines[i] + '\n' : lines[i];
    var r = hljs.highlight(languageName, line, true, top === language ? undefined : top);
    top = r.top || language;
    key = __kavendaStateKey(top, language);
    next.tops.push(top);
    next.keys.push(key);
    next.html.push(r.value);
  }
  __kavendaForget(block);
  __kavendaBlocks[block] = next;
  __kavendaOrder.push(block);
  while (__kavendaOrder.length > 64) delete __kavendaBlocks[__kavendaOrder.shift()];
  return next.html.join('');
}
)JS";

// The engine's compiler warns about the library's own style (variables used before their
// declaration) on every load; that says nothing about this program.
QLoggingCategory::CategoryFilter previousFilter = nullptr;
// Runs the earlier filter first so that its settings stay in force, then turns off the warnings of
// this one category. The null check matters because installing the filter already applies it to
// the registered categories, before `previousFilter` has been assigned.
void quietCompilerFilter(QLoggingCategory* category)
{
    if (previousFilter)
        previousFilter(category);
    if (qstrcmp(category->categoryName(), "qt.qml.compiler") == 0)
        category->setEnabled(QtWarningMsg, false);
}

} // namespace

// Only the bare engine is made here; the library is read on the first load() or parse.
HighlightEngine::HighlightEngine(QString root) : m_root(std::move(root)), m_engine(std::make_unique<QJSEngine>())
{
}

// Defined here because the header only declares QJSEngine, and destroying the unique_ptr needs the
// full type.
HighlightEngine::~HighlightEngine() = default;

bool HighlightEngine::load()
{
    if (m_tried)
        return m_loaded;
    // Set before the work starts, so a failed load is not repeated: later calls return false at
    // once and error() keeps its text.
    m_tried = true;
    // The filter belongs to the whole process, not to one engine. Installing it a second time
    // would make `previousFilter` point at quietCompilerFilter itself, which would then call
    // itself without end.
    static std::once_flag quiet;
    std::call_once(quiet, [] { previousFilter = QLoggingCategory::installFilter(quietCompilerFilter); });
    // Some grammars and the library's own warnings write to `console`.
    m_engine->installExtensions(QJSEngine::ConsoleExtension);

    const QString lib = m_root + QStringLiteral("/lib");
    QString core;
    QString index;
    if (!readText(lib + QStringLiteral("/highlight.js"), core) || !readText(lib + QStringLiteral("/index.js"), index)) {
        m_error = QStringLiteral("highlight.js not found under %1").arg(m_root);
        qCWarning(lcBlocks) << m_error << "- code blocks show plain text";
        return false;
    }
    QJSValue hljs = evaluateModule(*m_engine, core, lib + QStringLiteral("/highlight.js"));
    if (hljs.isError() || !hljs.isObject()) {
        m_error = QStringLiteral("highlight.js failed to load: %1").arg(hljs.toString());
        qCWarning(lcBlocks) << m_error;
        return false;
    }
    // Made global because the line helper refers to `hljs` by name, and parse() fetches it from
    // there too.
    m_engine->globalObject().setProperty(QStringLiteral("hljs"), hljs);
    QJSValue options = m_engine->newObject();
    options.setProperty(QStringLiteral("hideUpgradeWarningAcceptNoSupportOrSecurityUpdates"), true);
    hljs.property(QStringLiteral("configure")).callWithInstance(hljs, {options});

    // index.js registers each grammar as hljs.registerLanguage('id', require('./languages/F.js')).
    static const QRegularExpression registration(
        QStringLiteral("registerLanguage\\('([^']+)',\\s*require\\('\\./languages/([A-Za-z0-9_.-]+)'\\)\\)"));
    QJSValue registerLanguage = hljs.property(QStringLiteral("registerLanguage"));
    // index.js is scanned as text and not run, since the engine has no `require`. A line
    // registering 'cpp' from './languages/cpp.js' gives "cpp" as the id and "cpp.js" as the file
    // to read.
    auto it = registration.globalMatch(index);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString source;
        const QString path = lib + QStringLiteral("/languages/") + m.captured(2);
        // A grammar that cannot be read or evaluated is skipped with a warning, so the remaining
        // ones still load.
        if (!readText(path, source)) {
            qCWarning(lcBlocks) << "grammar missing:" << path;
            continue;
        }
        const QJSValue grammar = evaluateModule(*m_engine, source, path);
        if (!grammar.isCallable()) {
            qCWarning(lcBlocks) << "grammar failed to load:" << path << grammar.toString();
            continue;
        }
        const QJSValue result = registerLanguage.callWithInstance(hljs, {m.captured(1), grammar});
        if (result.isError())
            qCWarning(lcBlocks) << "grammar failed to register:" << m.captured(1) << result.toString();
    }
    // Our own grammars for the languages the package lacks.
    for (const ExtraGrammar& extra : extraGrammars()) {
        const QString name = extra.id + QStringLiteral(".js");
        const QJSValue grammar = evaluateModule(*m_engine, extra.source, name);
        // When the module is not a function, its own value stands in as the result, so the warning
        // below prints the evaluation error.
        const QJSValue result = grammar.isCallable()
            ? registerLanguage.callWithInstance(hljs, {extra.id, grammar})
            : grammar;
        if (!grammar.isCallable() || result.isError())
            qCWarning(lcBlocks) << "grammar failed to load:" << name << result.toString();
    }
    // parseBlock() and forgetBlock() call the functions this defines, so a failure here fails the
    // whole load and leaves `m_loaded` false.
    const QJSValue helper = m_engine->evaluate(QString::fromLatin1(kLineHighlighter), QStringLiteral("lines.js"));
    if (helper.isError()) {
        m_error = QStringLiteral("line highlighter failed to load: %1").arg(helper.toString());
        qCWarning(lcBlocks) << m_error;
        return false;
    }
    const QJSValue list = hljs.property(QStringLiteral("listLanguages")).callWithInstance(hljs);
    const int count = list.property(QStringLiteral("length")).toInt();
    for (int i = 0; i < count; ++i)
        m_languages.append(list.property(quint32(i)).toString());
    // hasLanguage() does a binary search, which needs this order.
    m_languages.sort();
    m_loaded = !m_languages.isEmpty();
    if (!m_loaded)
        m_error = QStringLiteral("highlight.js registered no grammar");
    return m_loaded;
}

// Gives false for everything until load() has filled the list. Only the ids from listLanguages are
// known, not the aliases a grammar may declare.
bool HighlightEngine::hasLanguage(const QString& id) const
{
    return std::binary_search(m_languages.cbegin(), m_languages.cend(), id);
}

std::optional<std::vector<HighlightNode>> HighlightEngine::parse(const QString& code, const QString& language)
{
    if (!load() || !hasLanguage(language))
        return plainNodes(code);
    // The last argument tells highlight.js to carry on past text that is illegal in the grammar
    // instead of giving up on it.
    QJSValue hljs = m_engine->globalObject().property(QStringLiteral("hljs"));
    const QJSValue result =
        hljs.property(QStringLiteral("highlight")).callWithInstance(hljs, {language, code, true});
    // Tested before the error check because an interrupted call also returns an error object; the
    // other order would pass off plain text as the finished result.
    if (m_engine->isInterrupted())
        return std::nullopt;
    if (result.isError() || !result.isObject()) {
        qCWarning(lcBlocks) << "highlighting failed for" << language << result.toString();
        return plainNodes(code);
    }
    return parseHighlightHtml(result.property(QStringLiteral("value")).toString());
}

std::optional<std::vector<HighlightNode>> HighlightEngine::parseBlock(const QString& blockId, const QString& code,
                                                                     const QString& language)
{
    if (!load() || !hasLanguage(language))
        return plainNodes(code);
    // If the lines a, b, c become a, X, c, one line at the start and one at the end are unchanged.
    // X is highlighted from the state in which a ended; if it ends in the same state as b did, the
    // stored output of c is reused. Appending a line also redoes the line before it, which has
    // gained a line break. The stored lines are replaced only after the loop, so an interruption
    // within it leaves the earlier ones usable.
    const QJSValue result = m_engine->globalObject()
                                .property(QStringLiteral("__kavendaHighlightBlock"))
                                .call({blockId, language, code});
    if (m_engine->isInterrupted())
        return std::nullopt;
    if (result.isError()) {
        qCWarning(lcBlocks) << "highlighting failed for" << language << result.toString();
        // Drops the stored lines and states, so the next call for this block starts from its first
        // line.
        forgetBlock(blockId);
        return plainNodes(code);
    }
    return parseHighlightHtml(result.toString());
}

void HighlightEngine::forgetBlock(const QString& blockId)
{
    // The JavaScript function exists only after a successful load; before that nothing has been
    // stored. An unknown block is ignored.
    if (m_loaded)
        m_engine->globalObject().property(QStringLiteral("__kavendaForget")).call({blockId});
}

void HighlightEngine::interrupt()
{
    // No parse resets this flag, so script calls keep failing until clearInterrupt() is called.
    m_engine->setInterrupted(true);
}

void HighlightEngine::clearInterrupt()
{
    m_engine->setInterrupted(false);
}
