/*
 * Holds highlight.js grammars as JavaScript source text and hands them out as a list of language
 * ids with their sources. The sources are raw string literals, so their backslashes reach
 * JavaScript untouched; the doubled ones are JavaScript's own escaping, where '\\b' becomes the
 * pattern \b. A grammar must not contain the closing delimiter of its literal. Vue hands whole
 * sections to other languages, so those languages have to be registered too for their sections to
 * be coloured, while the other three describe their tokens directly.
 */
#include "editor/components/extra_grammars.h"

namespace {

// Single-file Vue components: the template is markup, the script and style sections are handed
// to the JavaScript (or TypeScript) and CSS (or SCSS, Stylus) grammars.
const char kVue[] = R"JS(
module.exports = function (hljs) {
  function section(open, close, language) {
    return { begin: open, end: close, subLanguage: language, excludeBegin: true, excludeEnd: true };
  }
  return {
    subLanguage: 'xml',
    contains: [
      hljs.COMMENT('<!--', '-->', { relevance: 10 }),
      section(/^(\s*)(<script\s+lang=["']ts["']\s*>)/m, /^(\s*)(<\/script>)/m, 'typescript'),
      section(/^(\s*)(<script(\s+setup)?\s*>)/m, /^(\s*)(<\/script>)/m, 'javascript'),
      section(/^(\s*)(<style\s+lang=["'](scss|sass)["'](\s+scoped)?\s*>)/m, /^(\s*)(<\/style>)/m, 'scss'),
      section(/^(\s*)(<style\s+lang=["']stylus["'](\s+scoped)?\s*>)/m, /^(\s*)(<\/style>)/m, 'stylus'),
      section(/^(\s*)(<style(\s+scoped)?\s*>)/m, /^(\s*)(<\/style>)/m, 'css')
    ]
  };
};
)JS";

// Modes that could start at the same place are tried in their listed order, so the triple-quoted
// string stands before the ordinary one; otherwise the first two quotes of a description would be
// taken as an empty string. The attr pattern looks ahead for the colon without consuming it: in
// "name: String" only "name" is coloured as attr, and "String" then matches the capitalised type
// pattern. Zero relevance keeps such common shapes from swaying automatic language detection.
const char kGraphql[] = R"JS(
module.exports = function (hljs) {
  return {
    aliases: ['gql'],
    keywords: {
      keyword: 'query mutation subscription fragment on type interface union enum input scalar schema ' +
               'extend directive implements repeatable',
      literal: 'true false null'
    },
    contains: [
      hljs.HASH_COMMENT_MODE,
      { className: 'string', begin: '"""', end: '"""' },
      hljs.QUOTE_STRING_MODE,
      hljs.NUMBER_MODE,
      { className: 'variable', begin: '\\$[A-Za-z_][A-Za-z0-9_]*' },
      { className: 'meta', begin: '@[A-Za-z_][A-Za-z0-9_]*' },
      { className: 'type', begin: '\\b[A-Z][A-Za-z0-9_]*\\b', relevance: 0 },
      { className: 'attr', begin: '\\b[a-z_][A-Za-z0-9_]*(?=\\s*:)', relevance: 0 }
    ]
  };
};
)JS";

// GN, the meta-build language (BUILD.gn and .gni files).
const char kGn[] = R"JS(
module.exports = function (hljs) {
  var STRING = {
    className: 'string', begin: '"', end: '"', illegal: '\\n',
    contains: [
      hljs.BACKSLASH_ESCAPE,
      { className: 'subst', begin: '\\$\\{', end: '\\}' },
      { className: 'subst', begin: '\\$[A-Za-z_][A-Za-z0-9_]*' }
    ]
  };
  return {
    aliases: ['gni'],
    keywords: {
      keyword: 'if else',
      literal: 'true false',
      built_in: 'action action_foreach bundle_data copy create_bundle executable generated_file group ' +
                'loadable_module rust_library rust_proc_macro shared_library source_set static_library target ' +
                'assert config declare_args defined exec_script filter_exclude filter_include foreach ' +
                'forward_variables_from get_label_info get_path_info get_target_outputs getenv import ' +
                'not_needed pool print process_file_template read_file rebase_path set_default_toolchain ' +
                'set_defaults split_list string_join string_replace string_split template tool toolchain write_file'
    },
    contains: [
      hljs.HASH_COMMENT_MODE,
      STRING,
      hljs.NUMBER_MODE,
      {
        className: 'variable',
        begin: '\\b(sources|deps|public_deps|data_deps|defines|include_dirs|cflags|cflags_c|cflags_cc|' +
               'ldflags|libs|lib_dirs|configs|public_configs|all_dependent_configs|visibility|outputs|' +
               'inputs|args|script|testonly|output_name|output_dir|output_extension|data|public|' +
               'check_includes|current_cpu|current_os|current_toolchain|target_cpu|target_os|host_cpu|' +
               'host_os|root_build_dir|root_gen_dir|root_out_dir|target_gen_dir|target_out_dir|' +
               'target_name|invoker|is_debug)\\b'
      }
    ]
  };
};
)JS";

// The keyword table is a variable because the contract header mode needs it as well: a nested mode
// does not inherit the keywords around it, and without them "is" in "contract A is B" would stay
// plain. Header modes stop before the brace, parenthesis or semicolon and leave it out, so
// parameters and bodies are coloured by the top-level rules. The number pattern takes hexadecimal,
// digit separators, fractions and exponents: 1_000.5e3 is read as 1_000, then .5, then e3.
const char kSolidity[] = R"JS(
module.exports = function (hljs) {
  var KEYWORDS = {
    keyword: 'pragma solidity import as from contract interface library is abstract function modifier event ' +
             'struct enum mapping using constructor fallback receive returns return if else for while do ' +
             'break continue throw emit try catch new delete public private internal external pure view ' +
             'payable constant immutable override virtual memory storage calldata indexed anonymous ' +
             'assembly let unchecked error type',
    literal: 'true false wei gwei ether seconds minutes hours days weeks',
    built_in: 'msg block tx abi this super now require assert revert selfdestruct keccak256 sha256 ' +
              'ripemd160 ecrecover addmod mulmod gasleft blockhash',
    type: 'address bool string bytes byte int uint fixed ufixed int8 int16 int32 int64 int128 int256 ' +
          'uint8 uint16 uint32 uint64 uint128 uint256 bytes1 bytes2 bytes4 bytes8 bytes16 bytes32'
  };
  return {
    aliases: ['sol'],
    keywords: KEYWORDS,
    contains: [
      hljs.C_LINE_COMMENT_MODE,
      hljs.C_BLOCK_COMMENT_MODE,
      hljs.APOS_STRING_MODE,
      hljs.QUOTE_STRING_MODE,
      { className: 'number', begin: '\\b(0[xX][0-9a-fA-F_]+|\\d[\\d_]*(\\.\\d+)?([eE][-+]?\\d+)?)\\b', relevance: 0 },
      {
        className: 'class', beginKeywords: 'contract interface library', end: '[{;]', excludeEnd: true,
        keywords: KEYWORDS,
        contains: [hljs.UNDERSCORE_TITLE_MODE]
      },
      {
        className: 'function', beginKeywords: 'function modifier event', end: '[({;]', excludeEnd: true,
        contains: [hljs.UNDERSCORE_TITLE_MODE]
      }
    ]
  };
};
)JS";

} // namespace

// Gives the same list on each call; the reference stays valid until the program's static objects
// are destroyed.
const QList<ExtraGrammar>& extraGrammars()
{
    // Built on the first call, so no strings are converted at startup. A new grammar needs both
    // its source above and an entry here, or it is not handed out. The sources are read as UTF-8.
    static const QList<ExtraGrammar> grammars = {
        {QStringLiteral("vue"), QString::fromUtf8(kVue)},
        {QStringLiteral("graphql"), QString::fromUtf8(kGraphql)},
        {QStringLiteral("gn"), QString::fromUtf8(kGn)},
        {QStringLiteral("solidity"), QString::fromUtf8(kSolidity)},
    };
    return grammars;
}
