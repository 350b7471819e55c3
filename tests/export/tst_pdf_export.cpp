// The PDF export: the text styles by name, the blocks as preview and PDF elements, rows of
// side-by-side blocks, page numbers, and a written PDF read back.

#include "export/export_content_state.h"
#include "export/pdf_pagination.h"

#include "document/attribution.h"
#include "document/file_node.h"
#include "document/image_node.h"
#include "document/latex_node.h"
#include "document/list_item_node.h"
#include "document/paragraph_node.h"
#include "document/table_node.h"
#include "l10n/s.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Each call takes a new UUID without braces as the node's id, so two paragraphs with the same text
// stay distinct; pagination() keys its positions by that id. An empty block type leaves the
// metadata map empty instead of storing an empty value.
std::shared_ptr<ParagraphNode> paragraph(const QString &text, const QString &blockType = QString())
{
    QVariantMap metadata;
    if (!blockType.isEmpty())
        metadata.insert(ParagraphNode::blockTypeKey, blockTypeValue(blockType));
    return std::make_shared<ParagraphNode>(QUuid::createUuid().toString(QUuid::WithoutBraces), AttributedText(text),
                                           metadata);
}

// The size limits under test come from the alt text, since no test here creates the file named by
// the default address. A picture element is still expected for it, so sizing does not depend on
// reading the file.
std::shared_ptr<ImageNode> image(const QString &alt, const QString &url = QStringLiteral("{FILE}/missing.png"))
{
    return std::make_shared<ImageNode>(alt, QUuid::createUuid().toString(QUuid::WithoutBraces), url);
}

// Changes the node it is given and returns the same pointer, which lets a call stand inside a
// page's list. Neighbours with the same non-zero `ind` form one row, in which `wid` is the block's
// weight.
DocumentNodePtr inRow(DocumentNodePtr node, int ind, int wid)
{
    node->setInd(ind);
    node->setWid(wid);
    return node;
}

// The element that holds a block's content: the box after the list marker, if any.
const PdfElement &contentBox(const PdfElement &wrapper)
{
    // A list item has its marker in front and its content at the back, while other blocks have
    // just the content, so the last child fits both. The wrapper must have a child, and the
    // reference lives no longer than the wrapper.
    return wrapper.children.back();
}

} // namespace

