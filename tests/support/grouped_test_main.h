#pragma once
// The folder's moc collection file (empty: the test sources include their own moc output) is
// compiled with KAVENDA_NOT_A_TEST_SOURCE, so it does not parse QtTest for nothing.
#ifndef KAVENDA_NOT_A_TEST_SOURCE
// The test classes of one tests/ folder are linked into one program, and the class to run is named
// on its command line (see test_runner.cpp). Test sources keep Qt's usual QTEST_MAIN and
// QTEST_GUILESS_MAIN: this header is included ahead of every test source, so both macros expand to
// the registration below instead of a main() of their own. The body is what Qt's own main() does.
// qfloat16 complete before QtTest declares its comparisons: otherwise a QCOMPARE of two JSON values
// asks whether the JSON type converts to an incomplete qfloat16, which is a hard error.
#include <QtCore/qfloat16.h>
#include <QtTest/qtest.h>

namespace kavenda::test {
using TestMain = int (*)(int argc, char *argv[]);
// Adds a test class under its class name; returns a dummy so it can initialise a static.
int registerTestMain(const char *className, TestMain main);
} // namespace kavenda::test

#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                        \
    static int kavendaTestMain_##TestObject(int argc, char *argv[])                                \
    {                                                                                              \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                         \
        __VA_ARGS__                                                                                \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }                                                                                              \
    [[maybe_unused]] static const int kavendaTestRegistered_##TestObject =                         \
        ::kavenda::test::registerTestMain(#TestObject, &kavendaTestMain_##TestObject);
#endif // KAVENDA_NOT_A_TEST_SOURCE
