/*
 * Resolves the font families for the PDF export and turns style names into text styles, one set
 * for the PDF and one for the preview. Each set starts from a base style that its getter builds on
 * first use from the current family and text size and then keeps. Code that changes either must
 * therefore reset both bases, as loadFonts() and setFontFamily() do. A named style is a copy of
 * the base with the changes of one row, so callers can alter what they get. The constructor also
 * prepares the timer that drives renderSlice(), and the destructor aborts downloads still under
 * way.
 */
#include "export/export_content_state.h"

#include "export/export_log.h"
#include "store/file_functions.h"

#include <QDir>
#include <QFontDatabase>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace {

// Font files already registered, by path: a second export page does not load them again.
QHash<QString, QString> &pdfLoadedFontFiles()
{
    // Shared by all instances and kept until the program ends, like the registered fonts. There is
    // no lock, so it must be used from one thread.
    static QHash<QString, QString> files;
    return files;
}

// The family of the font file at `path`, registered with the application; none when the file is
// missing or no font.
std::optional<QString> pdfFontFromFile(const QString &path)
{
    auto &files = pdfLoadedFontFiles();
    if (const auto it = files.constFind(path); it != files.constEnd())
        return *it;
    // Failures are not remembered: a font file that is added later is found by the next
    // loadFonts().
    const std::optional<QByteArray> bytes = readFileAsBytesSync(path);
    if (!bytes)
        return std::nullopt;
    const int id = QFontDatabase::addApplicationFontFromData(*bytes);
    // A negative id means Qt did not accept the data; it is treated like a font that names no
    // family.
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        qCWarning(lcExport) << "not a font file:" << path;
        return std::nullopt;
    }
    files.insert(path, families.first());
    return families.first();
}

// An installed family, when the system has it.
std::optional<QString> pdfInstalledFamily(const QString &family)
{
    if (QFontDatabase::hasFamily(family))
        return family;
    return std::nullopt;
}

} // namespace

ExportContentState::ExportContentState(QObject *parent)
    : QObject(parent)
{
    // Single shot without delay: a slice runs when the event loop comes round, and has to be armed
    // again for the next one.
    m_slice = new QTimer(this);
    m_slice->setSingleShot(true);
    m_slice->setInterval(0);
    connect(m_slice, &QTimer::timeout, this, &ExportContentState::renderSlice);
}

ExportContentState::~ExportContentState()
{
    // The replies are held by QPointer, so one that was already deleted reads as null and is
    // skipped.
    for (const QPointer<QNetworkReply> &reply : std::as_const(m_pending)) {
        if (reply)
            reply->abort();
    }
}

void ExportContentState::loadFonts(const QString &folder, double editorFontSize)
{
    dataFolder = folder;
    // An editor size of 17 gives 11.5, the same as the field's initial value.
    textSize = editorFontSize - 5.5;
    // "msyh" is served by WenQuanYi Micro Hei, whose text extracts correctly from a PDF; a missing
    // installation gives the default font, so the page never waits for a font that cannot come.
    const std::optional<QString> wqy = pdfInstalledFamily(QStringLiteral("WenQuanYi Micro Hei"));
    msyhFont = wqy.value_or(QFont().defaultFamily());
    // The same family serves for bold; the weight of 700 in the bold and header styles makes the
    // difference.
    msyhBoldFont = msyhFont;
    const QString fonts = folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("fonts"));
    if (!fonts.isEmpty()) {
        localFont = pdfFontFromFile(QDir(fonts).filePath(QStringLiteral("simfang.ttf")));
        localBoldFont = pdfFontFromFile(QDir(fonts).filePath(QStringLiteral("simfang-Bold.ttf")));
        emojiFont = pdfFontFromFile(QDir(fonts).filePath(QStringLiteral("notoColorEmoji.ttf")));
    }
    // Noted before the fallbacks below, after which localFont has a value whether or not its file
    // was there.
    localFontFound = localFont.has_value();
    // Missing files fall back to the installed fonts.
    if (!localFont)
        localFont = msyhFont;
    // Runs after the regular font is settled, so without either file bold text also ends up in the
    // family of msyhFont.
    if (!localBoldFont)
        localBoldFont = localFont;
    if (!emojiFont)
        emojiFont = pdfInstalledFamily(QStringLiteral("Noto Color Emoji"));
    // The old bases hold the former size and families. The two calls below build them anew; the
    // empty name matches no row, so their results are not needed.
    pdfBaseStyle.reset();
    previewBaseStyle.reset();
    (void)getPwFontStyle(QString());
    (void)gerFontStyle(QString());
}

