/*
 * Checks the export of notes from the text rules up to finished archives. The table-driven tests
 * call the naming, body, link, extension and pixel-ratio functions directly, without reading a
 * note. The archive tests fill a fresh store, run a single or batch export, then read the zip back
 * through readZip() and compare names and bytes with maps built by hand. Failures are provoked
 * through the file write gate, which is shared state and has to be lifted before the next test.
 * Several tests also check what an export leaves behind: work folders, and notes loaded into
 * memory.
 */
#include "export_fixture.h"

#include "export/batch_export.h"
#include "export/export_files.h"
#include "export/export_text.h"
#include "export/note_export.h"
#include "export/page_capture.h"
#include "export/zip_archive.h"
#include "l10n/s.h"
#include "store/file_functions.h"

#include <zip.h>

namespace {

// A fixed note id, so that the expected names in the rows can be written out in full.
const QString kX = QStringLiteral("0a0a0a0a-0000-4000-8000-000000000001");

// Every entry of the archive: folders as "<folder>", files with their bytes. Checks on the way
// that files are deflated and carry a time.
QMap<QString, QByteArray> readZip(const QString &path)
{
    QMap<QString, QByteArray> out;
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    // An archive that is missing or cannot be opened gives an empty map, which then shows up as a
    // mismatch in the caller's comparison of names.
    if (!archive)
        return out;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        const QString name = QString::fromUtf8(stat.name);
        if (name.endsWith(QLatin1Char('/'))) {
            out.insert(name, QByteArrayLiteral("<folder>"));
            continue;
        }
        // The buffer has the uncompressed size from the entry's record, because zip_fread()
        // delivers inflated bytes.
        QByteArray bytes(qsizetype(stat.size), '\0');
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        // The checks are reported through the content: the marker replaces the bytes, so a stored
        // entry or one without a time fails when the caller compares it.
        if (stat.comp_method != ZIP_CM_DEFLATE || stat.mtime <= 0)
            bytes = QByteArrayLiteral("<not deflated or no time>");
        out.insert(name, bytes);
    }
    zip_close(archive);
    return out;
}

// Puts a file where a {FILE}/ reference of a note is looked up, the "file" folder of the data
// folder; writeBytes() creates that folder if needed.
bool storeAttachment(const QString &name, const QByteArray &bytes)
{
    return writeBytes(getLocalPath() + QStringLiteral("/file/") + name, bytes);
}

} // namespace

// Qt Test runs init() and cleanup() around each test function, and once per row for those with a
// table. A function whose name ends in _data fills the table for the test of the same name.
class TestExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void exportNoteName_data();
    void exportNoteName();
    void exportBody_data();
    void exportBody();
    void attachmentLinks_data();
    void attachmentLinks();
    void savedExtension_data();
    void savedExtension();
    void imagePixelRatio_data();
    void imagePixelRatio();

    void singleNoteArchive();
    void singleNoteCancelledOrRefused_data();
    void singleNoteCancelledOrRefused();
    void batchLayout_data();
    void batchLayout();
    void batchReleasesNotes();
    void batchReadsAheadInOrder();
    void batchCancelled_data();
    void batchCancelled();
    void batchFailedWrite();
    void batchWithoutNotes();
    void archiveBeyondItsWindow_data();
    void archiveBeyondItsWindow();

private:
    void setContent(const QString &title, const QString &content);
    NoteTreeFixture f;
    // Folder for the saved archives, inside the fixture's own folder and outside the names that
    // exportLeftovers() looks for.
    QString m_out;
};

// A failed check here makes Qt Test skip the test function, so the tests can rely on the store and
// the output folder being there.
void TestExport::init()
{
    QVERIFY(f.setUp());
    m_out = f.dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(m_out));
}

// Runs even when a check has ended the test early. The gate is lifted first, so that one set by a
// failed test refuses neither the writes of tearDown() nor those of the next test.
void TestExport::cleanup()
{
    setFileWriteGate({});
    f.tearDown();
}

// Replaces a note's text and saves it. QVERIFY returns from this helper alone: after a failure the
// calling test runs on, though it is already marked as failed.
void TestExport::setContent(const QString &title, const QString &content)
{
    std::shared_ptr<Entity> note = f.m->getEntityDetailById(f.id(title));
    QVERIFY(note);
    Entity::Update u;
    u.content = content;
    note->update(u);
    QVERIFY(note->save());
}

