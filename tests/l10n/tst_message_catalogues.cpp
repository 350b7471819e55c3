// The three catalogues, the accessor S and the messages with an argument.

#include "l10n/contact_settings.h"
#include "l10n/message_keys.h"
#include "l10n/message_lookup.h"
#include "l10n/message_registry.h"
#include "l10n/s.h"

#include <QFile>
#include <QSet>
#include <QTest>

namespace {

// Exact catalogue names, as findExactCatalogue expects them: English is "en" here, although its
// lan text is "en_US".
const QStringList kLanguages{QStringLiteral("en"), QStringLiteral("zh_CN"), QStringLiteral("zh_TW")};

// Reads the reference list of keys from a text file with one key per line, so the compiled key
// table is checked against something outside itself.
QStringList expectedKeys() {
    QFile file(QStringLiteral(L10N_TEST_DATA_DIR "/message_keys.txt"));
    // An unreadable file gives an empty list, which keyListIsComplete reports as 0 keys against
    // 733.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList keys = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Removes blanks around a key, such as a leftover carriage return. Empty lines were dropped by
    // the split, but a line of blanks would remain as an empty key and upset the count.
    for (QString& key : keys)
        key = key.trimmed();
    return keys;
}

// Returns a reference to the catalogue itself. The name must be an exact catalogue name, because
// the assertion is compiled out in release builds and the pointer is dereferenced right after it.
const MessageLookup& catalogue(const QString& name) {
    const MessageLookup* lookup = findExactCatalogue(name);
    Q_ASSERT(lookup);
    return *lookup;
}

// Asks the catalogue directly, without the registry or S, so tests can use the result as the
// reference for what S returns. A missing key gives "<missing>", because an empty string is a
// valid text for some English keys.
QString textOf(const QString& language, const QString& key, const QVariantList& args = {}) {
    return catalogue(language).message(key, args).value_or(QStringLiteral("<missing>"));
}

void loadLanguage(const QString& language) {
    const qsizetype sep = language.indexOf(u'_');
    // "zh_TW" is split at 2 into "zh" and "TW". "en" has no separator and gets an empty country;
    // without that case mid(0) would repeat "en" as the country.
    S::load(sep < 0 ? LocaleId{language, QString()} : LocaleId{language.left(sep), language.mid(sep + 1)});
}

} // namespace

// Compares the three catalogues with the key list and with fixed texts, then checks that S gives
// the same texts through its getters, its methods with an argument and byKey. Expected texts are
// mostly read with textOf straight from a catalogue, while loadLanguage switches the language S
// uses.
class TestMessageCatalogues : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and data row. fallsBackToEnglish needs a registry with
    // nothing loaded, and contactSettingsFillTexts installs custom settings that would otherwise
    // show up in later texts.
    void init() {
        MessageRegistry::instance().resetForTesting();
        ContactSettings::install(ContactSettings());
    }

    void keyListIsComplete();
    void everyKeyHasTextInEveryCatalogue();
    void gettersCoverExactlyTheKeys();
    void givenTexts_data();
    void givenTexts();
    void traditionalCatalogueKeepsSimplifiedTexts();
    void argumentMessages_data();
    void argumentMessages();
    void errorToLongHasNoLineBreak();
    void argumentMessagesThroughS();
    void fallsBackToEnglish();
    void contactSettingsFillTexts();
};

void TestMessageCatalogues::keyListIsComplete() {
    const QStringList keys = expectedKeys();
    // The 698 keys of the catalogues, 19 of the start-up messages (data folder, lock, index),
    // 12 of the unreadable-note page and 4 of the changes kept at an ending without a save.
    QCOMPARE(keys.size(), 733);
    // A set drops duplicates, so an equal size proves that no key is listed twice.
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), 733);
    QCOMPARE(kMessageKeyCount, 733);
    QSet<QString> generated;
    for (int i = 0; i < kMessageKeyCount; ++i) {
        generated.insert(messageKeyName(i).toString());
        // Name and index must convert both ways without loss, since other tests go from a key to
        // its index before asking takesArgument.
        QCOMPARE(messageKeyIndex(messageKeyName(i)), i);
    }
    // Comparing sets ignores the order but finds a key missing on either side, where equal counts
    // alone would not.
    QCOMPARE(generated, QSet<QString>(keys.begin(), keys.end()));
    QCOMPARE(messageKeyIndex(u"Cancel"), -1); // keys compare exactly
    QCOMPARE(messageKeyIndex(u"noSuchKey"), -1);
}

