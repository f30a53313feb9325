// Several stations on one shared data file: each a process of its own (this test program started
// again in a station role).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>

#include "base/record_file.h"
#include "base/result_record.h"
#include "records/data_file_keys.h"
#include "records/database_services.h"
#include "records/records_services.h"
#include "record_fixture.h"
#include "test_support.h"

namespace {

// A station whose data file "shared.dpf" lies in the shared folder `lan`.
void UseSharedDataFile(TestStation& ts, const QString& lan) {
    ts.WriteFile("station.ini", ("[records]\nlan_folder=" + lan + "\n").toUtf8());
    Station& st = *ts;
    fixtures::SetRecordStone(st);
    st.definitions.FileDefinition.DataFileName = "shared";
    auto& g = st.definitions.GeneralSettings;
    g[42] = 1;  // the data file in the shared folder
    g[44] = 1;  // save without asking
    g[45] = 0;
    g[26] = 0;
    g[34] = 0;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Starts this program again in a station role.
std::unique_ptr<QProcess> StartStation(const QString& role, const QString& lan, const QString& kapan = {}) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("STATION_ROLE", role);
    env.insert("STATION_LAN", lan);
    env.insert("STATION_KAPAN", kapan);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=StationRole.Run"});
    return p;
}

}  // namespace

// The station roles; skipped unless this program was started in one.
TEST(StationRole, Run) {
    const QString role = qEnvironmentVariable("STATION_ROLE");
    const QString lan = qEnvironmentVariable("STATION_LAN");
    if (role.isEmpty()) GTEST_SKIP() << "started only by the tests below";
    if (role == "hold") {
        // Holds the lock of the data file until told to let go.
        RecordFile f;
        ASSERT_TRUE(f.Open(lan + "/shared.dpf", 2008, RecordFile::Mode::ReadWrite));
        RecordFile::FileLock lock(f);
        ASSERT_TRUE(lock.Locked());
        QFile(lan + "/held").open(QIODevice::WriteOnly);
        for (int i = 0; i < 3000 && !QFile::exists(lan + "/release"); ++i) QThread::msleep(10);
        return;
    }
    if (role == "write") {
        // Writes one record as a station does, under the lock, in two halves with a pause between.
        RecordFile f;
        ASSERT_TRUE(f.Open(lan + "/shared.dpf", 2008, RecordFile::Mode::ReadWrite));
        RecordFile::FileLock lock(f);
        ASSERT_TRUE(lock.Locked());
        QFile data(lan + "/shared.dpf");
        ASSERT_TRUE(data.open(QIODevice::Append));
        data.write(QByteArray(1000, 'x'));
        data.flush();
        QFile(lan + "/held").open(QIODevice::WriteOnly);
        QThread::msleep(500);
        data.write(QByteArray(1008, 'x'));
        return;
    }
    if (role == "save") {
        // Saves 100 stones of its own kapan, serials 1 to 100.
        TestStation ts;
        UseSharedDataFile(ts, lan);
        Station& st = *ts;
        st.records.Entry.TxtEntries[4] = qEnvironmentVariable("STATION_KAPAN");
        st.records.LockWaitMs = 20000;
        for (int i = 1; i <= 100; ++i) {
            st.records.Entry.TxtEntries[6] = QString::number(i);
            SaveResultRecord(st);
        }
        for (const auto& a : ts.Prompts().History) ADD_FAILURE() << a.Text.toStdString();
    }
}

TEST(SharedDataFile, AStationHoldingTheLockMakesTheSaveReportIt) {
    QTemporaryDir lan;
    TestStation ts;
    UseSharedDataFile(ts, lan.path());
    Station& st = *ts;
    st.definitions.GeneralSettings[26] = 1;  // Auto-In: the serial would advance
    st.records.LockWaitMs = 300;
    st.records.CurrentRecordNumber = 4;
    SaveResultRecord(st);  // record 1
    st.records.CurrentRecordNumber = 4;
    const QString serial = st.records.Entry.TxtEntries[6];
    const QByteArray before = ReadAll(lan.path() + "/shared.dpf");
    ASSERT_EQ(before.size(), 2008);
    const QStringList rowsBefore = FindValuesRecords(st, "k7a", "", "");

    auto holder = StartStation("hold", lan.path());
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(lan.path() + "/held"); }))
        << holder->readAll().toStdString();
    ts.Prompts().History.clear();
    SaveResultRecord(st);
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.contains("another station holds the data file"));
    EXPECT_EQ(st.records.CurrentRecordNumber, 4);
    EXPECT_EQ(st.records.Entry.TxtEntries[6], serial);
    EXPECT_EQ(FindValuesRecords(st, "k7a", "", ""), rowsBefore);
    EXPECT_EQ(ReadAll(lan.path() + "/shared.dpf"), before);

    // Once the other station lets go, the save goes through.
    QFile(lan.path() + "/release").open(QIODevice::WriteOnly);
    ASSERT_TRUE(holder->waitForFinished(20000));
    ts.Prompts().History.clear();
    SaveResultRecord(st);
    EXPECT_TRUE(ts.Prompts().History.empty());
    EXPECT_EQ(st.records.CurrentRecordNumber, 2);
}