void TestExport::exportNoteName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "Plan" << "Plan-" + kX;
    QTest::newRow("separators") << "a/b\\c" << "a-b-c-" + kX;
    QTest::newRow("empty title") << "" << "-" + kX;
    QTest::newRow("control characters") << QStringLiteral("a\nb\tc") << "a-b-c-" + kX;
    // Alone this title would name the parent folder; with the dash and the id behind it, it is an
    // ordinary file name, so the dots need no replacing.
    QTest::newRow("dots stay") << ".." << "..-" + kX;
    QTest::newRow("long title cut") << QString(300, QLatin1Char('t')) << QString(150, QLatin1Char('t')) + "-" + kX;
    // The title is cut by its UTF-8 length, not by its characters: U+5B57 takes three bytes, so 50
    // of them fill the same 150 bytes as the 150 letters of the row above. The id is added after
    // the cut and stays whole.
    QTest::newRow("long title cut in bytes") << QString(100, QChar(0x5b57)) << QString(50, QChar(0x5b57)) + "-" + kX;
}

void TestExport::exportNoteName()
{
    QFETCH(QString, title);
    QFETCH(QString, name);
    // The leading :: picks the free function; without it the name would mean this test method.
    QCOMPARE(::exportNoteName(title, kX), name);
}

void TestExport::exportBody_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("body");
    QTest::newRow("row prefixes go") << "[1|2]a\n\n[1|2]b\n\nc" << "a\n\nb\n\nc\n\n";
    QTest::newRow("only at block start") << "x [1|2]" << "x [1|2]\n\n";
    // Empty content still counts as one empty block, and a block is closed by a blank line.
    QTest::newRow("empty") << "" << "\n\n";
    // The second block is nothing but a prefix. It becomes empty but keeps its place, so its own
    // "\n\n" follows the one after "a".
    QTest::newRow("several digits; a prefix that is the whole block") << "[12|345]a\n\n[7|8]" << "a\n\n\n\n";
    QTest::newRow("not a prefix: a side without digits, other marks")
        << "[1|]a\n\n[|2]b\n\n[1-2]c\n\n[x|2]d\n\n[1|2 e" << "[1|]a\n\n[|2]b\n\n[1-2]c\n\n[x|2]d\n\n[1|2 e\n\n";
    // U+0661 is a digit in Unicode but not in ASCII; a check such as QChar::isDigit() would accept
    // it and strip the prefix.
    QTest::newRow("only ASCII digits") << QString::fromUtf8("[\u0661|2]a") << QString::fromUtf8("[\u0661|2]a\n\n");
    // Splitting at "\n\n" from the left gives "a", "\n[1|2]b", "" and "[3|4]c". The second block
    // starts with a line break, so its prefix is not at the start and stays, while the one before
    // "c" goes.
    QTest::newRow("blank lines split from the left") << "a\n\n\n[1|2]b\n\n\n\n[3|4]c" << "a\n\n\n[1|2]b\n\n\n\nc\n\n";
    // The note's own forms become the standard ones other programs read.
    QTest::newRow("table rows together") << "| A | B |\n\n| :---- | ------: |\n\n[1|2]| 1 | 2 |\n\nafter"
                                         << "| A | B |\n| :---- | ------: |\n| 1 | 2 |\n\nafter\n\n";
    // A Markdown table needs a header above its alignment row, so an empty one with the same
    // number of cells is put in front.
    QTest::newRow("table without header row") << "| :----: | :----: |\n\n| 1 | 2 |"
                                              << "|  |  |\n| :----: | :----: |\n| 1 | 2 |\n\n";
    // Here both rows are data: an empty header and a neutral alignment row are added, and neither
    // row is promoted to a header.
    QTest::newRow("table without alignment row") << "| 1 | 2 |\n\n| 3 | 4 |"
                                                 << "|  |  |\n| ---- | ---- |\n| 1 | 2 |\n| 3 | 4 |\n\n";
    // A change in the number of cells ends the table. One column followed by two gives two tables,
    // each with its own added header and alignment row.
    QTest::newRow("tables of other widths") << "| a |\n\n| b | c |"
                                            << "|  |\n| ---- |\n| a |\n\n|  |  |\n| ---- | ---- |\n| b | c |\n\n";
    // List items are joined by single line breaks and keep their indentation. The short to-do
    // forms "- []" and "-[]" both become "- [ ]", and the blank line returns before the ordinary
    // paragraph.
    QTest::newRow("to-dos and lists stay tight") << "- [] a\n\n  - [x] **b**\n\n-[]c\n\n* d\n\n1. e\n\nafter"
                                                 << "- [ ] a\n  - [x] **b**\n- [ ] c\n* d\n1. e\n\nafter\n\n";
    // A closing fence at the end of the last code line moves to a line of its own, as Markdown
    // requires; the line holding a single space inside the code is kept.
    QTest::newRow("code fence on its own line") << "```js\nlet a;\n \nlet b;```\n\n```\nx```"
                                                << "```js\nlet a;\n \nlet b;\n```\n\n```\nx\n```\n\n";
    QTest::newRow("text mentioning fences stays") << "say ```x``` here" << "say ```x``` here\n\n";
}