void TestMessageCatalogues::everyKeyHasTextInEveryCatalogue() {
    // These two are empty in English on purpose: the Chinese texts hold a counter word, such as 个
    // or 页. Only the English catalogue may leave them empty.
    const QSet<QString> emptyInEnglish{QStringLiteral("items"), QStringLiteral("pageText2")};
    for (const QString& language : kLanguages) {
        const MessageLookup& lookup = catalogue(language);
        QCOMPARE(lookup.size(), 733);
        for (const QString& key : expectedKeys()) {
            // Messages with an argument get a number even where the text expects a name or path,
            // as any filled-in value will do here. The others get an empty list.
            const QVariantList args = lookup.takesArgument(messageKeyIndex(key)) ? QVariantList{7} : QVariantList{};
            const std::optional<QString> text = lookup.message(key, args);
            // The message names the language and key, since a failure inside these nested loops
            // would not show which text is at fault.
            QVERIFY2(text.has_value(), qPrintable(language + u' ' + key));
            if (language == u"en" && emptyInEnglish.contains(key))
                QVERIFY2(text->isEmpty(), qPrintable(key));
            else
                QVERIFY2(!text->trimmed().isEmpty(), qPrintable(language + u' ' + key));
            QVERIFY2(!text->contains(u"${"), qPrintable(language + u' ' + key)); // placeholders are filled
        }
        // An unknown key gives no value at all, which differs from a key whose text is empty.
        QVERIFY(!lookup.message(u"noSuchKey").has_value());
    }
}

void TestMessageCatalogues::gettersCoverExactlyTheKeys() {
    // Every plain getter is wired to its own key, in every language.
    const QStringList keys = expectedKeys();
    QStringList getterKeys;
    // The getter table stores its keys as UTF-16 strings, so they are converted before being
    // compared with the list from the file.
    for (const S::Getter& getter : S::getters())
        getterKeys << QString::fromUtf16(getter.key);
    QCOMPARE(getterKeys.size(), 701); // 733 keys, 32 of them take an argument
    // 701 distinct keys, all found in the reference list by the loop below, mean that no two
    // getters share a key.
    QCOMPARE(QSet<QString>(getterKeys.begin(), getterKeys.end()).size(), 701);
    for (const QString& key : getterKeys)
        QVERIFY2(keys.contains(key), qPrintable(key));
    for (const QString& language : kLanguages) {
        // Load first and take the current S afterwards, so that the getters are read in the
        // language of this round.
        loadLanguage(language);
        const S& s = S::current();
        for (const S::Getter& getter : S::getters()) {
            const QString key = QString::fromUtf16(getter.key);
            // Calls the getter through its member pointer; the inner parentheses are required
            // because a call binds tighter than .* does. A getter wired to another key fails as
            // soon as the two texts differ in one language.
            QCOMPARE((s.*getter.get)(), textOf(language, key));
        }
    }
}

// Fixed texts written out by hand. They pin details that a comparison of catalogue and getter
// cannot notice, such as outer spaces, punctuation and words left in English.
void TestMessageCatalogues::givenTexts_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("en");
    QTest::addColumn<QString>("zhCN");
    QTest::addColumn<QString>("zhTW");
    QTest::newRow("lan") << "lan" << "en_US" << "zh_CN" << "zh_TW";
    QTest::newRow("items empty in English") << "items" << "" << "个" << "個";
    QTest::newRow("pageText2 empty in English") << "pageText2" << "" << "页" << "頁";
    // The same English word in all three languages.
    QTest::newRow("standings") << "standings" << "Standings" << "Standings" << "Standings";
    QTest::newRow("inputCode") << "inputCode" << "Please enter code" << "请输入code" << "請輸入code";
    // English has an en dash between A and Z; the Chinese texts have a tilde and full-width
    // parentheses.
    QTest::newRow("sortNameAZ") << "sortNameAZ" << "Name (A–Z)" << "按名称排序（A~Z）" << "按名稱排序（A~Z）";
    // The trailing space belongs to the text in all three languages.
    QTest::newRow("pageFromPrefix") << "pageFromPrefix" << "From page " << "从第 " << "從第 ";
    // Only the English text begins with a space.
    QTest::newRow("actionBar") << "actionBar" << " Action bar" << "操作栏" << "操作欄";
    QTest::newRow("copyToPasteSec") << "copyToPasteSec" << "Copy success, go Flowchart Mode to paste"
                                    << "复制成功，请在流程图模式中粘贴" << "複製成功，請在流程圖模式中貼上";
    QTest::newRow("h3") << "h3" << "Heading 3" << "三级标题" << "三級標題";
    QTest::newRow("themeMode9") << "themeMode9" << "FangSong" << "仿宋体" << "仿宋";
    // The English text contains a full-width comma, and the two Chinese texts differ in wording,
    // not just in script.
    QTest::newRow("copiedFile") << "copiedFile" << "Copied，Can pasted into note" << "已复制链接，可粘贴到笔记中"
                                << "已複製，可貼上筆記中";
    QTest::newRow("cNote starts with line breaks")
        << "cNote"
        << "\n\nBackup: You can copy and move the 'kavenda' folder in the current path to back up data\n\n"
           "Recover: Make sure to select the previous level of the 'kavenda' folder, then close and restart the APP"
        << "\n\n备份：您可以拷贝和移动当前路径下的'kavenda'文件夹以备份数据\n\n恢复：请确保选择'kavenda'文件夹的上一级，然后关闭和重启应用"
        << "\n\n備份：您可以拷貝和移動目前路徑下的'kavenda'資料夾以備份數據\n\n恢復：請確保選擇'kavenda'資料夾的上一級，然後關閉和重啟應用";
    QTest::newRow("kavenda") << "kavenda" << "Kavenda" << "卡文达" << "卡文達";
}

