#!/usr/bin/env python3
"""Generates the message catalogues and the S accessors from messages.tsv.

Usage: generate_messages.py <messages.tsv> <output folder>

Writes into the output folder:
  message_keys.h / message_keys.cpp   key names, their count, key <-> index
  messages_en.cpp, messages_zh_CN.cpp, messages_zh_TW.cpp
                                      one raw table per language
  s_accessors.inc                     getter declarations, included in class S
  s_accessors.cpp                     getter definitions and the getter table

Every check below stops the build with a message naming the line, so a broken
edit of the catalogue source never reaches the program.
"""
import os
import re
import sys

LANGUAGES = [("en", "En"), ("zh_CN", "ZhCN"), ("zh_TW", "ZhTW")]
SETTINGS = {"supportEmail", "helpUrlHandwriting", "helpUrlGuide"}
# Words that cannot name a C++ member function; such keys get a trailing "_".
CPP_KEYWORDS = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t
char16_t char32_t class compl concept const consteval constexpr constinit const_cast
continue co_await co_return co_yield decltype default delete do double dynamic_cast
else enum explicit export extern false float for friend goto if inline int long
mutable namespace new noexcept not not_eq nullptr operator or or_eq private protected
public register reinterpret_cast requires return short signed sizeof static
static_assert static_cast struct switch template this thread_local throw true try
typedef typeid typename union unsigned using virtual void volatile wchar_t while xor
xor_eq emit signals slots foreach forever
""".split())
# Names that class S uses for itself.
RESERVED = {"S", "load", "current", "of", "maybeOf", "byKey", "isLoaded", "loadFromPreferences", "lookupMessage"}
KEY_RE = re.compile(r"^([a-z][A-Za-z0-9]*)(?:\(([a-z][A-Za-z0-9]*)\))?$")
PLACEHOLDER_RE = re.compile(r"\$\{([A-Za-z0-9]*)\}")


SOURCE_NAME = "messages.tsv"


def fail(line_no, message):
    sys.exit(f"{SOURCE_NAME}:{line_no}: {message}")


def unescape(cell, line_no):
    if cell == '""':
        return ""
    if cell == "":
        fail(line_no, 'empty cell; write "" for a text that is meant to be empty')
    out = []
    i = 0
    while i < len(cell):
        c = cell[i]
        if c == "\\":
            if i + 1 >= len(cell) or cell[i + 1] not in "nt\\":
                fail(line_no, "unknown escape (use \\n, \\t or \\\\)")
            out.append({"n": "\n", "t": "\t", "\\": "\\"}[cell[i + 1]])
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def read_catalogue(path):
    global SOURCE_NAME
    SOURCE_NAME = path
    messages = []  # (key, argument name or None, [text per language])
    seen = set()
    with open(path, encoding="utf-8") as f:
        for line_no, line in enumerate(f, 1):
            line = line.rstrip("\n").rstrip("\r")
            if not line.strip() or line.startswith("#"):
                continue
            cells = line.split("\t")
            if len(cells) != 1 + len(LANGUAGES):
                fail(line_no, f"expected {1 + len(LANGUAGES)} tab-separated columns, found {len(cells)}")
            m = KEY_RE.match(cells[0])
            if not m:
                fail(line_no, f"bad key {cells[0]!r}")
            key, arg = m.group(1), m.group(2)
            if key in seen:
                fail(line_no, f"duplicate key {key!r}")
            if key in RESERVED:
                fail(line_no, f"key {key!r} clashes with a member of S")
            seen.add(key)
            texts = [unescape(c, line_no) for c in cells[1:]]
            for text in texts:
                for name in PLACEHOLDER_RE.findall(text):
                    if name not in SETTINGS:
                        fail(line_no, f"unknown setting placeholder ${{{name}}}")
                if arg is not None and text.count("{" + arg + "}") != 1:
                    fail(line_no, f"each text of {key} must hold {{{arg}}} exactly once")
            messages.append((key, arg, texts))
    if not messages:
        sys.exit(f"{path}: no messages")
    return messages


def cpp_string(text):
    """A u"" literal; non-ASCII characters stay as they are (the sources are UTF-8)."""
    out = []
    for ch in text:
        code = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        elif ch == "?":
            out.append("\\?")  # no trigraph surprises
        elif code < 0x20 or code == 0x7F:
            out.append(f"\\x{code:02x}\"u\"")
        else:
            out.append(ch)
    return 'u"' + "".join(out) + '"'


def member_name(key):
    return key + "_" if key in CPP_KEYWORDS else key


def write_file(path, content):
    # Unchanged files keep their time stamp, so their users are not recompiled.
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == content:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(content)


HEADER = "// Generated from l10n/messages.tsv by generate_messages.py. Do not edit.\n"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    messages = read_catalogue(sys.argv[1])
    out_dir = sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    count = len(messages)

    keys_h = [HEADER, "#pragma once\n\n#include <QStringView>\n\n",
              f"// Number of message keys; every catalogue holds all of them.\n",
              f"inline constexpr int kMessageKeyCount = {count};\n\n",
              "// The key at an index (0 <= index < kMessageKeyCount).\n",
              "[[nodiscard]] QStringView messageKeyName(int index);\n",
              "// The index of a key (compared exactly), or -1.\n",
              "[[nodiscard]] int messageKeyIndex(QStringView key);\n"]
    write_file(os.path.join(out_dir, "message_keys.h"), "".join(keys_h))

    sorted_keys = sorted(range(count), key=lambda i: [ord(c) for c in messages[i][0]])
    keys_cpp = [HEADER, '#include "l10n/message_keys.h"\n\n#include <algorithm>\n#include <iterator>\n\n',
                "namespace {\n\nconstexpr const char16_t* kKeys[] = {\n"]
    keys_cpp += [f"    {cpp_string(k)},\n" for k, _, _ in messages]
    keys_cpp.append("};\n\n// Indices of kKeys in code-unit order, for binary search.\nconstexpr int kSorted[] = {\n")
    keys_cpp += [f"    {i},\n" for i in sorted_keys]
    keys_cpp.append("""};

} // namespace

