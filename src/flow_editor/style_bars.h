#pragma once

#include "diagram_editor/canvas_context/link_style.h"
#include "flow_editor/data/my_component_data.h"

#include <QColor>
#include <QFrame>
#include <QString>

#include <functional>
#include <optional>

class MyPolicySet;
class QHBoxLayout;

// The colour dialog the style bars open: the colour confirmed, or none when cancelled. Tests
// answer without a dialog.
using FlowColorPicker = std::function<std::optional<QColor>(const QColor &initial, QWidget *parent)>;
[[nodiscard]] FlowColorPicker &flowColorPicker();

// The style bar of a selected flowchart component: font size, font colour, bold and (not for
// lanes, comments and remarks) alignment; the fill (not for those either, except lifelines and
// activation bars); border width and colour. It takes the component's values once, when it is
// made, and writes all of them back into the component after every change.
class ComponentMenu : public QFrame
{
    Q_OBJECT
public:
    ComponentMenu(MyPolicySet &policy, const QString &componentId, bool isPc, QWidget *parent = nullptr);

    // The bar's working values.
    QColor color;
    QColor textColor;
    bool textBold = false;
    QColor borderColor;
    double borderWidthPick = 1;
    TextAlignment textAlignment = TextAlignment::center;
    double textSizeDropdown = 12;

    // 10, 12, ..., 48 and 1, 2, ..., 10.
    [[nodiscard]] static QList<double> fontSizes();
    [[nodiscard]] static QList<double> borderWidths();
    // Whether a type gets the reduced bar (no alignment, and no fill except two lane types).
    [[nodiscard]] static bool isLaneLike(const QString &type);
    // The width of the font section.
    [[nodiscard]] static int fontSectionWidth(bool isPc, bool laneLike);

    // Writes the working values into the component and makes it notify (nothing when it is gone).
    void onPressed();
    [[nodiscard]] const QString &componentId() const { return m_id; }

private:
    void rebuild();
    void changed();

    MyPolicySet &m_policy;
    QString m_id;
    QString m_type;
    int m_level = 1;
    bool m_isPc;
    QWidget *m_row = nullptr;
};

// The style bar of a selected link: width, colour and line type, and the tips at its start and
// its end. Like the component bar it starts from the link's style and writes the whole style back
// after every change.
class LinkMenu : public QFrame
{
    Q_OBJECT
public:
    LinkMenu(MyPolicySet &policy, const QString &linkId, QWidget *parent = nullptr);

    QColor color;
    LineType lineTypeDropdown = LineType::solid;
    double lineWidth = 1.5;
    ArrowType arrowTypeDropdown = ArrowType::none;
    double arrowSizePick = 5;
    ArrowType backArrowTypeDropdown = ArrowType::none;
    double backArrowSizePick = 5;

    // 1.0, 1.5, ..., 5.5.
    [[nodiscard]] static QList<double> widths();
    [[nodiscard]] static QString lineTypeToChinese(int index);
    [[nodiscard]] static QString arrowTypeToChinese(int index);

    void onPressed();
    [[nodiscard]] const QString &linkId() const { return m_id; }

private:
    void rebuild();
    void changed();

    MyPolicySet &m_policy;
    QString m_id;
    QWidget *m_row = nullptr;
};
