#pragma once

#include <QGraphicsObject>
#include <QString>

class ComponentData;

// What an image component's text resolved to, kept with the component between the rebuilds of
// its body: a text is resolved again only when it changed or nothing was found yet, and a
// file-host picture that is not here yet is looked for once more after two seconds.
struct ImageBodyState
{
    QString imageUrl;
    QString lastText;
    bool canRetry = true;
    QString imageKind = QStringLiteral("def");
    ComponentData *component = nullptr; // the owner of the payload that holds this state
};

// The body of an "image" component: its picture (the placeholder, a stored attachment, a file-host
// copy or a web picture) in a frame of the component's colours. The whole box counts as inside.
class ImageBody : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit ImageBody(ComponentData &component);

    // The delay of the one retry of a file-host picture (ms); tests shorten it.
    static inline int retryMs = 2000;

    [[nodiscard]] const QString &imageKind() const { return m_kind; }
    [[nodiscard]] const QString &imageUrl() const { return m_url; }

    [[nodiscard]] QRectF boundingRect() const override;
    [[nodiscard]] QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

private:
    QSizeF m_size;
    QColor m_fill;
    QColor m_border;
    double m_borderWidth = 0;
    QString m_kind;
    QString m_url;
    ComponentData *m_component;
};