void TestMessageCatalogues::givenTexts() {
    QFETCH(QString, key);
    QFETCH(QString, en);
    QFETCH(QString, zhCN);
    QFETCH(QString, zhTW);
    QCOMPARE(textOf("en", key), en);
    QCOMPARE(textOf("zh_CN", key), zhCN);
    QCOMPARE(textOf("zh_TW", key), zhTW);
    // Checked by its ending only, which must be the same in each language.
    for (const QString& language : kLanguages)
        QVERIFY(textOf(language, "secretTip1").endsWith(u"://"));
}

void TestMessageCatalogues::traditionalCatalogueKeepsSimplifiedTexts() {
    // Keys whose text in the traditional catalogue is identical to the simplified one. Translating
    // one of them in zh_TW alone makes this test fail.
    const QStringList sameAsSimplified{"audio", "avatar", "avatar1", "compShow1", "compShow2", "failed",
                                       "fileLoading", "files0", "files1", "hasRelation", "insertNetworkImg",
                                       "linkTip", "notUploadedClickToUpload1", "sort1", "storageStatus", "topic1"};
    for (const QString& key : sameAsSimplified)
        QCOMPARE(textOf("zh_TW", key), textOf("zh_CN", key));
    // Fixes the actual characters too, since the loop would still pass if both catalogues changed
    // together. 败 is the simplified form; the traditional one is 敗.
    QCOMPARE(textOf("zh_TW", "failed"), QStringLiteral("操作失败"));
}

