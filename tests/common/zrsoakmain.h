#pragma once
// The main function of a soak: Qt Test's per-function watchdog follows the soak's
// own length (read from `secondsVariable`, `defaultSeconds` without it) plus
// `marginSeconds`, and the log is never cut by Qt Test's message limit, so a long
// run by hand ends by itself and prints everything it saw.
#include <QApplication>
#include <QByteArray>
#include <QtTest>

#include <climits>
#include <vector>

namespace ZRSoakMain {

inline int seconds(const char* variable, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(variable, &ok);
    return ok && value >= 0 ? value : fallback;
}

template <typename Test>
int run(int argc, char** argv, const char* secondsVariable, int defaultSeconds, int marginSeconds)
{
    // Read once, when the first test function starts: set before qExec.
    const qint64 watchdogMs = (qint64(seconds(secondsVariable, defaultSeconds)) + marginSeconds) * 1000;
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(qMin<qint64>(watchdogMs, INT_MAX)));
    // Said once, so that a long run's log shows the limit it runs under.
    qInfo("each test function's watchdog: %s ms; messages: unlimited", qgetenv("QTEST_FUNCTION_TIMEOUT").constData());
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    std::vector<char*> args(argv, argv + argc);
    static char maxWarnings[] = "-maxwarnings";
    static char unlimited[] = "0";
    args.push_back(maxWarnings);
    args.push_back(unlimited);
    Test test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, int(args.size()), args.data());
}

} // namespace ZRSoakMain

#define ZR_SOAK_MAIN(TestObject, secondsVariable, defaultSeconds, marginSeconds)                                     \
    int main(int argc, char** argv)                                                                                   \
    {                                                                                                                 \
        return ZRSoakMain::run<TestObject>(argc, argv, secondsVariable, defaultSeconds, marginSeconds);              \
    }
