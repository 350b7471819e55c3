/*
 * Builds the tool table once and answers lookups by chord or by tool id with a linear scan from
 * the top. Both lookups go through toolList(), so they see the same rows in the same order as the
 * panels. Row order therefore carries meaning twice: it gives the positions that indexOf returns,
 * and it decides which row wins when two share a chord.
 */
#include "editor/page/tool_catalogue.h"

namespace {

// The literals are decoded as UTF-8, which the Chinese names depend on: this source file has to
// stay UTF-8 encoded or the labels turn into garbage.
QVariantMap row(const char *type, const char *icon, const char *key, const char *md, const char *name)
{
    return {{QStringLiteral("type"), QString::fromUtf8(type)},
            {QStringLiteral("icon"), QString::fromUtf8(icon)},
            {QStringLiteral("key"), QString::fromUtf8(key)},
            {QStringLiteral("md"), QString::fromUtf8(md)},
            {QStringLiteral("name"), QString::fromUtf8(name)}};
}

// Inserting or moving a row shifts the position of every row below it. The "type" strings should
// stay unique, since indexOf stops at the first match and a second row with the same id could not
// be found by it.
QList<QVariantMap> buildList()
{
    return {
        row("image", "assets/images/video2.png", "Ctrl + M", "![alt](url) + Space", "插入图片/视频"),
        row("todo", "assets/images/checkbox-o.png", "Ctrl + T", "-[] + Space", "插入代办"),
        row("ai", "assets/images/ai_chat3.png", "Ctrl + Y", "", "Ai助理"),
        row("file", "assets/images/format-file.png", "Ctrl + N", "![alt](url) + Space", "插入文件"),
        row("record", "assets/images/record.png", "Ctrl + Shift + A", "", "插入录音"),
        row("orderList", "assets/images/orderlist.png", "Ctrl + Shift + 1", "1. + Space", "有序列表"),
        row("unOrderList", "assets/images/unorder.png", "Ctrl + Shift + *", "* + Space", "无序列表"),
        row("emoji", "assets/images/emoji.png", "Ctrl + J", "", "插入表情"),
        row("tab", "assets/images/tab.png", "Tab", "", "缩进"),
        row("shiftTab", "assets/images/left-tab.png", "Shift + Tab", "", "反缩进"),
        row("clear", "assets/images/clear.png", "Ctrl + R", "", "清除本行样式"),
        row("latex", "assets/images/latex.png", "alt + T", "", "插入TeX公式"),
        row("table", "assets/images/table-head.png", "Ctrl + Shift + T", "|----|", "插入表格"),
        row("blockquote", "assets/images/blockquote.png", "Ctrl + Shift + >", "> + Space", "引用"),
        row("code", "assets/images/code.png", "Ctrl + Shift + C", "```+ Space", "代码块"),
        row("tag", "assets/images/hashtag.png", "Ctrl + G", "#txt# + Space", "标签"),
        row("horizontalRule", "assets/images/horizontalRule.png", "Ctrl + H", "--- + Space", "分割线"),
        row("H1", "assets/images/h1.png", "Ctrl + 1", "# + Space", "一级标题"),
        row("H2", "assets/images/h2.png", "Ctrl + 2", "## + Space", "二级标题"),
        row("H3", "assets/images/h3.png", "Ctrl + 3", "### + Space", "三级标题"),
        row("H4", "assets/images/h4.png", "Ctrl + 4", "#### + Space", "四级标题"),
        row("H5", "assets/images/h5.png", "Ctrl + 5", "##### + Space", "五级标题"),
        row("H6", "assets/images/h6.png", "Ctrl + 6", "###### + Space", "六级标题"),
        row("copyLine", "assets/images/copy.png", "Ctrl + D", "", "复制本行"),
        row("relation", "assets/images/relation.png", "Ctrl + K", "[[ + Space", "笔记链接"),
        row("link", "assets/images/link.png", "Ctrl + L", "[txt](url) + Space", "超链接"),
        row("label", "assets/images/font-color.png", "Ctrl + E", "@@txt@@ + Space", "高亮一"),
        row("tt", "assets/images/font-color.png", "Ctrl + W", "%%txt%% + Space", "高亮二"),
        row("bold", "assets/images/bold.png", "Ctrl + B", "**txt** + Space", "加粗"),
        row("underline", "assets/images/underline.png", "Ctrl + U", "~txt~ + Space", "下划线"),
        row("italics", "assets/images/italics.png", "Ctrl + I", "__txt__ + Space", "斜体"),
        row("strikeThrough", "assets/images/strikeThrough.png", "Ctrl + O", "~~txt~~ + Space", "删除线"),
        row("codeTxt", "assets/images/code.png", "Ctrl + P", "`txt` + Space", "行内代码"),
        row("clearTxt", "assets/images/eraser.png", "Ctrl + R", "", "清除文本样式"),
        row("copy", "assets/images/copy.png", "Ctrl + C", "", "复制"),
        row("cut", "assets/images/cut.png", "Ctrl + X", "", "剪切"),
        row("paste", "assets/images/paste.png", "Ctrl + V", "", "粘贴"),
        row("selectAll", "assets/images/select-all.png", "Ctrl + A", "", "全选"),
        row("clearM", "assets/images/disable.png", "Ctrl + Shift + R", "[-] + Space", "禁用Markdown"),
    };
}

} // namespace

namespace ToolCatalogue {

const QList<QVariantMap> &toolList()
{
    // A function-local static is initialised on the first call, and since C++11 that is
    // thread-safe. The returned reference stays valid until the program shuts down, so callers may
    // hold on to it.
    static const QList<QVariantMap> list = buildList();
    return list;
}

// Matches the whole string, spaces included: "ctrl + b" finds the "bold" row, "Ctrl+B" finds
// nothing.
QVariantMap toolForChord(const QString &chord)
{
    for (const QVariantMap &tool : toolList()) {
        // "Ctrl + R" stands on both "clear" and "clearTxt"; the scan meets "clear" first and
        // returns it, so the "clearTxt" row is reachable by its type but not by its chord.
        if (tool.value(QStringLiteral("key")).toString().compare(chord, Qt::CaseInsensitive) == 0)
            return tool;
    }
    // An empty map is the "not found" answer, which callers can test with isEmpty(), as real rows
    // always have five keys.
    return {};
}

// Positions count from 0, and unlike the chord lookup the comparison respects case: "image" gives
// 0 and "H1" gives 17, but "h1" gives -1.
int indexOf(const QString &type)
{
    const QList<QVariantMap> &list = toolList();
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).value(QStringLiteral("type")).toString() == type)
            return i;
    }
    return -1;
}

} // namespace ToolCatalogue