void TestExport::exportBody()
{
    QFETCH(QString, content);
    QFETCH(QString, body);
    QCOMPARE(::exportBody(content), body);
}

void TestExport::attachmentLinks_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("rule");
    QTest::addColumn<QString>("rewritten");
    QTest::addColumn<QStringList>("copies");
    QTest::addColumn<QString>("folder");
    // The rule goes through the table as an int and is cast back to ImageRule in the test.
    const int single = int(ImageRule::SingleNote);
    const int batch = int(ImageRule::Batch);
    QTest::newRow("image with size and address")
        << "![map]({FILE}/a1.png||2048||https://x/a1.png)" << single << "![map](N/a1.png)" << QStringList{"a1.png"} << QStringLiteral("N");
    // The extension decides, compared without regard to case: a link written without "!" becomes a
    // picture, and the file name keeps its capitals.
    QTest::newRow("capital extension is a picture") << "[]({FILE}/x.PNG)" << single << "![](N/x.PNG)" << QStringList{"x.PNG"} << QStringLiteral("N");
    QTest::newRow("svg single") << "[s]({FILE}/x.svg)" << single << "![s](N/x.svg)" << QStringList{"x.svg"} << QStringLiteral("N");
    // The same kind of file is a picture under SingleNote but a plain link under Batch, so the "!"
    // is removed here.
    QTest::newRow("svg batch") << "![s]({FILE}/x.svg)" << batch << "[s](N/x.svg)" << QStringList{"x.svg"} << QStringLiteral("N");
    QTest::newRow("pdf is a plain link") << "![d]({FILE}/x.pdf)" << single << "[d](N/x.pdf)" << QStringList{"x.pdf"} << QStringLiteral("N");
    QTest::newRow("missing file stays") << "![m]({FILE}/gone.png)" << single << "![m]({FILE}/gone.png)" << QStringList{} << QStringLiteral("N");
    // x.png is in the list of present files, so a rewrite that merely dropped the leading folders
    // would find it and copy it. The expected result leaves the link as it was and copies nothing.
    QTest::newRow("traversal refused") << "![t]({FILE}/../../x.png)" << single << "![t]({FILE}/../../x.png)"
                                       << QStringList{} << QStringLiteral("N");
    QTest::newRow("alt separators") << "![a/b]({FILE}/a1.png)" << single << "![a-b](N/a1.png)" << QStringList{"a1.png"} << QStringLiteral("N");
    QTest::newRow("two links on a line") << "![a]({FILE}/a1.png) and [b]({FILE}/x.pdf)" << single
                                         << "![a](N/a1.png) and [b](N/x.pdf)" << QStringList{"a1.png", "x.pdf"} << QStringLiteral("N");
    // A bare Markdown link target ends at a space, so a folder name like this one puts the whole
    // target in angle brackets.
    QTest::newRow("folder with space and parentheses") << "![beach]({FILE}/x.gif)" << single
                                                        << "![beach](<Day 1 (a)/x.gif>)" << QStringList{"x.gif"} << QStringLiteral("Day 1 (a)");
    // Both links are rewritten, but the name enters the list of copies once; a second copy would
    // give the archive two entries with the same name.
    QTest::newRow("same file twice copied once") << "![a]({FILE}/a1.png)\n\n![b]({FILE}/a1.png)" << single
                                                 << "![a](N/a1.png)\n\n![b](N/a1.png)" << QStringList{"a1.png"} << QStringLiteral("N");
}

void TestExport::attachmentLinks()
{
    QFETCH(QString, body);
    QFETCH(int, rule);
    QFETCH(QString, rewritten);
    QFETCH(QStringList, copies);
    // The names the lookup below reports as present, in place of a real folder. gone.png is absent
    // on purpose, and names are matched with their case.
    const QStringList present = {"a1.png", "x.PNG", "x.svg", "x.pdf", "x.png", "x.gif"};
    QFETCH(QString, folder);
    const AttachmentRewrite result = rewriteAttachmentLinks(body, folder, ImageRule(rule),
                                                            [&](const QString &name) { return present.contains(name); });
    QCOMPARE(result.body, rewritten);
    QCOMPARE(result.copies, copies);
}

