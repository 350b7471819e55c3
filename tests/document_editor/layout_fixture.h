/*
 * Builds a laid-out document in a scene with no view, so tests can read geometry right after
 * construction. LayoutFixture makes a document from node makers or takes a finished one, gives the
 * layout the style builder and selection style from testExtensions(), fixes the width and runs the
 * layout. Tests then look up nodes, ids and rectangles by index, or move the caret.
 */
#pragma once

// Shared pieces of the editor framework tests: the bundled test font (DejaVu Sans from
// fonts-dejavu-core), a style builder in that font, and a scene holding a layout over a document.

#include "../document/editing_fixture.h"
#include "document/markdown/markdown_reader.h"
#include "document_editor/component_extensions.h"
#include "document_editor/default_document_layout.h"
#include "document_editor/selection_style.h"
#include "document_editor/text_run_style.h"

#include <QFontDatabase>
#include <QGraphicsScene>

// The static local runs the loading once per process, and later calls return the stored result.
// The result reflects the regular face alone: addApplicationFont() gives -1 on failure, while the
// bold and mono faces are loaded without a check.
inline bool loadTestFonts()
{
    static const bool loaded = [] {
        const QString dir = QStringLiteral("/usr/share/fonts/truetype/dejavu/");
        bool ok = QFontDatabase::addApplicationFont(dir + QStringLiteral("DejaVuSans.ttf")) >= 0;
        QFontDatabase::addApplicationFont(dir + QStringLiteral("DejaVuSans-Bold.ttf"));
        QFontDatabase::addApplicationFont(dir + QStringLiteral("DejaVuSansMono.ttf"));
        return ok;
    }();
    return loaded;
}

// DejaVu Sans 16 px, black; bold 700; headings larger.
inline TextRunStyle testTextStyle(const AttributionSet& attributions)
{
    TextRunStyle style;
    style.families = {QStringLiteral("DejaVu Sans")};
    style.fontSize = 16;
    style.color = Qt::black;
    // Headings set size and weight, bold sets weight alone, so header1 with bold gives 22 px at
    // 700 in either order.
    for (const Attribution& a : attributions) {
        if (a.id() == Attributions::boldId)
            style.weight = 700;
        else if (a.id() == QLatin1String("header1"))
            style.fontSize = 22, style.weight = 700;
        else if (a.id() == QLatin1String("header2"))
            style.fontSize = 21, style.weight = 700;
    }
    return style;
}

inline const SelectionStyle testSelectionStyle{QColor(Qt::black), QColor(0xFFACCEF7)};

inline ComponentExtensions testExtensions()
{
    ComponentExtensions extensions;
    extensions.set<TextStyleBuilder>(ComponentExtensions::textStylesKey, TextStyleBuilder(testTextStyle));
    extensions.set<SelectionStyle>(ComponentExtensions::selectionStylesKey, testSelectionStyle);
    return extensions;
}

// A layout over nodes made by the editing fixture's makers (ids "n0", "n1", ...), in a scene,
// 800 wide, without padding, laid out.
struct LayoutFixture {
    std::shared_ptr<MutableDocument> document;
    QGraphicsScene scene;
    // Owned by the scene once init() adds it. The scene is declared after the document, so it is
    // destroyed first and takes the layout with it while the document is still held here.
    DefaultDocumentLayout* layout = nullptr;

    explicit LayoutFixture(const QList<NodeMaker>& makers, double width = 800)
    {
        NodeList nodes;
        for (int i = 0; i < makers.size(); ++i)
            nodes.append(makers.at(i)(QStringLiteral("n") + QString::number(i)));
        init(std::make_shared<MutableDocument>(nodes), width);
    }
    explicit LayoutFixture(std::shared_ptr<MutableDocument> doc, double width = 800) { init(std::move(doc), width); }

    // Fonts, extensions and width come before ensureLaidOut(), so the first layout already
    // measures in the test font at the requested width.
    void init(std::shared_ptr<MutableDocument> doc, double width)
    {
        loadTestFonts();
        document = std::move(doc);
        document->addListeners();
        layout = new DefaultDocumentLayout(document);
        layout->setExtensions(testExtensions());
        layout->setWidth(width);
        scene.addItem(layout);
        layout->ensureLaidOut();
    }

    DocumentNodePtr node(int i) const { return document->nodeAt(i); }
    QString id(int i) const { return document->nodeAt(i)->id(); }
    // Gives an empty rectangle when the layout has none for the node. The index must name an
    // existing node, because id() dereferences it.
    QRectF rect(int i) const { return layout->componentRect(id(i)).value_or(QRectF()); }
    void setCaret(int node, int offset)
    {
        layout->setSelection(DocumentSelection::collapsed({id(node), TextNodePosition(offset)}));
        layout->flush();
    }
};

// A document read from note text.
inline std::shared_ptr<MutableDocument> documentFromMarkdown(const QString& markdown)
{
    // Shared, so the result can go straight into the LayoutFixture constructor that takes a
    // document.
    return std::make_shared<MutableDocument>(deserializeMarkdownToDocument(markdown, false));
}
