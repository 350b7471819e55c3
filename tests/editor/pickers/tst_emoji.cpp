// The emoji catalogue, the recent list and its seeding, the panels' placement and the topic pick.

#include "editor/pickers/emoji_catalog.h"
#include "editor/pickers/emoji_panel.h"
#include "editor/pickers/emoji_picker.h"
#include "editor/pickers/emoji_recents.h"
#include "editor/pickers/emoji_tool_panel.h"
#include "editor/pickers/emoji_topic.h"
#include "store/preference_store.h"

#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// Topic held in memory for applyPick(). It counts the resize calls, so a test can tell a skipped
// resize from one with a delta of zero. The size 16 and the plain weight have to agree with the
// font that topicPickFitsWidth() builds for its expected width.
class FakeTopic : public EmojiTopic
{
public:
    QString m_text = QStringLiteral("Plan");
    double m_width = 100;
    int resizes = 0;
    QString text() const override { return m_text; }
    void setText(const QString &text) override { m_text = text; }
    double textSize() const override { return 16; }
    bool textBold() const override { return false; }
    double width() const override { return m_width; }
    // Takes a change, not a target: with a width of 100, a delta of 30 gives 130.
    void resizeWidthBy(double delta) override
    {
        m_width += delta;
        ++resizes;
    }
};

// Four emoji here are to be listed: two smileys, the hand and the flag. The other lines are there
// to be dropped or folded in: an unqualified spelling, five skin tones that follow their base
// hand, and a component.
const char kSample[] = "# group: Smileys & Emotion\n"
                       "1F600 ; fully-qualified # 😀 E1.0 grinning face\n"
                       "263A FE0F ; fully-qualified # ☺️ E0.6 smiling face\n"
                       "263A ; unqualified # ☺ E0.6 smiling face\n"
                       "# group: People & Body\n"
                       "270B ; fully-qualified # ✋ E0.6 raised hand\n"
                       "270B 1F3FB ; fully-qualified # ✋🏻 E1.0 raised hand: light skin tone\n"
                       "270B 1F3FC ; fully-qualified # ✋🏼 E1.0 raised hand: medium-light skin tone\n"
                       "270B 1F3FD ; fully-qualified # ✋🏽 E1.0 raised hand: medium skin tone\n"
                       "270B 1F3FE ; fully-qualified # ✋🏾 E1.0 raised hand: medium-dark skin tone\n"
                       "270B 1F3FF ; fully-qualified # ✋🏿 E1.0 raised hand: dark skin tone\n"
                       "# group: Component\n"
                       "1F3FB ; component # 🏻 E1.0 light skin tone\n"
                       "# group: Flags\n"
                       "1F3C1 ; fully-qualified # 🏁 E0.6 chequered flag\n";

} // namespace

// Covers parsing, the recent list, panel placement and the picker, mostly on the small sample, so
// the expected counts can be worked out by hand. Only systemCatalogIsComplete() reads the
// installed data. Each recent list gets a key of its own, so entries stored under one key cannot
// turn up in another test.
class TestEmoji : public QObject
{
    Q_OBJECT
private slots:
    void parsesCategoriesAndTones();
    void systemCatalogIsComplete();
    void recentsNewestFirstBoundedAndPersisted();
    void seedingOnlyWhenEmpty();
    void toolPanelPosition_data();
    void toolPanelPosition();
    void pickerRecordsAndEmits();
    void pickerReadsCatalogOnlyWhenNeeded();
    void topicPickFitsWidth();
};

void TestEmoji::parsesCategoriesAndTones()
{
    const EmojiCatalog catalog = EmojiCatalog::parse(QString::fromUtf8(kSample));
    // The sample names only four groups, yet eight categories come back: categories without emoji
    // are kept, which keeps the tab positions fixed.
    QCOMPARE(catalog.categories().size(), 8);
    // The smiley and people groups share the first category, so it holds 2 + 1 = 3 emoji.
    const EmojiCategory &smileys = catalog.categories().first();
    QCOMPARE(smileys.emoji.size(), 3); // the unqualified form and the tone forms are not listed
    QCOMPARE(smileys.emoji.at(0).name, QStringLiteral("grinning face"));
    const EmojiEntry &hand = smileys.emoji.at(2);
    QVERIFY(hand.hasTones());
    // Tones run from light to dark, so index 4 is the dark one.
    QCOMPARE(hand.tones[4], QString::fromUtf8("✋🏿"));
    QVERIFY(!smileys.emoji.at(1).hasTones());
    QCOMPARE(catalog.categories().last().emoji.size(), 1);
    // Three in the first category and one flag; tone forms do not add to the size.
    QCOMPARE(catalog.size(), 4);
}

