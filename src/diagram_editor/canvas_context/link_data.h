#pragma once

#include "diagram_editor/canvas_context/link_style.h"
#include "document/change_notifier.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <memory>
#include <optional>
#include <tuple>

inline const QString kNormalLinkType = QStringLiteral("normal");
inline const QString kFreeLinkType = QStringLiteral("free");

// A polyline between two components ("normal", routed by the model) or a free-standing one
// ("free", belonging to no component). Its view listens to it.
class LinkData : public ChangeNotifier
{
public:
    struct Options
    {
        QString sourceComponentId;
        QString targetComponentId;
        std::optional<QString> startPoint;
        std::optional<QString> endPoint;
        QString type = kNormalLinkType;
    };

    LinkData(QString id, QList<QPointF> linkPoints, LinkStyle linkStyle, const Options &options);
    LinkData(QString id, QList<QPointF> linkPoints, LinkStyle linkStyle)
        : LinkData(std::move(id), std::move(linkPoints), std::move(linkStyle), Options())
    {
    }
    LinkData(const LinkData &) = delete;
    LinkData &operator=(const LinkData &) = delete;

    QString id;
    QString type;
    QString sourceComponentId; // empty for a free link
    QString targetComponentId;
    std::optional<QString> startPoint; // "top", "bottom", "left", "right"; null or empty: chosen by the router
    std::optional<QString> endPoint;
    LinkStyle linkStyle;
    QList<QPointF> linkPoints; // first point at the source end
    bool isHighlightVisible = false; // not stored

    [[nodiscard]] bool isFree() const { return type == kFreeLinkType; }

    // Takes colour, line type, width and both tips from `style` (keeps the sizes and the label);
    // notifies.
    void updateLinkStyle(const LinkStyle &style);
    // Replaces the points in place; does not notify.
    void updateLinkPoints(const QList<QPointF> &points);
    void showHighlight() { isHighlightVisible = true; }
    void hideHighlight() { isHighlightVisible = false; }
    // 1 when `point` lies within lineWidth + 5 of the straight line between the first and the
    // last point (both moved by `canvasPosition`), none otherwise.
    [[nodiscard]] std::optional<int> determineLinkSegmentIndex(QPointF point, QPointF canvasPosition) const;

    // The link object of the diagram JSON, keys in their stored order.
    [[nodiscard]] OrderedJson toJson() const;
    [[nodiscard]] static std::unique_ptr<LinkData> fromJson(const OrderedJson &map, QString *error = nullptr);
};

// A link's fields as plain values: kept with the text written for them, and written out again on
// another thread while the link goes on changing.
struct LinkFields
{
    QString id;
    QString type;
    QString sourceComponentId;
    QString targetComponentId;
    std::optional<QString> startPoint;
    std::optional<QString> endPoint;
    LinkStyle linkStyle;
    QList<QPointF> linkPoints;

    [[nodiscard]] static LinkFields of(const LinkData &link);
    // Equal in every field but the points.
    [[nodiscard]] bool sameButPoints(const LinkFields &o) const
    {
        return std::tie(id, type, sourceComponentId, targetComponentId, startPoint, endPoint, linkStyle)
               == std::tie(o.id, o.type, o.sourceComponentId, o.targetComponentId, o.startPoint, o.endPoint,
                           o.linkStyle);
    }
    // The link object as LinkData::toJson() writes it.
    [[nodiscard]] OrderedJson toJson() const;

    friend bool operator==(const LinkFields &, const LinkFields &) = default;
};