// The pages go first because their elements were made with the old family. The name is not
// checked: anything other than "msyh" selects localFont.
void ExportContentState::setFontFamily(const QString &family)
{
    clearPages();
    fontFamily = family;
    pdfBaseStyle.reset();
    previewBaseStyle.reset();
    (void)getPwFontStyle(QString());
    (void)gerFontStyle(QString());
}

namespace {

// header6 has its own row because it is bold without being larger, while header1 to header5 share
// one row and differ by their level.
enum class PdfStyleRow { none, header, header6, blockquote, bold, italics, underline, strikethrough, label, tt, link,
                         code, codeBlock };

// Unknown names, the empty one included, give `none`. The level is written for header1 to header5
// only, so the caller has to initialise it.
PdfStyleRow pdfStyleRowOf(const QString &name, int *headerLevel)
{
    static const QHash<QString, PdfStyleRow> rows = {
        {QStringLiteral("header1"), PdfStyleRow::header},        {QStringLiteral("header2"), PdfStyleRow::header},
        {QStringLiteral("header3"), PdfStyleRow::header},        {QStringLiteral("header4"), PdfStyleRow::header},
        {QStringLiteral("header5"), PdfStyleRow::header},        {QStringLiteral("header6"), PdfStyleRow::header6},
        {QStringLiteral("blockquote"), PdfStyleRow::blockquote}, {QStringLiteral("bold"), PdfStyleRow::bold},
        {QStringLiteral("italics"), PdfStyleRow::italics},       {QStringLiteral("underline"), PdfStyleRow::underline},
        {QStringLiteral("strikethrough"), PdfStyleRow::strikethrough},
        {QStringLiteral("label"), PdfStyleRow::label},           {QStringLiteral("tt"), PdfStyleRow::tt},
        {QStringLiteral("link"), PdfStyleRow::link},             {QStringLiteral("code"), PdfStyleRow::code},
        {QStringLiteral("codeBlock"), PdfStyleRow::codeBlock}};
    const PdfStyleRow row = rows.value(name, PdfStyleRow::none);
    // The level is the last character of the name: "header3" gives 3.
    if (row == PdfStyleRow::header)
        *headerLevel = name.back().digitValue();
    return row;
}

// The rows the preview and the PDF style alike: the spans' own looks.
void applySpanRow(PdfTextStyle &style, PdfStyleRow row)
{
    switch (row) {
    case PdfStyleRow::italics:
        style.italic = true;
        break;
    case PdfStyleRow::underline:
        style.underline = true;
        break;
    case PdfStyleRow::strikethrough:
        style.lineThrough = true;
        break;
    case PdfStyleRow::label:
        style.color = QColor::fromRgba(0xFFF44336);
        break;
    case PdfStyleRow::tt:
        style.color = QColor::fromRgba(0xFFFF9800);
        break;
    case PdfStyleRow::link:
        style.underline = true;
        style.color = QColor::fromRgba(0xFF03A9F4);
        break;
    // The other rows differ between the PDF and the preview and are handled in the two getters.
    default:
        break;
    }
}

} // namespace