void TestExport::savedExtension_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("path");
    QTest::newRow("zip added") << "/d/notes" << "zip" << "/d/notes.zip";
    // The dot belongs to a folder, so the file name has no extension yet and gets one.
    QTest::newRow("dot in a folder") << "/d/a.b/notes" << "zip" << "/d/a.b/notes.zip";
    QTest::newRow("zip kept") << "/d/notes.ZIP" << "zip" << "/d/notes.ZIP";
    QTest::newRow("png added") << "/d/shot" << "png" << "/d/shot.png";
    // Another extension is not replaced but followed by the right one, so PNG data does not end up
    // under a name that says JPEG.
    QTest::newRow("never png under jpg") << "/d/shot.jpg" << "png" << "/d/shot.jpg.png";
    QTest::newRow("png kept") << "/d/shot.PNG" << "png" << "/d/shot.PNG";
}

void TestExport::savedExtension()
{
    QFETCH(QString, chosen);
    QFETCH(QString, extension);
    QFETCH(QString, path);
    QCOMPARE(withSavedExtension(chosen, extension), path);
}

void TestExport::imagePixelRatio_data()
{
    QTest::addColumn<QSizeF>("area");
    QTest::addColumn<double>("screen");
    QTest::addColumn<double>("ratio");
    // Twice the screen's ratio and at least 4 ...
    QTest::newRow("default page") << QSizeF(880, 1258) << 1.0 << 4.0;
    // Twice 2.5 is 5, above the minimum of 4. The image is then 4400 by 6290 pixels, about 28
    // million, and neither limit lowers it.
    QTest::newRow("screen 2.5") << QSizeF(880, 1258) << 2.5 << 5.0;
    // ... lowered to 16000 pixels a side and 100 million pixels.
    QTest::newRow("long strip") << QSizeF(880, 8000) << 1.0 << 2.0;
    // The side limit alone would allow 16000 / 8000 = 2, but that is 256 million pixels. The root
    // of 100 million / 64 million is 1.25, which gives 10000 by 10000.
    QTest::newRow("largest area") << QSizeF(8000, 8000) << 1.0 << 1.25;
}

void TestExport::imagePixelRatio()
{
    QFETCH(QSizeF, area);
    QFETCH(double, screen);
    // QTEST takes the expected value from the "ratio" column, and doubles are compared with a
    // small tolerance.
    QTEST(exportPixelRatio(area, screen), "ratio");
}

void TestExport::singleNoteArchive()
{
    f.add(QStringLiteral("Trip"));
    QVERIFY(storeAttachment(QStringLiteral("a1.png"), "PNGDATA"));
    setContent(QStringLiteral("Trip"), QStringLiteral("[1|2]intro\n\n![map]({FILE}/a1.png||7)\n\n[x]({FILE}/lost.pdf)"));
    FixedPlatform platform;
    // The path has no extension; the archive is read below as notes.zip, so the export has to add
    // it.
    platform.savePath = m_out + QStringLiteral("/notes");
    const std::shared_ptr<Entity> note = f.note(QStringLiteral("Trip"));
    QCOMPARE(saveNoteAsFile(*note, QString(), QStringLiteral("md"), platform, nullptr), QStringLiteral("SUCCESS"));
    QCOMPARE(platform.asked, QStringList{S::currentOrEnglish().exportTip17() + QStringLiteral("|export.zip")});

    const QString name = QStringLiteral("Trip-") + note->id;
    const QMap<QString, QByteArray> entries = readZip(m_out + QStringLiteral("/notes.zip"));
    QStringList expected = {name + "/", name + "/a1.png", name + ".md"};
    // QMap returns its keys sorted, so the expected list is sorted too before the comparison.
    expected.sort();
    QCOMPARE(entries.keys(), expected);
    QCOMPARE(entries.value(name + "/a1.png"), QByteArray("PNGDATA"));
    // A single note gets its title as a heading, the row prefix goes and the picture link points
    // into the note's folder. lost.pdf was not stored, so its link stays as written and no entry
    // appears for it.
    QCOMPARE(QString::fromUtf8(entries.value(name + ".md")),
             "# Trip\n\nintro\n\n![map](" + name + "/a1.png)\n\n[x]({FILE}/lost.pdf)\n\n");
    QCOMPARE(exportLeftovers(), QStringList());

    // A note without attachments: its file and the empty folder entry; "txt" holds the same text.
    f.add(QStringLiteral("Plain"));
    const std::shared_ptr<Entity> plain = f.note(QStringLiteral("Plain"));
    QCOMPARE(saveNoteAsFile(*plain, QString(), QStringLiteral("txt"), platform, nullptr), QStringLiteral("SUCCESS"));
    const QString plainName = QStringLiteral("Plain-") + plain->id;
    // The dialog answers the same path again, so this archive has replaced the first one: no entry
    // of Trip may remain.
    expected = {plainName + "/", plainName + ".txt"};
    expected.sort();
    QCOMPARE(readZip(m_out + QStringLiteral("/notes.zip")).keys(), expected);
}