TEST(SharedDataFile, ARecordAnotherStationIsWritingIsNoPartialRecord) {
    // While another station writes a record, the file's length lies inside that record: the
    // station waits for the write to end instead of reporting a damaged file.
    QTemporaryDir lan;
    TestStation ts;
    UseSharedDataFile(ts, lan.path());
    Station& st = *ts;
    SaveResultRecord(st);  // record 1
    auto writer = StartStation("write", lan.path());
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(lan.path() + "/held"); }))
        << writer->readAll().toStdString();
    ASSERT_EQ(ReadAll(lan.path() + "/shared.dpf").size(), 2008 + 1000);
    ts.Prompts().History.clear();
    OpenResultDataFile(st);
    EXPECT_TRUE(ts.Prompts().History.empty()) << ts.Prompts().History[0].Text.toStdString();
    EXPECT_EQ(st.records.DataFileRecordCount, 2);
    ASSERT_TRUE(writer->waitForFinished(20000));
    EXPECT_EQ(writer->exitCode(), 0) << writer->readAll().toStdString();
}

TEST(SharedDataFile, TwoStationsSavingAHundredStonesEachEndWithTwoHundredRecords) {
    QTemporaryDir lan;
    auto a = StartStation("save", lan.path(), "ka");
    auto b = StartStation("save", lan.path(), "kb");
    for (auto* p : {a.get(), b.get()}) {
        ASSERT_TRUE(p->waitForFinished(110000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
    }
    const QByteArray data = ReadAll(lan.path() + "/shared.dpf");
    ASSERT_EQ(data.size(), 200 * 2008);
    // Every stone once, each record numbered by its place.
    QSet<QString> stones;
    for (int n = 1; n <= 200; ++n) {
        const QByteArray r = data.mid((n - 1) * 2008, 2008);
        EXPECT_EQ(ResultRecord::FieldOf(r, 92).trimmed(), QString::number(n));
        stones.insert(ResultRecord::FieldOf(r, 0).trimmed() + "/" + ResultRecord::FieldOf(r, 2).trimmed());
    }
    EXPECT_EQ(stones.size(), 200);
    EXPECT_TRUE(stones.contains("KA/100") && stones.contains("KB/1"));
}

TEST(SharedDataFile, AStoneAnotherProgramWroteOverARecordInPlaceIsFoundByTheNextSave) {
    // Five stones saved; then another program writes serial 9 over record 3 of the shared file, in
    // place. This station's save of serial 9 finds that record and asks before replacing it,
    // instead of appending a second record of its key.
    QTemporaryDir lan;
    TestStation ts;
    UseSharedDataFile(ts, lan.path());
    Station& st = *ts;
    for (int serial = 1; serial <= 5; ++serial) {
        st.records.Entry.TxtEntries[6] = QString::number(serial);
        SaveResultRecord(st);
    }
    const QString path = lan.path() + "/shared.dpf";
    QByteArray data = ReadAll(path);
    ASSERT_EQ(data.size(), 5 * 2008);
    ASSERT_TRUE(ts.Prompts().History.empty()) << ts.Prompts().History[0].Text.toStdString();

    ASSERT_TRUE(WaitPastLastChange(path));
    ResultRecord written;
    written.SetBytes(data.mid(2 * 2008, 2008));
    written.SetWhole(2, u"9");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(2 * 2008));
        ASSERT_EQ(f.write(written.Bytes()), 2008);
    }

    ts.Prompts().Answers = {PromptAnswer::Yes};
    st.records.Entry.TxtEntries[6] = "9";
    SaveResultRecord(st);
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_EQ(ts.Prompts().History[0].Text, "Already Exists!! Do you want to replace ?");
    data = ReadAll(path);
    ASSERT_EQ(data.size(), 5 * 2008);
    QStringList serials;
    for (int n = 1; n <= 5; ++n) serials << ResultRecord::FieldOf(data.mid((n - 1) * 2008, 2008), 2).trimmed();
    EXPECT_EQ(serials, (QStringList{"1", "2", "9", "4", "5"}));
    EXPECT_EQ(st.records.CurrentRecordNumber, 3);
}

TEST(SharedDataFile, ASaveAfterAnotherStationsAppendReadsTheAppendedRecordNotTheWholeFile) {
    // A shared file of 500 stones; this station opens it and saves one, another station saves
    // another. This station's next save, of the other station's stone, finds it ("Already
    // Exists!!") having read a few records, not the 500 again.
    QTemporaryDir lan;
    const QString path = lan.path() + "/shared.dpf";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ResultRecord r;
        for (int n = 1; n <= 500; ++n) {
            r.SetWhole(0, u"OLD");
            r.SetWhole(2, QString::number(n));
            ASSERT_EQ(f.write(r.Bytes()), 2008);
        }
    }
    TestStation ts, other;
    UseSharedDataFile(ts, lan.path());
    UseSharedDataFile(other, lan.path());
    Station& st = *ts;
    OpenResultDataFile(st);
    st.records.Entry.TxtEntries[6] = "1";
    SaveResultRecord(st);
    ASSERT_EQ(st.records.CurrentRecordNumber, 501);
    (*other).records.Entry.TxtEntries[6] = "2";
    SaveResultRecord(*other);
    ASSERT_EQ((*other).records.CurrentRecordNumber, 502);
    ASSERT_TRUE(ts.Prompts().History.empty()) << ts.Prompts().History[0].Text.toStdString();

    ASSERT_TRUE(st.records.DataFileKeys);
    const int64_t before = st.records.DataFileKeys->BytesRead();
    ts.Prompts().Answers = {PromptAnswer::No};
    st.records.Entry.TxtEntries[6] = "2";
    SaveResultRecord(st);
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_EQ(ts.Prompts().History[0].Text, "Already Exists!! Do you want to replace ?");
    EXPECT_EQ(QFileInfo(path).size(), 502 * 2008);
    // The appended record, and the first and last records read checked at each look (before the
    // lock, under it, and under it again once the question was answered): 7 of the 502.
    EXPECT_LE(st.records.DataFileKeys->BytesRead() - before, 10 * 2008);
}