QStringView messageKeyName(int index) {
    return (index >= 0 && index < kMessageKeyCount) ? QStringView(kKeys[index]) : QStringView();
}

int messageKeyIndex(QStringView key) {
    const auto it = std::lower_bound(std::begin(kSorted), std::end(kSorted), key,
        [](int index, QStringView k) { return QStringView(kKeys[index]).compare(k) < 0; });
    return (it != std::end(kSorted) && QStringView(kKeys[*it]) == key) ? *it : -1;
}
""")
    write_file(os.path.join(out_dir, "message_keys.cpp"), "".join(keys_cpp))

    for li, (lang, suffix) in enumerate(LANGUAGES):
        rows = []
        for key, arg, texts in messages:
            text = texts[li]
            flags = "MessageEntry::UsesSettings" if PLACEHOLDER_RE.search(text) else "0"
            if arg is None:
                rows.append(f"    {{{cpp_string(text)}, nullptr, {flags}}}, // {key}\n")
            else:
                before, after = text.split("{" + arg + "}")
                rows.append(f"    {{{cpp_string(before)}, {cpp_string(after)}, {flags}}}, // {key}\n")
        src = [HEADER, '#include "l10n/message_entry.h"\n#include "l10n/message_keys.h"\n\n',
               "namespace {\n\nconstexpr MessageEntry kEntries[] = {\n", *rows,
               "};\n\nstatic_assert(std::size(kEntries) == kMessageKeyCount);\n\n} // namespace\n\n",
               f"std::span<const MessageEntry> messageTable{suffix}() {{\n    return kEntries;\n}}\n"]
        write_file(os.path.join(out_dir, f"messages_{lang}.cpp"), "".join(src))

    # Declarations only: the file changes when keys change, not when texts do, so
    # editing a text recompiles the catalogues and not every user of S.
    inc = [HEADER]
    acc = [HEADER, '#include "l10n/s.h"\n\n']
    table = ["\nstd::span<const S::Getter> S::getters() {\n    static constexpr Getter kGetters[] = {\n"]
    for index, (key, arg, texts) in enumerate(messages):
        name = member_name(key)
        if arg is None:
            inc.append(f"    [[nodiscard]] QString {name}() const;\n")
            acc.append(f"QString S::{name}() const {{ return lookupMessage({index}); }}\n")
            table.append(f"        {{{cpp_string(key)}, &S::{name}}},\n")
        else:
            inc.append(f"    [[nodiscard]] QString {name}(const QVariant& {arg}) const;\n")
            acc.append(f"QString S::{name}(const QVariant& {arg}) const {{ return lookupMessage({index}, &{arg}); }}\n")
    table.append("    };\n    return kGetters;\n}\n")
    write_file(os.path.join(out_dir, "s_accessors.inc"), "".join(inc))
    write_file(os.path.join(out_dir, "s_accessors.cpp"), "".join(acc + table))


if __name__ == "__main__":
    main()
