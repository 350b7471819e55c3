#pragma once

#include "flow_editor/component/shape_painter.h"

#include <QString>

// "lane_block": a named frame, the box with a name tab whose width follows the text.
class LaneBlockPainter : public ShapePainter
{
public:
    LaneBlockPainter(QColor fill, QColor border, QString text, double borderWidth)
        : ShapePainter(fill, border, borderWidth)
        , m_text(std::move(text))
    {
    }

    // 18 per code unit above U+00FF, 8 per other one, at least 56.
    [[nodiscard]] static double tabWidth(const QString &text)
    {
        double v = 0;
        for (const QChar c : text)
            v += c.unicode() > 0xFF ? 18 : 8;
        return v < 56 ? 56 : v;
    }

protected:
    [[nodiscard]] QPainterPath outline(double w, double h) const override
    {
        QPainterPath p;
        p.addRect(QRectF(0, 0, w, h));
        const double v = tabWidth(m_text);
        p.moveTo(v, 0);
        p.lineTo(v, 16);
        p.lineTo(v - 10, 26);
        p.lineTo(0, 26);
        return p;
    }
    [[nodiscard]] bool fillsTransparent() const override { return true; }

private:
    QString m_text;
};