void TestMessageCatalogues::argumentMessages_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("key");
    // A QVariant column lets one table hold counts as well as names and paths.
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<QString>("expected");
    // English has no singular form here: 1 gives "1 files", like any other count.
    QTest::newRow("deletedCount en 1 keeps plural") << "en" << "deletedCount" << QVariant(1) << "Deleted 1 files";
    QTest::newRow("deletedCount en 0") << "en" << "deletedCount" << QVariant(0) << "Deleted 0 files";
    // A 64-bit count is written as plain digits, 12345 and not 12,345.
    QTest::newRow("deletedCount en no grouping") << "en" << "deletedCount" << QVariant(qint64(12345)) << "Deleted 12345 files";
    QTest::newRow("deletedCount zh_CN") << "zh_CN" << "deletedCount" << QVariant(3) << "已删除 3 个文件";
    QTest::newRow("deletedCount zh_TW") << "zh_TW" << "deletedCount" << QVariant(3) << "已刪除 3 個檔案";
    QTest::newRow("deletedFile en") << "en" << "deletedFile" << QVariant("a.png") << "Deleted: a.png";
    // An empty argument is still filled in, leaving the label with its trailing space.
    QTest::newRow("deletedFile en empty") << "en" << "deletedFile" << QVariant(QString()) << "Deleted: ";
    QTest::newRow("deletedFile zh_TW") << "zh_TW" << "deletedFile" << QVariant("a.png") << "已刪除: a.png";
    QTest::newRow("fileCenterSyncTip en") << "en" << "fileCenterSyncTip" << QVariant("/d/f")
                                          << "Files in folder [/d/f] are auto-synced, drag to move in";
    QTest::newRow("fileCenterSyncTip zh_CN") << "zh_CN" << "fileCenterSyncTip" << QVariant("/d/f")
                                             << "文件夹[/d/f]中的文件自动同步，可拖拽移入";
    QTest::newRow("fileCenterSyncTip zh_TW") << "zh_TW" << "fileCenterSyncTip" << QVariant("/d/f")
                                             << "資料夾[/d/f]中的檔案自動同步，可拖曳移入";
    QTest::newRow("fileLabel en empty") << "en" << "fileLabel" << QVariant(QString()) << "File: ";
    QTest::newRow("fileLabel zh_CN") << "zh_CN" << "fileLabel" << QVariant("x.pdf") << "文件: x.pdf";
    QTest::newRow("fileLabel zh_TW") << "zh_TW" << "fileLabel" << QVariant("x.pdf") << "檔案: x.pdf";
    QTest::newRow("fileUploadSuccess en") << "en" << "fileUploadSuccess" << QVariant(2) << "Successfully added 2 files";
    // No spaces around the number, unlike deletedCount and selectedCount in the same language.
    QTest::newRow("fileUploadSuccess zh_CN no spaces") << "zh_CN" << "fileUploadSuccess" << QVariant(2) << "成功添加2个文件";
    // Says 文件 for files where the other traditional messages with a count say 檔案.
    QTest::newRow("fileUploadSuccess zh_TW") << "zh_TW" << "fileUploadSuccess" << QVariant(2) << "成功添加2個文件";
    QTest::newRow("selectedCount en") << "en" << "selectedCount" << QVariant(5) << "Selected: 5 files";
    QTest::newRow("selectedCount zh_CN") << "zh_CN" << "selectedCount" << QVariant(5) << "已选中: 5 个文件";
    QTest::newRow("selectedCount zh_TW spaces") << "zh_TW" << "selectedCount" << QVariant(5) << "已選中: 5 個檔案";
    QTest::newRow("unreadableNote zh_CN") << "zh_CN" << "unreadableNote" << QVariant("not UTF-8 text")
                                          << "无法读取此笔记：not UTF-8 text。它的文件保持原样，未作任何改动。";
    QTest::newRow("rawTextCut en") << "en" << "rawTextCut" << QVariant("4 MiB")
                                   << "(Only the first 4 MiB of the file are shown.)";
    QTest::newRow("rawTextCut zh_TW") << "zh_TW" << "rawTextCut" << QVariant("4 MiB") << "（僅顯示檔案的前 4 MiB。）";
    // In the expected text \\n stands for two characters, a backslash and the letter n, not for a
    // line break.
    QTest::newRow("errorToLong en") << "en" << "errorToLong" << QVariant("ABC")
        << "> @@The content of a single [module|line] is too long to be displayed.(>30000 words)@@\\n It is "
           "recommended to split into multiple [modules|lines] or insert them as files.\\n Content：\\n ABC\\n.......";
    QTest::newRow("errorToLong zh_TW is simplified") << "zh_TW" << "errorToLong" << QVariant("ABC")
        << "> @@单[模块|行]内容过长无法展示（>30000字）@@\\n建议分割为多个[模块|行]或以文件的形式插入\\n内容：\\nABC\\n.......";
}

void TestMessageCatalogues::argumentMessages() {
    QFETCH(QString, language);
    QFETCH(QString, key);
    QFETCH(QVariant, argument);
    QFETCH(QString, expected);
    // Confirms that the key belongs to the messages with an argument before its text is compared.
    QVERIFY(catalogue(language).takesArgument(messageKeyIndex(key)));
    QCOMPARE(textOf(language, key, {argument}), expected);
    loadLanguage(language);
    // The same text must come out twice: from the catalogue above, and here through S by key once
    // the language is loaded.
    QCOMPARE(S::current().byKey(key, argument), expected);
}

void TestMessageCatalogues::errorToLongHasNoLineBreak() {
    for (const QString& language : kLanguages) {
        // The argument is an empty string so that it adds nothing to the counts below; only the
        // catalogue's own text is measured.
        const QString text = textOf(language, "errorToLong", {QString()});
        QVERIFY(!text.contains(u'\n'));
        // Four written-out \n pairs: two before the fixed sentences, one before the argument and
        // one before the closing dots.
        QCOMPARE(text.count(QStringLiteral("\\n")), 4);
        QVERIFY(text.startsWith(u"> @@"));
    }
    QCOMPARE(textOf("zh_TW", "errorToLong", {"x"}), textOf("zh_CN", "errorToLong", {"x"}));
}

