#pragma once

// Generated notes and a scene for the editor framework benchmarks.

#include "document/code_node.h"
#include "document/horizontal_rule_node.h"
#include "document/list_item_node.h"
#include "document/paragraph_node.h"
#include "document_editor/default_document_layout.h"
#include "document_editor/selection_style.h"
#include "document_editor/text_run_style.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGraphicsScene>
#include <QRandomGenerator>

inline QApplication& benchApplication()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: the benchmark library exits after main, past the point where Qt can clean up.
    static QApplication* app = new QApplication(argc, argv);
    static const bool fonts = [] {
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"));
        return true;
    }();
    (void)fonts;
    return *app;
}

inline TextRunStyle benchStyle(const AttributionSet& attributions)
{
    TextRunStyle style;
    style.families = {QStringLiteral("DejaVu Sans")};
    style.fontSize = 16;
    style.letterSpacing = 1;
    style.color = Qt::black;
    for (const Attribution& a : attributions) {
        if (a.id() == Attributions::boldId)
            style.weight = 700;
        else if (a.id().startsWith(QLatin1String("header")))
            style.fontSize = 22, style.weight = 700;
    }
    return style;
}

// A note of `count` blocks: mostly paragraphs of one to four lines with some bold, then headings,
// list items, code and rules, in a fixed pseudo-random order.
inline std::shared_ptr<MutableDocument> generatedNote(int count)
{
    QRandomGenerator random(42);
    static const QString words = QStringLiteral(
        "the quick brown fox jumps over a lazy dog while notes keep growing and every block "
        "of text wraps at the page width when it is long enough to need more than one line ");
    NodeList nodes;
    nodes.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("b%1").arg(i);
        const int kind = random.bounded(20);
        const int length = 20 + random.bounded(300);
        QString text = words.repeated(3).mid(random.bounded(100), length);
        if (kind == 0) {
            auto node = std::make_shared<ParagraphNode>(id, AttributedText(text.left(30)));
            node->setBlockType(QStringLiteral("header2"));
            nodes.append(node);
        } else if (kind <= 3) {
            nodes.append(std::make_shared<ListItemNode>(id, kind == 1 ? ListItemType::ordered : ListItemType::unordered,
                                                        0, AttributedText(text.left(80))));
        } else if (kind == 4) {
            nodes.append(std::make_shared<CodeNode>(id, AttributedText(QStringLiteral("int x = %1;\nreturn x;").arg(i))));
        } else if (kind == 5) {
            nodes.append(std::make_shared<HorizontalRuleNode>(id));
        } else {
            AttributedText attributed(text);
            attributed.spans().addAttribution(Attributions::bold(), 4, 12);
            nodes.append(std::make_shared<ParagraphNode>(id, attributed));
        }
    }
    auto document = std::make_shared<MutableDocument>(nodes);
    document->addListeners();
    return document;
}

inline ComponentExtensions benchExtensions()
{
    ComponentExtensions extensions;
    extensions.set<TextStyleBuilder>(ComponentExtensions::textStylesKey, TextStyleBuilder(benchStyle));
    extensions.set<SelectionStyle>(ComponentExtensions::selectionStylesKey,
                                   SelectionStyle(Qt::black, QColor(0xFFACCEF7)));
    return extensions;
}

// A layout in a scene, 800 wide, showing the top 800 x 900.
inline DefaultDocumentLayout* makeLayout(QGraphicsScene& scene, std::shared_ptr<MutableDocument> document)
{
    auto* layout = new DefaultDocumentLayout(std::move(document));
    layout->setExtensions(benchExtensions());
    layout->setWidth(800);
    layout->setViewportRect(QRectF(0, 0, 800, 900));
    scene.addItem(layout);
    return layout;
}