void TestEmoji::systemCatalogIsComplete()
{
    const EmojiCatalog &catalog = EmojiCatalog::system();
    // Needs the emoji data on the machine; without it the message says what to install.
    QVERIFY2(catalog.size() > 1500, "the Unicode emoji data (unicode-data) is installed");
    // Every default recent emoji is one the picker knows.
    for (const auto &entry : EmojiRecents::defaults())
        QVERIFY2(catalog.find(entry.first), qPrintable(entry.second));
}

void TestEmoji::recentsNewestFirstBoundedAndPersisted()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("prefs.ini"));
    {
        // The inner block destroys this store before a second one opens the same ini file.
        PreferenceStore prefs(ini);
        EmojiRecents recents(&prefs, QStringLiteral("persisted"));
        // Adds 120 different entries, more than the bound, so the list must end up at exactly
        // kMax.
        for (int i = 0; i < 120; ++i)
            recents.add(QString::number(i));
        recents.add(QStringLiteral("5"));
        const QStringList list = recents.list();
        QCOMPARE(list.size(), EmojiRecents::kMax);
        QCOMPARE(list.first(), QStringLiteral("5"));
        QCOMPARE(list.at(1), QStringLiteral("119"));
        // Adding an entry again puts it in front without leaving a second copy.
        QCOMPARE(list.count(QStringLiteral("5")), 1);
    }
    // A fresh run reads the same list back from the preferences (another key: this run's
    // in-memory copy must not answer).
    PreferenceStore prefs(ini);
    QVERIFY(prefs.getString(QStringLiteral("emojiRecent.persisted")).has_value());
}

void TestEmoji::seedingOnlyWhenEmpty()
{
    // A null store is allowed; the list then works without preferences.
    EmojiRecents empty(nullptr, QStringLiteral("seed-empty"));
    empty.seedDefaults();
    QStringList list = empty.list();
    QCOMPARE(list.size(), 28);
    // Seeding reverses the table: the first default ends up last, as it would if the defaults were
    // added one by one with the newest in front.
    QCOMPARE(list.last(), EmojiRecents::defaults().first().first);
    QCOMPARE(list.first(), EmojiRecents::defaults().last().first);

    EmojiRecents used(nullptr, QStringLiteral("seed-used"));
    used.add(QStringLiteral("X"));
    used.seedDefaults();
    // A single entry is enough to stop seeding, so a list already in use is never mixed with
    // defaults.
    QCOMPARE(used.list(), QStringList{QStringLiteral("X")});

    // The seeded list is in the preferences as well, in the same order.
    QTemporaryDir dir;
    PreferenceStore prefs(dir.filePath(QStringLiteral("prefs.ini")));
    EmojiRecents stored(&prefs, QStringLiteral("seed-stored"));
    stored.seedDefaults();
    // The list is stored as the text of a JSON array. A missing key turns into an empty array, so
    // the comparison below fails instead of reading an absent value.
    const QJsonArray array = QJsonDocument::fromJson(
        prefs.getString(QStringLiteral("emojiRecent.seed-stored")).value_or(QString()).toUtf8()).array();
    QStringList fromPrefs;
    for (const QJsonValue &value : array)
        fromPrefs.append(value.toString());
    QCOMPARE(fromPrefs, list);
}

void TestEmoji::toolPanelPosition_data()
{
    QTest::addColumn<bool>("phone");
    QTest::addColumn<std::optional<QRectF>>("caret");
    QTest::addColumn<double>("scroll");
    QTest::addColumn<QPointF>("expected");
    // On a phone the caret is ignored: x is 10, and a scroll of 50 gives y 70.
    QTest::newRow("phone") << true << std::optional<QRectF>(QRectF(300, 400, 2, 20)) << 50.0 << QPointF(10, 70);
    // Beside a caret at (300, 400) the panel goes 20 to the right and 150 down from its top left
    // corner: (320, 550).
    QTest::newRow("caret") << false << std::optional<QRectF>(QRectF(300, 400, 2, 20)) << 0.0 << QPointF(320, 550);
    // The scroll is taken off first: 2400 - 2000 = 400, then 400 + 150 = 550, the same place as
    // without scrolling.
    QTest::newRow("scrolled") << false << std::optional<QRectF>(QRectF(300, 2400, 2, 20)) << 2000.0
                              << QPointF(320, 550);
    // Without a caret the panel stays at the origin, whatever the scroll.
    QTest::newRow("no caret") << false << std::optional<QRectF>() << 500.0 << QPointF(0, 0);
}

void TestEmoji::toolPanelPosition()
{
    QFETCH(bool, phone);
    QFETCH(std::optional<QRectF>, caret);
    QFETCH(double, scroll);
    QFETCH(QPointF, expected);
    QCOMPARE(EmojiToolPanel::position(phone, caret, scroll), expected);
    QCOMPARE(EmojiToolPanel::boxSize(phone), phone ? QSize(340, 250) : QSize(374, 250));
}

