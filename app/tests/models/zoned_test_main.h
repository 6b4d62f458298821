#pragma once

#include <QFile>
#include <QTest>
#include <QTimeZone>
#include <cstdio>
#include <ctime>

// A QTest main that fixes the local time zone before anything reads the clock, so results on
// local dates do not depend on the machine's zone. Needs the tz database (package tzdata).
#define DOMIVO_ZONED_TEST_MAIN(TestClass, zone)                                                    \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        if (!QFile::exists(QStringLiteral("/usr/share/zoneinfo/" zone))) {                         \
            std::fprintf(stderr, "time zone data for %s is missing (install tzdata)\n", zone);     \
            return 1;                                                                              \
        }                                                                                          \
        qputenv("TZ", zone);                                                                       \
        tzset();                                                                                   \
        QCoreApplication app(argc, argv);                                                          \
        if (QTimeZone::systemTimeZoneId() != QByteArrayLiteral(zone)) {                            \
            std::fprintf(stderr, "could not switch the local time zone to %s\n", zone);            \
            return 1;                                                                              \
        }                                                                                          \
        TestClass tc;                                                                              \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
