/*
 * Checks what a notification does when its own listeners change the listener list or destroy the
 * notifier. A data row supplies an action that listener a runs on its first call, and the log is
 * compared both for the notification in which the action runs and for the one after it. A separate
 * test drops the notifier from inside a callback, directly and from a nested notification.
 */
#include "document/change_notifier.h"

#include <QtTest>

#include <functional>
#include <memory>

namespace {
// Three listeners a, b, c that log their calls; a runs the row's action on its first call.
struct ListenerFixture {
    ChangeNotifier notifier;
    QStringList log;
    // Keys are made before any listener is added, so that a row's action can remove or re-add a
    // listener by its key.
    ChangeNotifier::ListenerKey a = ChangeNotifier::newListenerKey();
    ChangeNotifier::ListenerKey b = ChangeNotifier::newListenerKey();
    ChangeNotifier::ListenerKey c = ChangeNotifier::newListenerKey();
    std::function<void(ListenerFixture &)> action;
    int aCalls = 0;

    // The callbacks capture this, so the fixture must stay at the same address once listen() has
    // run.
    void listen()
    {
        // The captured text is read after the action: a callback freed while it runs shows.
        notifier.addListener(a, [this, name = QStringLiteral("a")] {
            // The count goes up before the action runs, so a nested notification that reaches a
            // again does not start the action a second time.
            if (aCalls++ == 0 && action)
                action(*this);
            log << name;
        });
        notifier.addListener(b, [this, name = QStringLiteral("b")] { log << name; });
        notifier.addListener(c, [this, name = QStringLiteral("c")] { log << name; });
    }
};
using ListenerAction = std::function<void(ListenerFixture &)>;
} // namespace
// Lets the std::function travel through addColumn() and QFETCH. The macro has to stand outside the
// anonymous namespace.
Q_DECLARE_METATYPE(ListenerAction)

class TestChangeNotifier : public QObject
{
    Q_OBJECT
private slots:
    void listenersChangedDuringNotification_data();
    void listenersChangedDuringNotification();
    void notifierDestroyedByItsListener();
};

void TestChangeNotifier::listenersChangedDuringNotification_data()
{
    QTest::addColumn<ListenerAction>("action");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<int>("count");

    QTest::newRow("nothing") << ListenerAction() << QStringList{"a", "b", "c"} << QStringList{"a", "b", "c"} << 3;
    QTest::newRow("removes a later one")
        << ListenerAction([](ListenerFixture &f) { f.notifier.removeListener(f.c); }) << QStringList{"a", "b"}
        << QStringList{"a", "b"} << 2;
    QTest::newRow("removes itself")
        << ListenerAction([](ListenerFixture &f) { f.notifier.removeListener(f.a); }) << QStringList{"a", "b", "c"}
        << QStringList{"b", "c"} << 2;
    // The key goes to the end of the order and the new callback waits for the next notification:
    // a, b, c first, then b, c, a2.
    QTest::newRow("removes itself and adds itself again")
        << ListenerAction([](ListenerFixture &f) {
               f.notifier.removeListener(f.a);
               f.notifier.addListener(f.a, [&f] { f.log << "a2"; });
           })
        << QStringList{"a", "b", "c"} << QStringList{"b", "c", "a2"} << 3;
    QTest::newRow("adds one: called from the next notification on")
        << ListenerAction([](ListenerFixture &f) { f.notifier.addListener([&f] { f.log << "d"; }); })
        << QStringList{"a", "b", "c"} << QStringList{"a", "b", "c", "d"} << 4;
    QTest::newRow("adds one and removes it again")
        << ListenerAction([](ListenerFixture &f) { f.notifier.removeListener(f.notifier.addListener([&f] { f.log << "d"; })); })
        << QStringList{"a", "b", "c"} << QStringList{"a", "b", "c"} << 3;
    // The inner notification logs a, c, d. Then the outer a logs itself, skips the removed b and
    // calls c, but not d, which was added after the outer one began.
    QTest::newRow("adds one, then notifies again inside")
        << ListenerAction([](ListenerFixture &f) {
               f.notifier.addListener([&f] { f.log << "d"; });
               f.notifier.removeListener(f.b);
               f.notifier.notifyListeners();
           })
        << QStringList{"a", "c", "d", "a", "c"} << QStringList{"a", "c", "d"} << 3;
    // Only a is logged, because it was already running when the list was emptied.
    QTest::newRow("drops every listener")
        << ListenerAction([](ListenerFixture &f) { f.notifier.disposeListeners(); }) << QStringList{"a"} << QStringList{} << 0;
}

void TestChangeNotifier::listenersChangedDuringNotification()
{
    QFETCH(ListenerAction, action);
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(int, count);

    ListenerFixture f;
    f.action = action;
    f.listen();
    f.notifier.notifyListeners();
    QCOMPARE(f.log, first);
    QCOMPARE(f.notifier.listenerCount(), count);
    QCOMPARE(f.notifier.hasListeners(), count > 0);

    // The action is spent by now, so this notification shows the lasting effect on the list.
    f.log.clear();
    f.notifier.notifyListeners();
    QCOMPARE(f.log, second);
    QCOMPARE(f.notifier.listenerCount(), count);
}

void TestChangeNotifier::notifierDestroyedByItsListener()
{
    // A view that drops the record it observes from its own listener, once directly and once from
    // a nested notification.
    for (const bool nested : {false, true}) {
        auto notifier = std::make_unique<ChangeNotifier>();
        QStringList log;
        bool inner = false;
        notifier->addListener([&, name = QStringLiteral("first")] {
            if (nested && !inner) {
                inner = true;
                notifier->notifyListeners();
                log << name;
                return;
            }
            // The notifier goes away while its notifyListeners() is still on the stack. The name
            // read afterwards lives in the callback, which must therefore outlast the notifier.
            notifier.reset();
            log << name;
        });
        notifier->addListener([&] { log << "second"; });
        notifier->notifyListeners();
        QVERIFY(!notifier);
        // Nested, the inner call logs first and then the outer one does. Neither goes on to the
        // second listener.
        QCOMPARE(log, nested ? QStringList({"first", "first"}) : QStringList({"first"}));
    }
}

QTEST_GUILESS_MAIN(TestChangeNotifier)
#include "tst_change_notifier.moc"