void TestExport::singleNoteCancelledOrRefused_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("save dialog cancelled") << true;
    QTest::newRow("disk refuses the note file") << false;
}

void TestExport::singleNoteCancelledOrRefused()
{
    QFETCH(bool, cancel);
    FixedPlatform platform;
    // An empty path is how the dialog reports that it was cancelled. The other row chooses a real
    // path and lets the gate refuse every write instead.
    platform.savePath = cancel ? QString() : m_out + QStringLiteral("/notes.zip");
    if (!cancel) {
        setFileWriteGate([](const QString &) -> std::optional<QString> { return QStringLiteral("disk full"); });
    }
    const std::shared_ptr<Entity> note = f.m->getEntityDetailById(f.id(QStringLiteral("R")));
    const QString result = saveNoteAsFile(*note, QString(), QStringLiteral("md"), platform, nullptr);
    // Both ways of stopping come back as a text beginning with "Error: ", and neither may leave an
    // archive or a work folder.
    QVERIFY2(result.startsWith(QLatin1String("Error: ")), qPrintable(result));
    QVERIFY(!QFileInfo::exists(m_out + QStringLiteral("/notes.zip")));
    setFileWriteGate({});
    QCOMPARE(exportLeftovers(), QStringList());
}

void TestExport::batchLayout_data()
{
    QTest::addColumn<bool>("unloaded");
    QTest::newRow("notes in memory") << false;
    // Read on the workers, which also work out their texts there.
    QTest::newRow("notes only in their files") << true;
}

void TestExport::batchLayout()
{
    QFETCH(bool, unloaded);
    // Plan (with a picture, a link to Budget and to its own child) ── Steps ── Deep
    //                                                              └─ Gone (recycled) ── Lost
    // Budget (links back to Plan across folders)
    f.add(QStringLiteral("Plan"));
    f.add(QStringLiteral("Steps"), QStringLiteral("Plan"));
    f.add(QStringLiteral("Deep"), QStringLiteral("Steps"));
    f.add(QStringLiteral("Gone"), QStringLiteral("Plan"));
    f.add(QStringLiteral("Lost"), QStringLiteral("Gone"));
    f.add(QStringLiteral("Budget"));
    f.add(QStringLiteral("a/b"));
    QVERIFY(storeAttachment(QStringLiteral("u.png"), "U"));
    const QString plan = f.id(QStringLiteral("Plan")), budget = f.id(QStringLiteral("Budget"));
    const QString deep = f.id(QStringLiteral("Deep")), slash = f.id(QStringLiteral("a/b"));
    setContent(QStringLiteral("Plan"), "See [Budget](kavenda://" + budget + ")\n\n[1|2]![]({FILE}/u.png)\n\n[](kavenda://"
                                           + deep + ")\n\n[x](kavenda://" + f.id(QStringLiteral("Gone")) + ")");
    setContent(QStringLiteral("Deep"), "[up](kavenda://" + plan + ") [s](kavenda://" + slash + ")");
    // Recycling comes after the links are written, so Plan still refers to Gone. Neither Gone nor
    // its child Lost is expected in the archive.
    f.m->deleteEntity(f.id(QStringLiteral("Gone")));
    if (unloaded) {
        // clearContent() drops the texts from memory, so pending saves must reach the files first;
        // otherwise the export could not read them back.
        QVERIFY(f.m->flushPendingSaves());
        for (const QString &title : {"Plan", "Steps", "Deep", "Budget", "a/b"})
            f.note(title)->clearContent();
    }

    BatchExport job(*f.m, QStringLiteral("md"), QStringLiteral("Untitled"));
    // The start value makes the test fail if finished() is not emitted, since success is an empty
    // string.
    QString error = QStringLiteral("not finished");
    connect(&job, &BatchExport::finished, this, [&](const QString &e) { error = e; });
    job.runToEnd();
    QCOMPARE(error, QString());
    FixedPlatform platform;
    platform.savePath = m_out + QStringLiteral("/all");
    QVERIFY(!exportFileOnPc(platform, nullptr, job.work().archivePath(), "export.zip", "zip").startsWith("Error"));

    const QMap<QString, QByteArray> entries = readZip(m_out + QStringLiteral("/all.zip"));
    const QString P = "Plan-" + plan, S = "Steps-" + f.id(QStringLiteral("Steps")), D = "Deep-" + deep;
    const QString B = "Budget-" + budget, A = "a-b-" + slash;
    // A note's children and attachments lie in a folder named after it, beside its own file. Deep,
    // Budget and "a/b" have neither, and unlike in the single export they get no empty folder
    // entry.
    QStringList expected = {P + "/", P + "/u.png", P + "/" + S + "/", P + "/" + S + "/" + D + ".md",
                            P + "/" + S + ".md", P + ".md", B + ".md", A + ".md"};
    QStringList keys = entries.keys();
    // The example notes of a new data folder are exported too; leave them aside.
    keys.erase(std::remove_if(keys.begin(), keys.end(),
                              [&](const QString &k) { return !k.startsWith(P) && !k.startsWith(B) && !k.startsWith(A); }),
               keys.end());
    expected.sort();
    QCOMPARE(keys, expected);
    // There is no title heading here. The link without a text takes the "Untitled" given to the
    // job, links to exported notes become relative paths, and the one to the recycled note keeps
    // its address.
    QCOMPARE(QString::fromUtf8(entries.value(P + ".md")),
             "See [Budget](" + B + ".md)\n\n![](" + P + "/u.png)\n\n[Untitled](" + P + "/" + S + "/" + D
                 + ".md)\n\n[x](kavenda://" + f.id(QStringLiteral("Gone")) + ")\n\n");
    // Deep lies two folders down, in Plan and then Steps, so links to notes at the top climb with
    // "../../".
    QCOMPARE(QString::fromUtf8(entries.value(P + "/" + S + "/" + D + ".md")),
             "[up](../../" + P + ".md) [s](../../" + A + ".md)\n\n");
    QCOMPARE(entries.value(P + "/u.png"), QByteArray("U"));
}

