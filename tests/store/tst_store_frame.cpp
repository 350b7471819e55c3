#include <QtTest>

#include <nlohmann/json.hpp>

// Keeps the ordered JSON promise every stored file relies on.
class TestStoreFrame : public QObject {
    Q_OBJECT
private slots:
    void orderedJsonKeepsKeyOrderAndNumberForms() {
        auto doc = nlohmann::ordered_json::parse(R"({"z":1,"a":80.0,"m":"x"})");
        QCOMPARE(QString::fromStdString(doc.dump()), QStringLiteral(R"({"z":1,"a":80.0,"m":"x"})"));
    }
};

QTEST_GUILESS_MAIN(TestStoreFrame)
#include "tst_store_frame.moc"
