// Background slices on the UI thread share one budget per turn of the event loop.

#include "document_editor/turn_budget.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <optional>

class TestTurnBudget : public QObject {
    Q_OBJECT

private slots:
    void slicesOfOneTurnShareItsBudget()
    {
        QCoreApplication::processEvents(); // a turn of its own
        QCOMPARE(TurnBudget::sliceNs(2'000'000), 2'000'000);
        QElapsedTimer busy;
        busy.start();
        while (busy.nsecsElapsed() < TurnBudget::turnNs + 1'000'000) {
        }
        // The turn is spent: the next slice gets the least, and the next turn all it asks for.
        QCOMPARE(TurnBudget::sliceNs(2'000'000), TurnBudget::leastNs);
        QCoreApplication::processEvents();
        QCOMPARE(TurnBudget::sliceNs(2'000'000), 2'000'000);
        QVERIFY(TurnBudget::sliceNs(TurnBudget::turnNs * 2) <= TurnBudget::turnNs);
    }

    void otherThreadsAreNotHeldBack()
    {
        QCoreApplication::processEvents();
        QElapsedTimer busy;
        busy.start();
        (void)TurnBudget::sliceNs(1);
        while (busy.nsecsElapsed() < TurnBudget::turnNs + 1'000'000) {
        }
        std::optional<qint64> onWorker;
        QThread *worker = QThread::create([&onWorker] { onWorker = TurnBudget::sliceNs(3'000'000); });
        worker->start();
        QVERIFY(worker->wait(10000));
        delete worker;
        QCOMPARE(onWorker, std::optional<qint64>(3'000'000));
    }
};

QTEST_GUILESS_MAIN(TestTurnBudget)
#include "tst_turn_budget.moc"
