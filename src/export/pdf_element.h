#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QSizeF>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QPaintDevice;
class QTextLayout;

// A text style of the PDF export, for the preview and for the PDF alike. Sizes are in points; the
// preview shows one point as one logical pixel.
struct PdfTextStyle
{
    QColor color = QColor::fromRgba(0xFF000000);
    double size = 11.5;
    double letterSpacing = 1.0;
    double lineHeight = 1.4; // line height as a multiple of the size
    int weight = 400;        // 700: bold
    bool italic = false;
    bool underline = false;
    bool lineThrough = false;
    QColor background; // invalid: none
    QString family;
    // Families asked after `family` for characters it lacks (the emoji font).
    QStringList fallbacks;

    // The font at `size` points on the export's reference device.
    [[nodiscard]] QFont font() const;
    friend bool operator==(const PdfTextStyle &, const PdfTextStyle &) = default;
};

// One piece of rich text: a style of its own, or none to take the block style.
struct PdfRun
{
    QString text;
    std::optional<PdfTextStyle> style;
    friend bool operator==(const PdfRun &, const PdfRun &) = default;
};

// The paint device every export text is measured on: 72 dots per inch, so that a point is one
// unit in the preview and in the PDF.
[[nodiscard]] QPaintDevice *pdfReferenceDevice();

// One element of an exported page, laid out and painted by the same code for the preview on
// screen, the PDF file and the printer. A box holds at most one child; a row lays its children
// side by side, top-aligned; a column stacks them, left-aligned; a stack layers them from its
// top-left corner (a child aligned to the bottom sits on its bottom edge). Units are points.
class PdfElement
{
public:
    enum class Kind { Box, Row, Column, Stack, Text, Image, Circle, Table };
    enum class Overflow { Wrap, Ellipsis, Clip };

    PdfElement() = default;
    explicit PdfElement(Kind k) : kind(k) {}

    static PdfElement box(std::optional<double> width = std::nullopt, std::optional<double> height = std::nullopt);
    static PdfElement spacer(double height);
    static PdfElement row(std::vector<PdfElement> children);
    static PdfElement column(std::vector<PdfElement> children);
    static PdfElement stack(std::vector<PdfElement> children, double height);
    static PdfElement text(QList<PdfRun> runs, const PdfTextStyle &style, Overflow overflow = Overflow::Wrap);
    PdfElement &withChild(PdfElement child);

    Kind kind = Kind::Box;
    std::optional<double> width;
    std::optional<double> height;
    QMarginsF padding;
    QMarginsF margin;
    QColor fill;
    double leftBorderWidth = 0;
    QColor leftBorderColor;
    double bottomBorderWidth = 0;
    QColor bottomBorderColor;
    // Where a box places its child inside its padding.
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    // A box or column without a width takes the whole width it is given (else it shrinks to its
    // content); text wraps at the width it is given (else it takes its own width).
    bool expand = true;
    std::vector<PdfElement> children;

    // Text: the runs over the block style.
    QList<PdfRun> runs;
    PdfTextStyle style;
    Overflow overflow = Overflow::Wrap;
    // The whole text of the runs.
    [[nodiscard]] QString plainText() const;

    // Image: the picture shown at imageSize: `image`, or else the file `imageFile`, read when it
    // is painted (a few recent pictures are kept); a grey stand-in when neither gives one.
    QImage image;
    QString imageFile;
    QSizeF imageSize;

    // Circle: a filled disc of `width` across in `fill`.

    // Table: the cell strings, column widths, column alignments and the header row.
    QList<QStringList> cells;
    QList<double> columnWidths;
    QList<Qt::Alignment> columnAlign;
    bool hasHeader = false;
    PdfTextStyle headerStyle;
    double cellPadding = 4;
    double rowHeight = 24;
    QColor headerFill;
    QColor lineColor;

    // Lays the element out in `available` width; its size (margin included) afterwards.
    QSizeF layout(double available);
    // Paints the laid-out element with its top-left corner (outside its margin) at `at`.
    void paint(QPainter &painter, QPointF at) const;
    // Laid-out size, margin included.
    [[nodiscard]] QSizeF size() const { return m_size; }
    // Laid-out position of a child inside this element (outside the child's margin).
    [[nodiscard]] QPointF childOffset(std::size_t index) const;

private:
    void layoutText(double available);
    void paintText(QPainter &painter, QPointF at) const;
    void paintTable(QPainter &painter, QPointF at) const;

    QSizeF m_size;
    std::vector<QPointF> m_offsets;
    std::shared_ptr<QTextLayout> m_layout;
    QString m_shownText;
    double m_textHeight = 0;
};