void TestExport::batchReleasesNotes()
{
    for (int i = 0; i < 20; ++i)
        f.add(QStringLiteral("N%1").arg(i));
    // N0 is opened and stays loaded. The other notes are unloaded beforehand, so the export has to
    // read them and then release them again.
    f.m->switchEntity(f.id(QStringLiteral("N0")));
    for (int i = 1; i < 20; ++i)
        f.note(QStringLiteral("N%1").arg(i))->clearContent();
    BatchExport job(*f.m, QStringLiteral("txt"), QStringLiteral("Untitled"));
    job.runToEnd();
    QVERIFY(f.note(QStringLiteral("N0"))->isLoaded());
    for (int i = 1; i < 20; ++i)
        QVERIFY2(!f.note(QStringLiteral("N%1").arg(i))->isLoaded(), qPrintable(QString::number(i)));
}

// Many more notes than are read ahead, every seventh in memory with a newer text than its file:
// each file holds its own note's text, the one in memory where there is one.
void TestExport::batchReadsAheadInOrder()
{
    constexpr int kNotes = 150;
    for (int i = 0; i < kNotes; ++i) {
        // Tens are top-level notes and the rest hang under their ten: for 27, 27 / 10 * 10 is 20,
        // so N27 goes under N20.
        f.add(QStringLiteral("N%1").arg(i), i % 10 == 0 ? QString() : QStringLiteral("N%1").arg(i / 10 * 10));
        setContent(QStringLiteral("N%1").arg(i), QStringLiteral("file %1").arg(i));
    }
    // The files must hold "file N" before the next loop, which changes some texts in memory
    // without saving and unloads the others.
    QVERIFY(f.m->flushPendingSaves());
    for (int i = 0; i < kNotes; ++i) {
        const std::shared_ptr<Entity> note = f.note(QStringLiteral("N%1").arg(i));
        // Takes notes 3, 10, 17 and so on. N17, for example, has "file 17" on disk and "memory 17"
        // in memory, and the archive must hold the latter under N10.
        if (i % 7 == 3) {
            Entity::Update u;
            u.content = QStringLiteral("memory %1").arg(i);
            note->update(u);
        } else {
            note->clearContent();
        }
    }
    BatchExport job(*f.m, QStringLiteral("md"), QStringLiteral("Untitled"));
    QString error = QStringLiteral("not finished");
    connect(&job, &BatchExport::finished, this, [&](const QString &e) { error = e; });
    job.runToEnd();
    QCOMPARE(error, QString());
    // Read straight from the job's work folder, while the job still exists.
    const QMap<QString, QByteArray> entries = readZip(job.work().archivePath());
    for (int i = 0; i < kNotes; ++i) {
        const QString name = QStringLiteral("N%1-").arg(i) + f.id(QStringLiteral("N%1").arg(i)) + QStringLiteral(".md");
        const QString parent = QStringLiteral("N%1-").arg(i / 10 * 10) + f.id(QStringLiteral("N%1").arg(i / 10 * 10));
        const QString path = i % 10 == 0 ? name : parent + QLatin1Char('/') + name;
        const QString expected = (i % 7 == 3 ? QStringLiteral("memory %1") : QStringLiteral("file %1")).arg(i) + "\n\n";
        QCOMPARE(QString::fromUtf8(entries.value(path)), expected);
        const std::shared_ptr<Entity> note = f.note(QStringLiteral("N%1").arg(i));
        if (note->id != f.m->curEntityId) // the open note stays loaded
            QVERIFY2(note->isLoaded() == (i % 7 == 3), qPrintable(QString::number(i)));
    }
}

