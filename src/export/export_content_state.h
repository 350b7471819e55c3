#pragma once

#include "export/pdf_element.h"

#include "document/document_node.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>
#include <utility>

class EditorMachine;
class QNetworkAccessManager;
class QNetworkReply;
class QPagedPaintDevice;
class QTimer;

// The pages of a note prepared for the PDF export, as the note editor hands them over: the title
// and the note's blocks cut into pages.
struct PdfExportInput
{
    QString title;
    QList<QList<DocumentNodePtr>> pages;
};

// The state of the PDF export page: fonts, the base text styles, the header and page-number
// settings, and the pages rendered twice — as framed preview pages and as the PDF content of each
// prepared page. The preview, the PDF file and the printer are painted by one renderer
// (PdfElement), so the preview shows what the PDF holds.
//
// Rendering runs in slices on the UI thread (a slice stops after about 8 ms), one whole page at
// a time; pictures from the web are fetched first, asynchronously, with a time-out and a size cap.
class ExportContentState : public QObject
{
    Q_OBJECT
public:
    explicit ExportContentState(QObject *parent = nullptr);
    ~ExportContentState() override;

    // ---- Fonts and styles ----
    // Loads the fonts: "msyh" is WenQuanYi Micro Hei (or the default font when it is not
    // installed); "simfang", "simfang-Bold" and "notoColorEmoji" (".ttf") are read from the data
    // folder's "fonts" folder, falling back to the installed fonts when missing. Sets `textSize`
    // to the editor font size less 5.5 and builds both base styles. Never fails: `msyhFont` is set
    // afterwards.
    void loadFonts(const QString &dataFolder, double editorFontSize);
    [[nodiscard]] bool fontsLoaded() const { return msyhFont.has_value(); }
    // The family was changed in the drop-down: clears the pages and rebuilds both base styles.
    void setFontFamily(const QString &family);

    // The PDF style of a name ("header1".."header6", "blockquote", "bold", "italics",
    // "underline", "strikethrough", "label", "tt", "link", "code", "codeBlock"); any other name
    // gives the base style.
    [[nodiscard]] PdfTextStyle getPwFontStyle(const QString &name);
    // The preview style of a name, likewise.
    [[nodiscard]] PdfTextStyle gerFontStyle(const QString &name);

    // ---- Blocks ----
    // One block laid out in a cell `cellWidth` wide: (preview element, PDF element). `isSmall` is
    // where the cell stands in its row: 0 not in a row, 1 first, 2 middle, 3 last. `pageHeight`
    // limits picture heights.
    [[nodiscard]] std::pair<PdfElement, PdfElement> docNodeToComponentShow(const DocumentNodePtr &node,
                                                                         double pageHeight, double cellWidth,
                                                                         int isSmall = 0);
    // The local file of a stored attachment reference ("{FILE}/name||size||url"); empty when the
    // name would lead outside the data folder's "file" folder.
    [[nodiscard]] static QString reduceUrl(const QString &url, const QString &dataFolder);
    // The stored display size of a picture from its alt text ("caption::WxH::align"); 400 x 400
    // when there is none, and when it does not read as two numbers.
    [[nodiscard]] static QSizeF reduceSize(const QString &altText);
    // The alignment of a picture from its alt text: "l" left, "r" right, else centre.
    [[nodiscard]] static Qt::Alignment reduceAligment(const QString &altText);
    // Whether a picture address names a video.
    [[nodiscard]] static bool isVideoUrl(const QString &url);
    // Whether the text holds an emoji (by the code point ranges the export knows).
    [[nodiscard]] static bool hasEmoji(const QString &text);

    // ---- Pages ----
    // Starts a rendering pass over `input` (cancelling one that runs): the preview page is
    // `pageWidth` x `pageHeight`, the content `contentWidth` wide. Emits pageRendered after each
    // page and renderFinished at the end.
    void renderPages(const PdfExportInput &input, double pageWidth, double pageHeight, double contentWidth);
    // Empties both page lists and stops a running pass.
    void clearPages();
    [[nodiscard]] bool isRendering() const { return m_rendering; }
    // Whether a pass has ended since the pages were last cleared (an empty note has no pages).
    [[nodiscard]] bool isRenderDone() const { return m_renderDone; }
    // The number of a prepared page (0-based index) in the footer; 0 for none.
    [[nodiscard]] int pageNumberOf(int index) const;
    // The footer text of a page number: the first "1" of `footerText` replaced by it.
    [[nodiscard]] QString footerTextFor(int number) const;

    // ---- The PDF ----
    // Paints every prepared page onto A4 pages of `device` (already open on `painter`, whose
    // unit is then one point): header and footer bands of 2 cm, side margins of 2 cm; content
    // longer than one page continues on further pages with the same header and number. False
    // (with the reason) when a new page could not be started.
    bool paintPdf(QPagedPaintDevice &device, QPainter &painter, QString *error = nullptr);
    // The whole PDF as bytes; empty (with the reason) on failure.
    [[nodiscard]] QByteArray pdfBytes(QString *error = nullptr);
    // The file name the PDF is offered under: the title with "/", "\" and "." as "-", and ".pdf".
    [[nodiscard]] QString pdfFileName() const;

    // Pictures from the web: the bytes a download may have at most, and how long it may take.
    qint64 webImageCap = 20 * 1024 * 1024;
    int webImageTimeoutMs = 15000;

    // Fields (see the PDF export page).
    std::optional<QString> msyhFont;
    std::optional<QString> msyhBoldFont;
    std::optional<QString> localFont;
    std::optional<QString> localBoldFont;
    // Whether "simfang" has its own font file; without it the family would print in another font.
    bool localFontFound = false;
    std::optional<QString> emojiFont;
    std::optional<PdfTextStyle> pdfBaseStyle;
    std::optional<PdfTextStyle> previewBaseStyle;
    QString headerText;
    int headerPosition = 0;
    int footerStartPage = 0;
    QString footerText = QStringLiteral("第 1 页");
    int footerPosition = 0;
    QString fontFamily = QStringLiteral("msyh");
    QString fileTitle;
    QList<QList<PdfElement>> pdfPages;
    QList<PdfElement> previewPages;
    static constexpr double pointsPerCm = 72 / 2.54;
    double textSize = 11.5;
    const QStringList fontFamilies = {QStringLiteral("msyh"), QStringLiteral("simfang")};
    QString dataFolder;
    QColor shadowColor = QColor(0, 0, 0, 60);

signals:
    void pageRendered();
    void renderFinished();

private:
    std::pair<PdfElement, PdfElement> renderImage(const class ImageNode &image, double pageHeight, double cellWidth);
    std::pair<PdfElement, PdfElement> renderTable(const class TableNode &table, double cellWidth);
    std::pair<PdfElement, PdfElement> noticeBox(const QString &message, double cellWidth, double height);
    void fetchWebImages();
    void webImageDone(QNetworkReply *reply);
    void renderSlice();
    void renderOnePage(int index);
    void finishRender();
    [[nodiscard]] bool pageImagesReady(int index) const;

    PdfExportInput m_input;
    double m_pageWidth = 0;
    double m_pageHeight = 0;
    double m_contentWidth = 0;
    int m_nextPage = 0;
    bool m_rendering = false;
    bool m_renderDone = false;
    quint64 m_pass = 0;
    QTimer *m_slice = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    // Web pictures by address: decoded, or a null image once the download failed.
    QHash<QString, QImage> m_webImages;
    QHash<QString, QPointer<QNetworkReply>> m_pending;
};
