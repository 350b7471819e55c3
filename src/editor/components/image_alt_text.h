#pragma once

#include <QString>

// The alt text of an image block: caption, "::", width "x" height, "::", alignment letter.
struct ImageAltText
{
    enum class Align { Left, Center, Right };

    QString caption;
    double width = 400;
    double height = 400;
    Align align = Align::Center;

    // Caption before the first "::" (empty without "::"); the size from the second part when it
    // holds "x" and both sides are numbers, else 400 by 400; "l" left, "r" right, else centre.
    [[nodiscard]] static ImageAltText parse(const QString& altText);
    // All three parts, the size as whole numbers (fractions dropped), "" for centre.
    [[nodiscard]] QString toString() const;

    bool operator==(const ImageAltText&) const = default;
};

// The size that media chosen or linked in an image block gets.
constexpr double kChosenMediaWidth = 880;
constexpr double kChosenMediaHeight = 675;

// True when the lower-cased reference holds "." and a video extension anywhere (not only at
// its end): mp4, wmv, asf, asx, rm, rmvb, 3gp, mov, avi, m4v, mkv, flv.
[[nodiscard]] bool isVideoReference(const QString& reference);
