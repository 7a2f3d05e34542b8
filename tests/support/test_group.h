#pragma once

// Put before every test source of a test program that holds several (a group: the tests of one folder, compiled
// together). QTEST_MAIN and QTEST_GUILESS_MAIN then register their test class under its file's name instead of
// defining main; the group's main runs the one test named by its first argument, so that each test still runs
// alone, in a process of its own, with the application object its macro asks for.
#include <QTest>

namespace TestGroup {

using Runner = int (*)(int argc, char* argv[]);

// sourceFile: the test's source (__FILE__); the test is named after it without "tst_" and ".cpp".
bool add(const char* sourceFile, Runner runner);

} // namespace TestGroup

#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                                            \
    namespace {                                                                                                        \
    int run##TestObject(int argc, char* argv[]) {                                                                      \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                             \
        __VA_ARGS__                                                                                                    \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }                                                                                                                  \
    const bool registered##TestObject = TestGroup::add(__FILE__, &run##TestObject);                                    \
    }