void TestExport::batchCancelled_data()
{
    QTest::addColumn<bool>("destroyed");
    QTest::newRow("cancelled") << false;
    QTest::newRow("gone while reading") << true;
}

// Stopped while notes are still being read ahead: it ends as cancelled (or simply goes), and
// leaves no work folder and no note loaded behind.
void TestExport::batchCancelled()
{
    QFETCH(bool, destroyed);
    for (int i = 0; i < 120; ++i)
        f.add(QStringLiteral("C%1").arg(i));
    QVERIFY(f.m->flushPendingSaves());
    for (int i = 0; i < 120; ++i)
        f.note(QStringLiteral("C%1").arg(i))->clearContent();
    auto job = std::make_unique<BatchExport>(*f.m, QStringLiteral("md"), QStringLiteral("Untitled"));
    QString error;
    int finished = 0;
    connect(job.get(), &BatchExport::finished, this, [&](const QString &e) {
        error = e;
        ++finished;
    });
    // Cancelling waits for the first finished note, so the job is stopped in the middle of its
    // work. In the other row the slot leaves the job alone, and its destruction is what stops it.
    connect(job.get(), &BatchExport::progress, this, [&](int done, int) {
        if (done > 0 && !destroyed)
            job->cancel();
    });
    job->start();
    if (destroyed) {
        QTRY_VERIFY(job->isRunning());
        job.reset();
    } else {
        QTRY_COMPARE(finished, 1);
        QCOMPARE(error, QStringLiteral("cancelled"));
        QVERIFY(job->wasCancelled());
        // Both rows destroy the job before the checks below, so what it clears away on destruction
        // is gone by then.
        job.reset();
    }
    QCOMPARE(exportLeftovers(), QStringList());
    for (int i = 0; i < 120; ++i) {
        const std::shared_ptr<Entity> note = f.note(QStringLiteral("C%1").arg(i));
        if (note->id != f.m->curEntityId)
            QVERIFY2(!note->isLoaded(), qPrintable(QString::number(i)));
    }
}

void TestExport::batchFailedWrite()
{
    f.add(QStringLiteral("A"));
    // Every write of the export's work folder (its texts and its archive) is refused.
    setFileWriteGate([](const QString &path) -> std::optional<QString> {
        // Limited to the work folder, so that the store's own saves still succeed. A returned text
        // refuses the write and is the reason given; nullopt lets it through.
        if (path.contains(QLatin1String("/export-")))
            return QStringLiteral("disk full");
        return std::nullopt;
    });
    BatchExport job(*f.m, QStringLiteral("md"), QStringLiteral("Untitled"));
    QString error;
    connect(&job, &BatchExport::finished, this, [&](const QString &e) { error = e; });
    job.runToEnd();
    // The reason from the gate has to reach the signal; it may be wrapped in a longer message.
    QVERIFY2(error.contains(QLatin1String("disk full")), qPrintable(error));
}

void TestExport::batchWithoutNotes()
{
    // Loops over a copy, because deleting notes changes the list of the store.
    for (const QString &id : QStringList(f.m->foldList))
        f.m->deleteEntity(id, true);
    BatchExport job(*f.m, QStringLiteral("md"), QStringLiteral("Untitled"));
    bool finished = false;
    connect(&job, &BatchExport::finished, this, [&](const QString &e) {
        // Ending with an error leaves this false, so the wait below times out instead of passing.
        finished = e.isEmpty();
    });
    job.start();
    QTRY_VERIFY(finished);
    QVERIFY(job.nothingToExport());
    QCOMPARE(exportLeftovers(), QStringList());
}

