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
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QRandomGenerator>

#include <algorithm>
#include <vector>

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

// The q-quantile of `samples` (0.5: the median, 1: the largest).
inline double percentileOf(std::vector<double> samples, double q)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, size_t(q * double(samples.size())))];
}

// The median and the 99th percentile of some samples.
struct Percentiles {
    double p50 = 0;
    double p99 = 0;
};

inline Percentiles percentiles(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) { return samples[std::min(samples.size() - 1, size_t(q * double(samples.size())))]; };
    return {at(0.50), at(0.99)};
}

// Where one typed key's time goes, in milliseconds from its start to the end of: the key event,
// the layout's flush, the posted events, and the view's own repaint (the whole key).
struct KeyPhases
{
    double handled = 0;
    double flushed = 0;
    double posted = 0;
    double painted = 0;
};

// The phases of many keys, one list each.
struct KeyTimes
{
    std::vector<double> handled, flushed, posted, painted;
    void add(const KeyPhases& key)
    {
        handled.push_back(key.handled);
        flushed.push_back(key.flushed);
        posted.push_back(key.posted);
        painted.push_back(key.painted);
    }
};

// Sends `c` to `target` as a key press and times it up to the view's repaint of what it changed,
// as the window makes it. The key's release is left to the caller (see releaseKey()).
inline KeyPhases typeTimedKey(QObject* target, QChar c, DefaultDocumentLayout& layout)
{
    QKeyEvent press(QEvent::KeyPress, c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_A, Qt::NoModifier, QString(c));
    KeyPhases phases;
    QElapsedTimer timer;
    timer.start();
    QCoreApplication::sendEvent(target, &press);
    phases.handled = double(timer.nsecsElapsed()) / 1e6;
    layout.flush();
    phases.flushed = double(timer.nsecsElapsed()) / 1e6;
    QCoreApplication::processEvents();
    phases.posted = double(timer.nsecsElapsed()) / 1e6;
    QCoreApplication::processEvents();
    phases.painted = double(timer.nsecsElapsed()) / 1e6;
    return phases;
}

inline void releaseKey(QObject* target, QChar c)
{
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(target, &release);
}