// Most tests push one block through docNodeToComponentShow(), which returns a pair, the preview
// first and the PDF second, and then walk down the element tree. Whole documents go through
// renderPages(), which reports its end by a signal. The temporary folder is the one thing the
// tests share.
class TestPdfExport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_data;

    // A new state for each call keeps fonts, footer settings and titles set by one test out of the
    // next. No fonts are loaded here, so the base text size is 11.5 until a test calls
    // loadFonts().
    std::unique_ptr<ExportContentState> state()
    {
        auto s = std::make_unique<ExportContentState>();
        s->dataFolder = m_data.path();
        return s;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        // The notice tests compare with S::current(), so the texts must be loaded before they run.
        S::load(LocaleId{QStringLiteral("en"), QString()});
    }

    // The sizes are offsets from the 11.5 base: header1 adds 6 and gives 17.5, header5 adds 2 and
    // gives 13.5, and header6 adds nothing and is told apart by its weight alone.
    void styles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QRgb>("previewColour");
        QTest::addColumn<QRgb>("pdfColour");
        QTest::newRow("header1") << "header1" << 17.5 << 700 << 0xFF000000u << 0xFF000000u;
        QTest::newRow("header5") << "header5" << 13.5 << 700 << 0xFF000000u << 0xFF000000u;
        QTest::newRow("header6 keeps the size") << "header6" << 11.5 << 700 << 0xFF000000u << 0xFF000000u;
        QTest::newRow("bold") << "bold" << 11.5 << 700 << 0xFF000000u << 0xFF000000u;
        // The one row where the two outputs differ: the quote is 0xFF484848 in the preview and the
        // lighter 0xFF9E9E9E in the PDF, which is why the table has two colour columns.
        QTest::newRow("blockquote") << "blockquote" << 11.5 << 400 << 0xFF484848u << 0xFF9E9E9Eu;
        QTest::newRow("link") << "link" << 11.5 << 400 << 0xFF03A9F4u << 0xFF03A9F4u;
        QTest::newRow("normal is the base") << "normal" << 11.5 << 400 << 0xFF000000u << 0xFF000000u;
        QTest::newRow("empty is the base") << "" << 11.5 << 400 << 0xFF000000u << 0xFF000000u;
        // An unknown name falls back to the base style without an error, so a misspelt or
        // differently cased name shows up as 11.5 at weight 400 instead of 17.5 at 700.
        QTest::newRow("case matters") << "Header1" << 11.5 << 400 << 0xFF000000u << 0xFF000000u;
    }

    // Size and weight have one expected value for both outputs, so a change to getPwFontStyle()
    // that is not made in gerFontStyle() fails here. The colours are compared with their alpha.
    void styles()
    {
        QFETCH(QString, name);
        QFETCH(double, size);
        QFETCH(int, weight);
        QFETCH(QRgb, previewColour);
        QFETCH(QRgb, pdfColour);
        auto s = state();
        const PdfTextStyle pdf = s->getPwFontStyle(name);
        const PdfTextStyle preview = s->gerFontStyle(name);
        QCOMPARE(pdf.size, size);
        QCOMPARE(preview.size, size);
        QCOMPARE(pdf.weight, weight);
        QCOMPARE(preview.weight, weight);
        QCOMPARE(preview.color.rgba(), previewColour);
        QCOMPARE(pdf.color.rgba(), pdfColour);
        QCOMPARE(pdf.lineHeight, 1.4);
        if (name == QLatin1String("link"))
            QVERIFY(pdf.underline && preview.underline);
    }

    // "code" differs between the outputs; the family picks the PDF fonts, the bold one for bold.
    void codeAndFamilies()
    {
        auto s = state();
        const PdfTextStyle previewCode = s->gerFontStyle(QStringLiteral("code"));
        const PdfTextStyle pdfCode = s->getPwFontStyle(QStringLiteral("code"));
        // The alpha 0x1F is 31 of 255, a black of about 12 percent. The `u` suffix makes the
        // literal the same unsigned type as QRgb, which QCOMPARE needs for its two arguments.
        QCOMPARE(previewCode.background.rgba(), 0x1F000000u);
        QCOMPARE(previewCode.letterSpacing, 0.6);
        QVERIFY(!pdfCode.background.isValid());
        QCOMPARE(pdfCode.letterSpacing, 2.0);

        // Four different short names let each comparison below show which field the family was
        // taken from.
        s->msyhFont = QStringLiteral("M");
        s->msyhBoldFont = QStringLiteral("MB");
        s->localFont = QStringLiteral("L");
        s->localBoldFont = QStringLiteral("LB");
        // With "simfang" the local pair is used, with "msyh" the other pair. Within a pair the
        // weight decides, so header2, at weight 700, takes the bold family just as "bold" does.
        s->setFontFamily(QStringLiteral("simfang"));
        QCOMPARE(s->getPwFontStyle(QStringLiteral("normal")).family, QStringLiteral("L"));
        QCOMPARE(s->getPwFontStyle(QStringLiteral("bold")).family, QStringLiteral("LB"));
        QCOMPARE(s->getPwFontStyle(QStringLiteral("header2")).family, QStringLiteral("LB"));
        s->setFontFamily(QStringLiteral("msyh"));
        QCOMPARE(s->getPwFontStyle(QStringLiteral("header2")).family, QStringLiteral("MB"));
    }

    // The fonts load without any font file in the data folder: the page never waits for one.
    void fontsLoadWithoutFiles()
    {
        auto s = state();
        // After this call the text size is 10.5 instead of the initial 11.5, and the styles follow
        // it. The state counts as loaded as soon as the call returns, with no event loop run in
        // between.
        s->loadFonts(m_data.path(), 16);
        QVERIFY(s->fontsLoaded());
        QCOMPARE(s->textSize, 10.5);
        // A value must be present even though the folder holds no font file, since the styles read
        // their family from this field.
        QVERIFY(s->localFont.has_value());
        QCOMPARE(s->getPwFontStyle(QStringLiteral("normal")).size, 10.5);
    }

    // Bold on 0-1 and a link on 3-4 of a five-character text: three runs, the space plain; a
    // heading is one run in its style whatever lies inside it.
    void textRuns()
    {
        auto s = state();
        auto node = paragraph(QStringLiteral("ab cd"));
        // Ranges include both ends: {0, 1} covers "ab" and {3, 4} covers "cd", which leaves index
        // 2, the space, without an attribution.
        node->text()->addAttribution(Attributions::bold(), {0, 1});
        node->text()->addAttribution(LinkAttribution(QStringLiteral("https://example.org")), {3, 4});
        const auto [preview, pdf] = s->docNodeToComponentShow(node, 832, 483);
        const PdfElement &text = contentBox(pdf).children.front();
        QCOMPARE(text.runs.size(), 3);
        QCOMPARE(text.runs[0], (PdfRun{QStringLiteral("ab"), s->getPwFontStyle(QStringLiteral("bold"))}));
        // A run without a style of its own holds std::nullopt, not a copy of the base style, so
        // the two cases stay distinguishable.
        QCOMPARE(text.runs[1], (PdfRun{QStringLiteral(" "), std::nullopt}));
        QCOMPARE(text.runs[2], (PdfRun{QStringLiteral("cd"), s->getPwFontStyle(QStringLiteral("link"))}));
        QCOMPARE(contentBox(preview).children.front().runs[2].style, s->gerFontStyle(QStringLiteral("link")));

        // Overlapping attributions: every character once.
        auto overlap = paragraph(QStringLiteral("abcdef"));
        // The ranges 0-3 and 2-5 share the characters 2 and 3. If each range were written out by
        // itself, the text would read "abcdcdef".
        overlap->text()->addAttribution(Attributions::bold(), {0, 3});
        overlap->text()->addAttribution(Attributions::italics(), {2, 5});
        QCOMPARE(contentBox(s->docNodeToComponentShow(overlap, 832, 483).second).children.front().plainText(),
                 QStringLiteral("abcdef"));

        // Cut at its attribution, "Title" would give the two runs "Ti" and "tle". A heading
        // ignores the bold range, and its style sits on the element itself instead of on the run.
        auto heading = paragraph(QStringLiteral("Title"), QStringLiteral("header2"));
        heading->text()->addAttribution(Attributions::bold(), {0, 1});
        // The pair is kept in a variable because `h` below refers into it; a reference into the
        // temporary result would dangle.
        const auto headingShown = s->docNodeToComponentShow(heading, 832, 483);
        const PdfElement &h = contentBox(headingShown.second).children.front();
        QCOMPARE(h.runs.size(), 1);
        QCOMPARE(h.style, s->getPwFontStyle(QStringLiteral("header2")));
    }

    // The place codes are 0 for a block alone, then 1 first, 2 middle and 3 last in a row. Gutters
    // of neighbours add up: 18 + 18 = 36 between the blocks of a pair, 18 + 10 = 28 between the
    // first and the middle of three.
    void gutters_data()
    {
        QTest::addColumn<int>("isSmall");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("right");
        QTest::newRow("own row") << 0 << 0.0 << 0.0;
        QTest::newRow("first") << 1 << 0.0 << 18.0;
        QTest::newRow("middle") << 2 << 10.0 << 10.0;
        QTest::newRow("last") << 3 << 18.0 << 0.0;
    }

    void gutters()
    {
        QFETCH(int, isSmall);
        QFETCH(double, left);
        QFETCH(double, right);
        auto s = state();
        const PdfElement wrapper = s->docNodeToComponentShow(paragraph(QStringLiteral("x")), 832, 200, isSmall).second;
        QCOMPARE(contentBox(wrapper).padding.left(), left);
        QCOMPARE(contentBox(wrapper).padding.right(), right);
        // A quote fills its cell without gutters.
        auto quote = ListItemNode::blockquote(QStringLiteral("q"), 0, AttributedText(QStringLiteral("q")));
        const PdfElement box = s->docNodeToComponentShow(quote, 832, 200, isSmall).second;
        // A missing width turns into 0 and fails the comparison. The left padding of 14 is the
        // quote's own and holds for all four place codes.
        QCOMPARE(box.width.value_or(0), 200.0);
        QCOMPARE(box.padding.left(), 14.0);
    }

    // The list marker moves with the indent; the text narrows by the marker and the indent.
    void listIndent_data()
    {
        // One indent level is 16 wide, so indent 2 gives 32. A negative indent is raised to 0 and
        // must not pull the marker to the left.
        QTest::addColumn<int>("indent");
        QTest::addColumn<double>("padding");
        QTest::newRow("indent 2") << 2 << 32.0;
        QTest::newRow("indent -1 counts as 0") << -1 << 0.0;
    }

    void listIndent()
    {
        QFETCH(int, indent);
        QFETCH(double, padding);
        auto s = state();
        auto item = ListItemNode::ordered(QStringLiteral("o"), indent, 3, AttributedText(QStringLiteral("item")));
        const auto [preview, pdf] = s->docNodeToComponentShow(item, 832, 483);
        QCOMPARE(pdf.children.size(), std::size_t(2));
        QCOMPARE(pdf.children.front().padding.left(), padding);
        QCOMPARE(pdf.children.front().children.front().plainText(), QStringLiteral("3."));
        // The marker takes 16 and the indent the rest: 483 - 16 - 32 = 435 for indent 2, and 467
        // for indent -1, which counts as 0.
        QCOMPARE(contentBox(pdf).width.value_or(0), 483 - 16 - padding);
        auto bullet = ListItemNode::unordered(QStringLiteral("u"), indent, AttributedText(QStringLiteral("b")));
        // In the preview the indent of a bullet is a margin, whereas the PDF marker above carries
        // it as padding.
        QCOMPARE(s->docNodeToComponentShow(bullet, 832, 483).first.children.front().margin.left(), padding);
    }

    void tableColumns_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QList<int>>("stored");
        QTest::addColumn<QList<double>>("widths");
        // Without stored widths the cell is divided evenly, 483 / 3 = 161, and the share is then
        // held between 20 and 200. For 30 columns 16.1 is raised to 20, so that table is 600 wide
        // and exceeds its cell; a single column drops from 483 to 200.
        QTest::newRow("3 share the cell") << 3 << QList<int>() << QList<double>{161, 161, 161};
        QTest::newRow("30 at least 20") << 30 << QList<int>() << QList<double>(30, 20);
        QTest::newRow("1 at most 200") << 1 << QList<int>() << QList<double>{200};
        // Stored widths are multiplied by 12, so 4 becomes 48 and 10 becomes 120. They are not
        // stretched to fill the cell of 483.
        QTest::newRow("stored widths") << 2 << QList<int>{4, 10} << QList<double>{48, 120};
    }

    void tableColumns()
    {
        QFETCH(int, columns);
        QFETCH(QList<int>, stored);
        QFETCH(QList<double>, widths);
        auto s = state();
        QList<QStringList> rows(2, QStringList(columns, QStringLiteral("c")));
        // An empty list in the test table means that no widths are stored, which the node expects
        // as std::nullopt and not as an empty list.
        auto table = std::make_shared<TableNode>(QStringLiteral("t"), rows, std::nullopt,
                                                 stored.isEmpty() ? std::nullopt : std::optional(stored), true);
        const auto [preview, pdf] = s->docNodeToComponentShow(table, 832, 483);
        const PdfElement &grid = contentBox(pdf).children.front().children.front();
        QCOMPARE(grid.kind, PdfElement::Kind::Table);
        QCOMPARE(grid.columnWidths, widths);
        QCOMPARE(grid.headerStyle.weight, 700);
        // Two rows of 24 plus 30 make 78 in the PDF; the preview adds 10 instead and gets 58.
        QCOMPARE(contentBox(pdf).children.front().height.value_or(0), 2 * 24.0 + 30);
        QCOMPARE(contentBox(preview).children.front().height.value_or(0), 2 * 24.0 + 10);
    }

    // Picture sizes: half the stored size, limited by the cell and by the page height (a tall
    // picture also fits the page after the width limit); videos and other blocks give notices.
    void pictures_data()
    {
        // An empty address selects the default of image(). A width of -1 marks a row that expects
        // a notice; its height is then that of the notice box and its alignment is not looked at.
        QTest::addColumn<QString>("alt");
        QTest::addColumn<QString>("url");
        QTest::addColumn<double>("cell");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("align");
        QTest::newRow("stored size, right") << "cap::800x600::r" << "" << 483.0 << 400.0 << 300.0
                                            << int(Qt::AlignRight | Qt::AlignVCenter);
        // Half of 800x600 is 400x300. The cell of 200 halves the width again, and the height
        // follows to 150 so that the proportions stay.
        QTest::newRow("narrow cell") << "cap::800x600::l" << "" << 200.0 << 200.0 << 150.0
                                     << int(Qt::AlignLeft | Qt::AlignVCenter);
        QTest::newRow("no size") << "cap" << "" << 483.0 << 200.0 << 200.0 << int(Qt::AlignCenter);
        QTest::newRow("unreadable size") << "cap::wide" << "" << 483.0 << 200.0 << 200.0 << int(Qt::AlignCenter);
        // Half of 200x3000 is 100x1500. The page of 832 leaves 812 after 20 are taken off, so the
        // width shrinks by the same factor to 100 * 812 / 1500, about 54.13.
        QTest::newRow("tall") << "cap::200x3000" << "" << 483.0 << (832 - 20) * 100 / 1500.0 << 812.0
                              << int(Qt::AlignCenter);
        // Both limits apply in turn: half the size is 1000x3000, the cell makes it 483x1449, and
        // the page height of 812 then brings the width to 812 / 3, about 270.67.
        QTest::newRow("tall and wide") << "cap::2000x6000" << "" << 483.0 << 812 / 3.0 << 812.0
                                       << int(Qt::AlignCenter);
        QTest::newRow("video in capitals") << "v" << "{FILE}/clip.MP4" << 483.0 << -1.0 << 200.0 << 0;
        // The match on ".rm" is not tied to the end of the address: here it is found inside
        // ".rmx?y".
        QTest::newRow("rm anywhere") << "v" << "{Link}/https://x.org/a.rmx?y" << 483.0 << -1.0 << 200.0 << 0;
    }

    void pictures()
    {
        QFETCH(QString, alt);
        QFETCH(QString, url);
        QFETCH(double, cell);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(int, align);
        auto s = state();
        const auto [preview, pdf] =
            s->docNodeToComponentShow(url.isEmpty() ? image(alt) : image(alt, url), 832, cell);
        const PdfElement &box = contentBox(pdf).children.front();
        if (width < 0) { // a notice
            QCOMPARE(box.height.value_or(0), height);
            QCOMPARE(box.children.front().plainText(), S::current().videoNotSupportExport());
            return;
        }
        QCOMPARE(int(box.align), align);
        const PdfElement &picture = box.children.front();
        QCOMPARE(picture.kind, PdfElement::Kind::Image);
        // The expected sizes include fractions such as 812 / 3, so they are compared within a
        // hundredth.
        QVERIFY(qAbs(picture.imageSize.width() - width) < 0.01);
        QVERIFY(qAbs(picture.imageSize.height() - height) < 0.01);
    }

    void notices()
    {
        auto s = state();
        const auto latex = std::make_shared<LatexNode>(QString(), QStringLiteral("l"), QStringLiteral("x^2"));
        const auto file = std::make_shared<FileNode>(QString(), QStringLiteral("f"), QStringLiteral("{FILE}/a.zip"));
        // Stored by value, because the pair that holds the element is gone at the end of this
        // statement.
        const PdfElement a = contentBox(s->docNodeToComponentShow(latex, 832, 483).second).children.front();
        const PdfElement b = contentBox(s->docNodeToComponentShow(file, 832, 483).second).children.front();
        QCOMPARE(a.height.value_or(0), 40.0);
        QCOMPARE(a.children.front().plainText(), S::current().contentNotSupportExport());
        QCOMPARE(b.height.value_or(0), 40.0);
        QCOMPARE(b.children.front().plainText(), S::current().fileNotSupportExport());
        QCOMPARE(a.fill.rgba(), 0xFFF5F5F5u);
    }

    // Attachment paths stay inside the data folder's "file" folder.
    void attachmentPaths()
    {
        const QString folder = m_data.path();
        // The parts of a reference are separated by "||", and just the first one names the file.
        // The result lies below "file" in the data folder.
        QCOMPARE(ExportContentState::reduceUrl(QStringLiteral("{FILE}/a.png||12||https://x"), folder),
                 QDir(folder).filePath(QStringLiteral("file/a.png")));
        QVERIFY(ExportContentState::reduceUrl(QStringLiteral("{FILE}/../secret.png"), folder).isEmpty());
        // Backslashes are ordinary characters in a Unix file name, yet they are refused as a way
        // upwards here, so that the answer does not depend on the platform.
        QVERIFY(ExportContentState::reduceUrl(QStringLiteral("{FILE}/..\\..\\secret.png"), folder).isEmpty());
        QVERIFY(ExportContentState::reduceUrl(QStringLiteral("/etc/passwd"), folder).isEmpty());
    }

    // Rows: consecutive blocks with one non-zero `ind` stand side by side, with widths by their
    // weights and the place codes 1, 2, 3; another `ind` or a block of its own ends the row.
    void rowsAndPageNumbers()
    {
        auto s = state();
        PdfExportInput input;
        input.title = QStringLiteral("T");
        // Page one has a block of its own, a row of two and a row of three. The change of `ind`
        // from 5 to 7 is what separates `c` from `d`, with no plain block between them.
        input.pages = {
            {paragraph(QStringLiteral("a")), inRow(paragraph(QStringLiteral("b")), 5, 1),
             inRow(paragraph(QStringLiteral("c")), 5, 2), inRow(paragraph(QStringLiteral("d")), 7, 1),
             inRow(paragraph(QStringLiteral("e")), 7, 1), inRow(paragraph(QStringLiteral("f")), 7, 1)},
            {},
            {paragraph(QStringLiteral("g"))},
            {inRow(paragraph(QStringLiteral("h")), 3, 1)}};
        s->footerStartPage = 3;
        s->footerPosition = 2;
        // The spy must exist before renderPages() is called, or an early signal would be missed.
        // QTRY_COMPARE then runs the event loop until the signal has come.
        QSignalSpy finished(s.get(), &ExportContentState::renderFinished);
        s->renderPages(input, 583, 583 / 0.7, 483);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(s->pdfPages.size(), 4);
        QCOMPARE(s->previewPages.size(), 4);
        const QList<PdfElement> &first = s->pdfPages[0];
        // title, spacer, a, spacer, row(b c), spacer, row(d e f), spacer
        QCOMPARE(first.size(), 8);
        QCOMPARE(first[0].children.front().plainText(), QStringLiteral("T"));
        const PdfElement &two = first[4];
        QCOMPARE(two.kind, PdfElement::Kind::Row);
        QCOMPARE(two.children.size(), std::size_t(2));
        // The weights 1 and 2 split the cell of 483 into 483 / 3 = 161 and 2 * 161 = 322.
        QCOMPARE(two.children[0].width.value_or(0), 161.0);
        QCOMPARE(two.children[1].width.value_or(0), 322.0);
        QCOMPARE(contentBox(two.children[0].children.front()).padding.right(), 18.0);
        // The second of two blocks counts as the last, code 3, and so has 18 on its left and not
        // the 10 of a middle block.
        QCOMPARE(contentBox(two.children[1].children.front()).padding.left(), 18.0);
        const PdfElement &three = first[6];
        QCOMPARE(three.children.size(), std::size_t(3));
        QCOMPARE(contentBox(three.children[1].children.front()).padding.left(), 10.0);
        // An empty input page stays in the result as an empty list, which keeps the page indexes,
        // and with them the page numbers, in step with the input.
        QVERIFY(s->pdfPages[1].isEmpty());
        // A one-block row ends its page at the full width, place code 1.
        QCOMPARE(s->pdfPages[3].size(), 2);
        QCOMPARE(s->pdfPages[3][0].children.front().width.value_or(0), 483.0);

        // Numbering starts with the third page. Indexes 0 and 1 give 0, which stands for no
        // number, index 2 gives 1 and index 3 gives 2. A start page of 0 turns the numbers off, as
        // the next check shows.
        const QList<int> numbers{s->pageNumberOf(0), s->pageNumberOf(1), s->pageNumberOf(2), s->pageNumberOf(3)};
        QCOMPARE(numbers, (QList<int>{0, 0, 1, 2}));
        s->footerStartPage = 0;
        QCOMPARE(s->pageNumberOf(5), 0);
        QCOMPARE(s->footerTextFor(12), QStringLiteral("第 12 页"));
        s->footerText = QStringLiteral("- 1 -");
        QCOMPARE(s->footerTextFor(12), QStringLiteral("- 12 -"));
        s->footerText = QStringLiteral("1 / 1");
        // Just the first "1" in the footer text is replaced by the page number, so the total
        // behind the slash stays as typed.
        QCOMPARE(s->footerTextFor(12), QStringLiteral("12 / 1"));
        s->fileTitle = QStringLiteral("a/b\\c.d");
        // Slash, backslash and dot each become a hyphen before ".pdf" is added, so the title can
        // neither name a folder nor bring an extension of its own.
        QCOMPARE(s->pdfFileName(), QStringLiteral("a-b-c-d.pdf"));
    }

    // Pages end at 1102.86 (the first, 800 / 0.7 less 40) and 2285.71 on a page 880 wide; a
    // block that is not laid out is taken to follow the one before it.
    void pagination()
    {
        QList<DocumentNodePtr> nodes;
        QHash<QString, double> bottoms;
        // The values sit on both sides of the page ends: 1102.85 is still on page one and 1102.86
        // already on page two, while 2285.72 opens page three. The -1 marks the block that is not
        // laid out.
        const QList<double> at{10, 1102.85, 1102.86, 2000, 2285.72, -1};
        for (double y : at) {
            auto node = paragraph(QStringLiteral("p"));
            // The height matters for the last block alone: its bottom is estimated as 2285.72 +
            // 600 = 2885.72, well before the third page end near 3428.57.
            node->setHeight(600);
            if (y >= 0)
                bottoms.insert(node->id(), y);
            nodes.append(node);
        }
        const auto pages = paginateForPdf(
            nodes,
            [&bottoms](const DocumentNodePtr &node) -> std::optional<double> {
                if (bottoms.contains(node->id()))
                    return bottoms.value(node->id());
                return std::nullopt;
            },
            880);
        QCOMPARE(pages.size(), 3);
        QCOMPARE(pages[0].size(), 2);
        QCOMPARE(pages[1].size(), 2);
        QCOMPARE(pages[2].size(), 2); // 2285.72 + 600 still lies on the third page
        // Without nodes no position is looked up, so an empty callback will do, and the result has
        // no page at all.
        QVERIFY(paginateForPdf({}, {}, 880).isEmpty());
    }

    // The written PDF: one page per prepared page (more when one runs over), the title on page 1,
    // the header on every page, and a second save of the same size with no page added.
    void writtenPdf()
    {
        auto s = state();
        s->loadFonts(m_data.path(), 16);
        PdfExportInput input;
        input.title = QStringLiteral("Export title");
        QList<DocumentNodePtr> longPage;
        // 120 lines do not fit on one sheet, so the second prepared page runs over and the file
        // gets more than two pages.
        for (int i = 0; i < 120; ++i)
            longPage.append(paragraph(QStringLiteral("Line %1 of a long page").arg(i)));
        input.pages = {{paragraph(QStringLiteral("Hello PDF"))}, longPage};
        s->headerPosition = 1;
        s->headerText = QStringLiteral("Head band");
        s->footerPosition = 3;
        s->footerStartPage = 1;
        s->footerText = QStringLiteral("- 1 -");
        QSignalSpy finished(s.get(), &ExportContentState::renderFinished);
        s->renderPages(input, 583, 583 / 0.7, 483);
        QTRY_COMPARE(finished.count(), 1);

        QString error;
        const QByteArray first = s->pdfBytes(&error);
        QVERIFY2(!first.isEmpty(), qPrintable(error));
        const QByteArray second = s->pdfBytes(&error);
        // Sizes are compared, not bytes. A second save that added a page or repeated content would
        // be larger.
        QCOMPARE(second.size(), first.size());

        // The buffer is declared before the document that reads from it, so it is destroyed after
        // it.
        QBuffer buffer;
        buffer.setData(second);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument document;
        document.load(&buffer);
        QTRY_COMPARE(document.status(), QPdfDocument::Status::Ready);
        QVERIFY(document.pageCount() > 2);
        // Text extraction may break lines between letters: compared without white space.
        const auto textOf = [&document](int page) {
            return document.getAllText(page).text().remove(QRegularExpression(QStringLiteral("\\s")));
        };
        const QString page1 = textOf(0);
        QVERIFY2(page1.contains(QStringLiteral("Exporttitle")), qPrintable(page1));
        QVERIFY(page1.contains(QStringLiteral("HelloPDF")));
        QVERIFY(page1.contains(QStringLiteral("Headband")));
        QVERIFY(page1.contains(QStringLiteral("-1-")));
        // The footer number follows the prepared pages and not the sheets: the last sheet is at
        // least the third, but it belongs to prepared page two and shows "- 2 -".
        const QString last = textOf(document.pageCount() - 1);
        QVERIFY2(last.contains(QStringLiteral("Headband")), qPrintable(last));
        QVERIFY2(last.contains(QStringLiteral("-2-")), qPrintable(last));
        const QSizeF size = document.pagePointSize(0);
        // An A4 sheet measures 595.28 x 841.89 points; one point of rounding is allowed.
        QVERIFY(qAbs(size.width() - 595.28) < 1 && qAbs(size.height() - 841.89) < 1);
    }
};

QTEST_MAIN(TestPdfExport)
#include "tst_pdf_export.moc"