// Calls the typed methods directly, where argumentMessages goes through byKey, so the link from
// each method to its key is checked as well.
void TestMessageCatalogues::argumentMessagesThroughS() {
    loadLanguage("zh_CN");
    const S& s = S::current();
    QCOMPARE(s.deletedCount(4), QStringLiteral("已删除 4 个文件"));
    QCOMPARE(s.deletedFile(QStringLiteral("id-1")), QStringLiteral("已删除: id-1"));
    QCOMPARE(s.fileLabel(QStringLiteral("a")), QStringLiteral("文件: a"));
    QCOMPARE(s.fileUploadSuccess(qint64(10)), QStringLiteral("成功添加10个文件"));
    QCOMPARE(s.selectedCount(0), QStringLiteral("已选中: 0 个文件"));
    QCOMPARE(s.fileCenterSyncTip(QStringLiteral("D")), QStringLiteral("文件夹[D]中的文件自动同步，可拖拽移入"));
    QVERIFY(s.errorToLong(QStringLiteral("x")).contains(u"内容：\\nx\\n"));
    QCOMPARE(s.cancel(), QStringLiteral("取消"));
    // delete, export and or are reserved in C++, so these getters carry a trailing underscore
    // while their keys are looked up as usual.
    QCOMPARE(s.delete_(), QStringLiteral("删除"));
    QCOMPARE(s.export_(), QStringLiteral("导出"));
    QCOMPARE(s.or_(), QStringLiteral("或"));
    QCOMPARE(s.message(), textOf("zh_CN", "message"));
}

void TestMessageCatalogues::fallsBackToEnglish() {
    // Before any load every accessor gives its English text.
    const S s;
    QCOMPARE(s.cancel(), QStringLiteral("Cancel"));
    QCOMPARE(s.lan(), QStringLiteral("en_US"));
    QCOMPARE(s.selectedCount(1), QStringLiteral("Selected: 1 files"));
    // Empty is the real English text of this key, not a sign that the lookup failed.
    QVERIFY(s.items().isEmpty());

    // A locale without a catalogue: English defaults, even though Chinese was registered before.
    loadLanguage("zh_TW");
    QCOMPARE(S::current().cancel(), QStringLiteral("取消"));
    // No catalogue matches fr or FR. The zh_TW catalogue registered just before must not stay in
    // use.
    S::load(LocaleId{"fr", "FR"});
    QCOMPARE(S::current().cancel(), QStringLiteral("Cancel"));
    QCOMPARE(S::current().deletedCount(2), QStringLiteral("Deleted 2 files"));

    // English loaded as "en" still reports en_US; an earlier S gives the same texts as the current one.
    S::load(LocaleId{"en", QString()});
    QCOMPARE(S::current().lan(), QStringLiteral("en_US"));
    // An S obtained with a null pointer gives the English value too.
    QCOMPARE(s.lan(), S::of(nullptr).lan());
    // Through S an unknown key ends as an empty string, whereas the catalogue itself returns no
    // value.
    QCOMPARE(S::current().byKey(u"noSuchKey"), QString());
}

void TestMessageCatalogues::contactSettingsFillTexts() {
    const ContactSettings defaults;
    QVERIFY(textOf("en", "contactUs").contains(defaults.supportEmail));
    QVERIFY(textOf("zh_CN", "aiTip4").contains(u'\n' + defaults.supportEmail + u'\n')); // on a line of its own
    // The address must sit between "](" and ")", the form of a Markdown link target.
    QVERIFY(textOf("en", "exampleNode").contains(QStringLiteral("](") + defaults.helpUrlGuide + u')'));

    ContactSettings custom;
    custom.supportEmail = QStringLiteral("help@example.org");
    custom.helpUrlHandwriting = QStringLiteral("https://example.org/pen");
    // Takes effect on the next lookup without loading a language again, so the contact values are
    // filled in when a text is requested.
    ContactSettings::install(custom);
    // Only the address and the handwriting link were replaced; the other fields of custom keep
    // their defaults.
    QCOMPARE(textOf("en", "contactUs"), QStringLiteral("Email to help@example.org feedback or suggestions"));
    QVERIFY(textOf("zh_TW", "aiTip4").contains(u"help@example.org"));
    QVERIFY(textOf("zh_TW", "exampleNode").contains(u"](https://example.org/pen)"));
    QCOMPARE(S().contactUs(), QStringLiteral("Email to help@example.org feedback or suggestions")); // English default too

    const QString example = textOf("zh_TW", "exampleNode");
    QVERIFY(example.startsWith(u"##### 自由、安全、本地化的個人資料中心\n\n"));
    // Four line breaks in a row leave three blank lines before this heading. The checks around it
    // fix the start and the end of the text in the same way, line breaks included.
    QVERIFY(example.contains(u"\n\n\n\n**特殊說明**："));
    QVERIFY(example.endsWith(u")\n\n\n\n"));
}

// Needs no display, as the catalogues and S are used here without any window.
QTEST_GUILESS_MAIN(TestMessageCatalogues)
#include "tst_message_catalogues.moc"