void TestExport::archiveBeyondItsWindow_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("written") << false;
    QTest::newRow("cancelled half way") << true;
}

// Entries larger than the memory the archive is written through, between small ones: every
// entry reads back whole, and a cancelled write leaves no file behind.
void TestExport::archiveBeyondItsWindow()
{
    QFETCH(bool, cancel);
    const QString folder = f.dir->filePath(QStringLiteral("archive"));
    QVERIFY(QDir().mkpath(folder));
    // The extra 17 and 3 bytes keep the lengths off round block sizes, so the last piece of each
    // file is a partial one.
    QByteArray big(3 * 1024 * 1024 + 17, '\0'), bigger(5 * 1024 * 1024 + 3, '\0');
    quint32 state = 12345;
    for (QByteArray *bytes : {&big, &bigger}) {
        for (char &c : *bytes) {
            // A linear congruential generator with a fixed start gives the same bytes on every
            // run; the quint32 wraps by design. The top byte is taken because the low bits of such
            // a generator repeat after short periods.
            state = state * 1103515245u + 12345u; // not compressible
            c = char(state >> 24);
        }
    }
    QVERIFY(writeBytes(folder + QStringLiteral("/big.bin"), big));
    QVERIFY(writeBytes(folder + QStringLiteral("/bigger.bin"), bigger));
    ArchiveContent content(folder + QStringLiteral("/texts.spool"));
    QMap<QString, QByteArray> expected;
    for (int i = 0; i < 300; ++i) {
        const QByteArray text = QByteArray("note ").repeated(i) + QByteArray::number(i);
        // The numbers are padded to three digits, so names sort as numbers do. By name
        // n/100/big.bin falls between n/100.md and n/101.md, although it is added after the texts.
        QCOMPARE(content.addText(QStringLiteral("n/%1.md").arg(i, 3, 10, QLatin1Char('0')), text), QString());
        expected.insert(QStringLiteral("n/%1.md").arg(i, 3, 10, QLatin1Char('0')), text);
    }
    QCOMPARE(content.addFile(QStringLiteral("n/100/big.bin"), folder + QStringLiteral("/big.bin")), QString());
    QCOMPARE(content.addFile(QStringLiteral("n/200/bigger.bin"), folder + QStringLiteral("/bigger.bin")), QString());
    QCOMPARE(content.addText(QStringLiteral("n/empty.md"), QByteArray()), QString());
    QCOMPARE(content.finish(), QString());
    expected.insert(QStringLiteral("n/100/big.bin"), big);
    expected.insert(QStringLiteral("n/200/bigger.bin"), bigger);
    expected.insert(QStringLiteral("n/empty.md"), QByteArray());

    const QString zipPath = folder + QStringLiteral("/out.zip");
    // The target already exists: a successful write must replace this file, and a cancelled one
    // must not leave it behind either.
    QVERIFY(writeBytes(zipPath, "an older archive"));
    const QStringList before = QDir(folder).entryList(QDir::Files);
    double last = 0;
    // Returning false stops the write. Negative values are not counted as progress, so the last
    // real value decides, and cancelling starts at one half.
    const QString error = content.writeZip(zipPath, [&](double done) {
        if (done >= 0)
            last = done;
        return !cancel || last < 0.5;
    });
    if (cancel) {
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(zipPath));
        QStringList left = before;
        left.removeOne(QStringLiteral("out.zip"));
        QCOMPARE(QDir(folder).entryList(QDir::Files), left);
        return;
    }
    QCOMPARE(error, QString());
    // The same names as before, out.zip included, so no helper file of the write remains beside
    // it.
    QCOMPARE(QDir(folder).entryList(QDir::Files), before);
    int code = 0;
    // ZIP_CHECKCONS makes libzip compare the archive's records with one another and refuse to open
    // it if they disagree.
    zip_t *checked = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    QVERIFY2(checked, qPrintable(QString::number(code)));
    zip_discard(checked);
    QMap<QString, QByteArray> entries = readZip(zipPath);
    // The empty entry is checked by its size and taken out of both maps. The marker readZip() uses
    // for a wrongly stored entry would give it a length and fail here.
    QCOMPARE(entries.take(QStringLiteral("n/empty.md")).size(), 0);
    expected.remove(QStringLiteral("n/empty.md"));
    QCOMPARE(entries.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(entries.value(it.key()) == it.value(), qPrintable(it.key()));
}

// Supplies main() with an application object. The moc file is included below because the Q_OBJECT
// class is declared in this source file and not in a header.
QTEST_MAIN(TestExport)
#include "tst_export.moc"