PdfTextStyle ExportContentState::getPwFontStyle(const QString &name)
{
    const bool msyh = fontFamily == QLatin1String("msyh");
    // Called before loadFonts(), this would keep a base with an empty family; loadFonts() drops it
    // again.
    if (!pdfBaseStyle) {
        PdfTextStyle base;
        base.size = textSize;
        base.family = (msyh ? msyhFont : localFont).value_or(QString());
        pdfBaseStyle = base;
    }
    // Without a bold family the base family is used, and only the weight marks the text as bold.
    const QString boldFamily = (msyh ? msyhBoldFont : localBoldFont).value_or(pdfBaseStyle->family);
    int level = 0;
    PdfTextStyle style = *pdfBaseStyle;
    const PdfStyleRow row = pdfStyleRowOf(name, &level);
    switch (row) {
    case PdfStyleRow::none:
        break;
    case PdfStyleRow::header:
        // With a text size of 11.5, header1 gets 11.5 + 6 = 17.5 and header5 gets 13.5; header6
        // enters below and stays at 11.5.
        style.size = textSize + (7 - level);
        [[fallthrough]];
    case PdfStyleRow::header6:
    case PdfStyleRow::bold:
        style.weight = 700;
        // The PDF switches the family as well, since bold may come from a font file of its own.
        style.family = boldFamily;
        break;
    case PdfStyleRow::blockquote:
        style.color = QColor::fromRgba(0xFF9E9E9E);
        break;
    case PdfStyleRow::italics:
    case PdfStyleRow::underline:
    case PdfStyleRow::strikethrough:
    case PdfStyleRow::label:
    case PdfStyleRow::tt:
    case PdfStyleRow::link:
        applySpanRow(style, row);
        break;
    case PdfStyleRow::code:
        // Only the spacing changes here; the preview's code row also sets a background and a line
        // height.
        style.letterSpacing = 2.0;
        break;
    case PdfStyleRow::codeBlock:
        style.letterSpacing = 0.6;
        style.lineHeight = 1.4;
        break;
    }
    return style;
}

PdfTextStyle ExportContentState::gerFontStyle(const QString &name)
{
    if (!previewBaseStyle) {
        // The preview shows the family the PDF embeds, so both are measured alike.
        PdfTextStyle base;
        base.size = textSize;
        const bool msyh = fontFamily == QLatin1String("msyh");
        // Without a resolved font the chosen name itself is used, where the PDF style falls back
        // to an empty family.
        base.family = (msyh ? msyhFont : localFont).value_or(fontFamily);
        previewBaseStyle = base;
    }
    int level = 0;
    PdfTextStyle style = *previewBaseStyle;
    const PdfStyleRow row = pdfStyleRowOf(name, &level);
    switch (row) {
    case PdfStyleRow::none:
        break;
    case PdfStyleRow::header:
        style.size = textSize + (7 - level);
        [[fallthrough]];
    case PdfStyleRow::header6:
    case PdfStyleRow::bold:
        // Unlike in the PDF style, the family stays that of the base and the weight alone makes
        // the text bold.
        style.weight = 700;
        break;
    case PdfStyleRow::blockquote:
        // A darker grey than the 9E9E9E of the PDF style, so the two getters cannot share this
        // row.
        style.color = QColor::fromRgba(0xFF484848);
        break;
    case PdfStyleRow::italics:
    case PdfStyleRow::underline:
    case PdfStyleRow::strikethrough:
    case PdfStyleRow::label:
    case PdfStyleRow::tt:
    case PdfStyleRow::link:
        applySpanRow(style, row);
        break;
    case PdfStyleRow::code:
        // The first byte is the alpha: 0x1F of 0xFF is black at about 12 percent, so the page
        // shows through.
        style.background = QColor::fromRgba(0x1F000000);
        style.letterSpacing = 0.6;
        style.lineHeight = 1.4;
        break;
    case PdfStyleRow::codeBlock:
        style.letterSpacing = 0.6;
        style.lineHeight = 1.4;
        break;
    }
    return style;
}

#include "moc_export_content_state.cpp"