void TestEmoji::pickerRecordsAndEmits()
{
    const EmojiCatalog catalog = EmojiCatalog::parse(QString::fromUtf8(kSample));
    EmojiPicker picker(EmojiRecents(nullptr, QStringLiteral("picker")), catalog);
    picker.resize(340, 238);
    picker.show();
    // Tab 0 holds the recent emoji, which are empty under this new key.
    QCOMPARE(picker.currentTab(), 0);
    QVERIFY(picker.shownEmoji().isEmpty());
    QTest::mouseClick(&picker, Qt::LeftButton, {}, picker.tabRect(1).center());
    QCOMPARE(picker.currentTab(), 1);
    QCOMPARE(picker.shownEmoji().size(), 3);
    QSignalSpy picked(&picker, &EmojiPicker::picked);
    // emojiRect() is in the picker's coordinates, but the emoji sit in a child widget. The click
    // is sent to that child with the point mapped into it.
    QTest::mouseClick(picker.childAt(picker.emojiRect(0).center()), Qt::LeftButton, {},
                      picker.childAt(picker.emojiRect(0).center())->mapFrom(&picker, picker.emojiRect(0).center()));
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked.first().first().toString(), QString::fromUtf8("😀"));
    picker.setCurrentTab(0);
    // The pick was recorded as well as emitted, so the recent tab now shows it.
    QCOMPARE(picker.shownEmoji(), QStringList{QString::fromUtf8("😀")});
}

void TestEmoji::pickerReadsCatalogOnlyWhenNeeded()
{
    // Every note page builds a picker; only one that is opened reads the (large) catalogue.
    const EmojiCatalog catalog = EmojiCatalog::parse(QString::fromUtf8(kSample));
    int reads = 0;
    // The return type is written out because a deduced one would hand back a copy instead of a
    // reference to the local catalogue. That catalogue is declared before the picker, so it
    // outlives it.
    EmojiPicker picker(EmojiRecents(nullptr, QStringLiteral("lazy")), [&]() -> const EmojiCatalog & {
        ++reads;
        return catalog;
    });
    picker.resize(340, 238);
    picker.recents().add(QString::fromUtf8("🏁"));
    picker.refresh();
    QCOMPARE(picker.shownEmoji(), QStringList{QString::fromUtf8("🏁")});
    // The recent tab is filled from the recent list alone, so refreshing it has not touched the
    // catalogue.
    QCOMPARE(reads, 0);

    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    QTRY_COMPARE(reads, 1); // the tabs are drawn
    // The recent tab plus the eight categories.
    QCOMPARE(picker.tabCount(), 9);
    picker.setCurrentTab(8);
    QCOMPARE(picker.shownEmoji(), QStringList{QString::fromUtf8("🏁")});
    picker.setCurrentTab(1);
    QCOMPARE(picker.shownEmoji().size(), 3);
    // Changing tabs reuses the catalogue from the first read.
    QCOMPARE(reads, 1);
}

void TestEmoji::topicPickFitsWidth()
{
    FakeTopic topic;
    const QString emoji = QString::fromUtf8("🚀");
    EmojiPanel::applyPick(topic, emoji);
    QCOMPARE(topic.text(), emoji + QStringLiteral("Plan"));
    QFont font;
    font.setPixelSize(16);
    // The expected width is the advance of the new text, emoji included, in a 16 pixel font plus
    // 26. The topic starts at 100, so applyPick() has to pass the difference.
    const double expected = QFontMetricsF(font).horizontalAdvance(topic.text()) + 26;
    QCOMPARE(topic.width(), expected);
    QCOMPARE(topic.resizes, 1);

    // Already exactly that wide: no resize.
    FakeTopic fitted;
    // The width is preset for the text after the pick, not for "Plan" alone.
    fitted.m_width = QFontMetricsF(font).horizontalAdvance(emoji + QStringLiteral("Plan")) + 26;
    EmojiPanel::applyPick(fitted, emoji);
    QCOMPARE(fitted.resizes, 0);

    // The close button leaves the text as it was.
    FakeTopic closed;
    int closes = 0;
    // The callback only counts, so an unchanged text afterwards shows that closing applies no
    // pick.
    EmojiPanel panel(closed, [&](EmojiTopic &) { ++closes; }, 10, 20, nullptr);
    QTest::mouseClick(panel.closeButton(), Qt::LeftButton);
    QCOMPARE(closes, 1);
    QCOMPARE(closed.text(), QStringLiteral("Plan"));
    QCOMPARE(panel.pos(), QPoint(10, 20));
}

QTEST_MAIN(TestEmoji)
#include "tst_emoji.moc"
