// The diagnostic log: "[log]" levels per room, one timed line per message, a file kept to its
// size by turning it into "station.log.1".
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include "platform/platform_services.h"

namespace {

QString ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

StationIni IniOf(const QTemporaryDir& dir, const QByteArray& text) {
    QFile f(dir.filePath("station.ini"));
    f.open(QIODevice::WriteOnly);
    f.write(text);
    f.close();
    return StationIni::Read(dir.path());
}

}  // namespace

TEST(DiagnosticLog, LevelsOfStationIniChooseWhatIsWritten) {
    struct Case {
        const char* Ini;
        const char* Written;  // of: app debug, app info, app warning, records debug, records info
        bool Problem;
    };
    const Case cases[] = {
        {"", "-++-+", false},  // info and above
        {"[log]\nlevel=warning\n", "--+--", false},
        {"[log]\nlevel=warning\nrecords=debug\n", "--+++", false},
        {"[log]\nlevel=debug\napp=critical\n", "---++", false},
        {"[log]\nlevel=off\n", "-----", false},
        {"[log]\nlevel=loud\n", "-++-+", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Ini);
        QTemporaryDir dir;
        QStringList problems;
        const StationIni ini = IniOf(dir, c.Ini);
        ASSERT_TRUE(diagnostic_log::Start(dir.path(), ini, &problems));
        qCDebug(AppLog) << "app debug";
        qCInfo(AppLog) << "app info";
        qCWarning(AppLog) << "app warning";
        qCDebug(RecordsLog) << "records debug";
        qCInfo(RecordsLog) << "records info";
        diagnostic_log::Stop();
        const QString log = ReadText(dir.filePath("station.log"));
        const QString expected = c.Written;
        const char* names[] = {"app debug", "app info", "app warning", "records debug", "records info"};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(log.contains(names[i]), expected[i] == '+') << names[i];
        EXPECT_TRUE(problems.isEmpty());
        // A level that is none is named as station.ini is read, and its default stands.
        ASSERT_EQ(ini.Problems.size(), c.Problem ? 1 : 0);
        if (c.Problem)
            EXPECT_TRUE(ini.Problems[0].contains("\"level=loud\" is not used: [log] level takes debug, info, warning, "
                                                 "critical or off; it keeps its default, info"))
                << ini.Problems[0].toStdString();
    }
}

TEST(DiagnosticLog, EachMessageIsOneLineOfItsRoomTimedInIso8601WithTheOffset) {
    // Zones east and west of UTC, one with a half hour, and UTC itself: the offset is the one of
    // that moment, so lines of stations in other zones compare.
    const struct {
        const char* Zone;
        const char* Offset;
    } zones[] = {{"UTC0", "+00:00"}, {"EST5", "-05:00"}, {"IST-5:30", "+05:30"}, {"CET-1", "+01:00"}};
    const QByteArray before = qgetenv("TZ");
    for (const auto& z : zones) {
        SCOPED_TRACE(z.Zone);
        qputenv("TZ", z.Zone);
        tzset();
        QTemporaryDir dir;
        ASSERT_TRUE(diagnostic_log::Start(dir.path(), StationIni(), nullptr));
        const QDateTime from = QDateTime::currentDateTimeUtc().addMSecs(-1);
        qCWarning(RecordsLog).noquote() << "first line\r\nsecond line";
        const QDateTime to = QDateTime::currentDateTimeUtc().addMSecs(1);
        diagnostic_log::Stop();
        const QString log = ReadText(dir.filePath("station.log"));
        static const QRegularExpression line(
            R"(^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}([+-]\d\d:\d\d)) warning station\.records: first line / second line\n$)");
        const QRegularExpressionMatch m = line.match(log);
        ASSERT_TRUE(m.hasMatch()) << log.toStdString();
        EXPECT_EQ(m.captured(2), z.Offset);
        // The time with its offset is the moment of the message.
        const QDateTime at = QDateTime::fromString(m.captured(1), Qt::ISODateWithMs);
        ASSERT_TRUE(at.isValid()) << m.captured(1).toStdString();
        EXPECT_TRUE(at >= from && at <= to) << m.captured(1).toStdString();
    }
    if (before.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", before);
    tzset();
}

TEST(DiagnosticLog, TheFileIsKeptToItsSizeByTurningItIntoAnOlderOne) {
    QTemporaryDir dir;
    constexpr qint64 Max = 2000;
    ASSERT_TRUE(diagnostic_log::Start(dir.path(), StationIni(), nullptr, Max));
    const QString filler(60, 'x');
    for (int i = 1; i <= 200; ++i)
        qCInfo(AppLog).noquote() << QString("line %1").arg(i, 3, 10, QChar('0')) << filler;
    diagnostic_log::Stop();
    const QString log = ReadText(dir.filePath("station.log"));
    const QString older = ReadText(dir.filePath("station.log.1"));
    // A line is about 120 bytes: each file holds at most its size and the line that passed it.
    EXPECT_LE(log.size(), Max + 130);
    EXPECT_LE(older.size(), Max + 130);
    EXPECT_GT(older.size(), Max);
    EXPECT_TRUE(log.contains("line 200"));
    EXPECT_FALSE(log.contains("line 001") || older.contains("line 001"));
    EXPECT_FALSE(QFile::exists(dir.filePath("station.log.2")));
    // Nothing is lost between the two: the older file ends where the newer one begins.
    const int lastOld = older.section("line ", -1).left(3).toInt();
    const int firstNew = log.section("line ", 1, 1).left(3).toInt();
    EXPECT_EQ(firstNew, lastOld + 1);
}

TEST(DiagnosticLog, ANamedPipeInPlaceOfTheFileIsNotOpenedAndIsNamed) {
    QTemporaryDir dir;
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("station.log")).constData(), 0644), 0);
    QStringList problems;
    // Opening the pipe for writing would wait for a reader that never comes.
    EXPECT_FALSE(diagnostic_log::Start(dir.path(), StationIni(), &problems));
    diagnostic_log::Stop();
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].startsWith("\"station.log\": it cannot be written")) << problems[0].toStdString();
}
