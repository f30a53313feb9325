// The duplicate check's look-up of a data file: whichever way it came to hold the file (built on
// the thread, followed record by record, told of the records just written), it names for every
// key the first record that holds it, as a plain scan of the file by the key rule does: kapan,
// lot and serial without regard to case, leading blanks and anything past the seventh character.
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <pthread.h>
#include <thread>

#include "base/record_file.h"
#include "base/result_record.h"
#include "records/data_file_keys.h"
#include "records/records_services.h"
#include "test_support.h"

namespace {

using records::DataFileKeys;

struct Stone {
    QString Kapan, Lot, Serial;
};

QByteArray RecordOf(const Stone& s) {
    ResultRecord r;
    r.SetWhole(0, s.Kapan);
    r.SetWhole(1, s.Lot);
    r.SetWhole(2, s.Serial);
    return r.Bytes();
}

void WriteStones(const QString& path, const std::vector<Stone>& stones, bool append = false) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::Truncate)));
    QByteArray bytes;
    for (const Stone& s : stones) bytes += RecordOf(s);
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The reference: the key rule applied to the fields as text (RecordKey), the first record of each.
QHash<QString, int64_t> FirstOfEachKey(const std::vector<Stone>& stones) {
    QHash<QString, int64_t> first;
    for (size_t i = 0; i < stones.size(); ++i) {
        const QByteArray r = RecordOf(stones[i]);
        const QString key = RecordKey(ResultRecord::FieldOf(r, 0)) + RecordKey(ResultRecord::FieldOf(r, 1)) +
                            RecordKey(ResultRecord::FieldOf(r, 2));
        if (!first.contains(key)) first.insert(key, int64_t(i + 1));
    }
    return first;
}

// The ways a look-up comes to hold the whole file.
enum class Way { BuiltThenFollowed, FollowedOnly, BuiltThenWritten };

std::shared_ptr<DataFileKeys> LookUp(Way way, const QString& path, const std::vector<Stone>& stones,
                                     size_t builtOn) {
    const std::atomic<bool> stop{false};
    std::shared_ptr<DataFileKeys> keys;
    RecordFile file;
    switch (way) {
    case Way::FollowedOnly:
        WriteStones(path, stones);
        keys = std::make_shared<DataFileKeys>();
        EXPECT_TRUE(file.Open(path, resultrec::RecordLength, RecordFile::Mode::ReadOnly));
        EXPECT_TRUE(keys->Follow(path, file));
        break;
    case Way::BuiltThenFollowed:
    case Way::BuiltThenWritten: {
        // Built on the first stones, then the rest are appended by other stations (followed) or
        // by this one (written).
        WriteStones(path, {stones.begin(), stones.begin() + std::ptrdiff_t(builtOn)});
        keys = DataFileKeys::Build(path, stop);
        if (!keys) return nullptr;
        EXPECT_EQ(keys->Records(), int64_t(builtOn) - 1);
        EXPECT_TRUE(file.Open(path, resultrec::RecordLength, RecordFile::Mode::ReadOnly));
        EXPECT_TRUE(keys->Follow(path, file));
        if (way == Way::BuiltThenFollowed) {
            WriteStones(path, {stones.begin() + std::ptrdiff_t(builtOn), stones.end()}, true);
            EXPECT_TRUE(keys->Follow(path, file));
        } else {
            for (size_t i = builtOn; i < stones.size(); ++i) {
                WriteStones(path, {stones[i]}, true);
                keys->Wrote(int64_t(i + 1), DataFileKeys::KeyOfRecord(RecordOf(stones[i])));
            }
        }
        break;
    }
    }
    return keys;
}

const char* NameOf(Way way) {
    switch (way) {
    case Way::BuiltThenFollowed: return "built, then followed";
    case Way::FollowedOnly: return "followed only";
    case Way::BuiltThenWritten: return "built, then written";
    }
    return "";
}

}  // namespace

TEST(DataFileKeys, NamesTheFirstRecordOfEachKeyByTheKeyRule) {
    const std::vector<Stone> stones = {
        {"k1", "l1", "1"},                                    // 1
        {"K1", "L1", "1"},                                    // 2: record 1 in other case
        {"", "", ""},                                         // 3: no key typed
        {"", "", ""},                                         // 4: again
        {"  k2", "L1", "2"},                                  // 5: leading blanks
        {"K2", "L1", "2"},                                    // 6: record 5 without them
        {"ABCDEFGH", "L1", "3"},                              // 7: only seven characters count
        {"ABCDEFGX", "L1", "3"},                              // 8: the same key as record 7
        {QString::fromUtf8("\xc3\xa9t\xc3\xa9"), "L1", "4"},  // 9: "été", Windows-1252 bytes
        {QString::fromUtf8("\xc3\x89T\xc3\x89"), "L1", "4"},  // 10: "ÉTÉ", record 9 in capitals
        {"K3", "", "5"},                                      // 11: one field empty
        {"K3", "L3", "5"},                                    // 12
        {"K1", "L1", "10"},                                   // 13
    };
    struct Query {
        QString Kapan, Lot, Serial;
        int64_t First;  // by hand
    };
    const std::vector<Query> queries = {
        {"K1", "L1", "1", 1},
        {"k1", "l1", "1", 1},
        {"", "", "", 3},
        {"k2", "l1", "2", 5},
        {"   K2", "L1", "2", 5},
        {"abcdefg", "l1", "3", 7},
        {"ABCDEFGZZZ", "L1", "3", 7},
        {QString::fromUtf8("\xc3\x89t\xc3\xa9"), "l1", "4", 9},
        {"K3", "", "5", 11},
        {"k3", "l3", "5", 12},
        {"K1", "L1", "10", 13},
        {"K1", "L1", "100", 0},
        {"K3", "L", "5", 0},
        {"", "", "1", 0},
        {"ABCDEF", "L1", "3", 0},
    };
    const QHash<QString, int64_t> reference = FirstOfEachKey(stones);
    for (Way way : {Way::BuiltThenFollowed, Way::FollowedOnly, Way::BuiltThenWritten}) {
        SCOPED_TRACE(NameOf(way));
        QTemporaryDir dir;
        const QString path = dir.filePath("stones.dpf");
        const auto keys = LookUp(way, path, stones, 6);
        ASSERT_TRUE(keys);
        EXPECT_EQ(keys->Records(), int64_t(stones.size()));
        RecordFile file;
        ASSERT_TRUE(file.Open(path, resultrec::RecordLength, RecordFile::Mode::ReadOnly));
        for (const Query& q : queries) {
            const QString key = DataFileKeys::KeyOf(q.Kapan, q.Lot, q.Serial);
            SCOPED_TRACE(key.toStdString());
            EXPECT_EQ(keys->Find(file, key), q.First);
            EXPECT_EQ(keys->Find(file, key), reference.value(key, 0));
        }
    }
}

TEST(DataFileKeys, AFileOfThousandsOfRecordsWithRepeatedKeysAgreesWithAPlainScan) {
    // 6000 stones over 4000 keys (records 4001-6000 repeat the keys of 1-2000), and 20 000 keys
    // no record holds: among so many some share the part of their hash that the look-up keeps,
    // and the file must tell them apart. More records come after the build than the look-up keeps
    // unsorted.
    std::vector<Stone> stones;
    for (int i = 0; i < 6000; ++i) {
        const int k = i % 4000;
        stones.push_back({QString("K%1").arg(k % 97), QString("l%1").arg(k / 97), QString::number(k)});
    }
    const QHash<QString, int64_t> reference = FirstOfEachKey(stones);
    std::vector<QString> asked;
    for (int k = 0; k < 4000; ++k)
        asked.push_back(
            DataFileKeys::KeyOf(QString("k%1").arg(k % 97), QString("L%1").arg(k / 97), QString::number(k)));
    for (int k = 0; k < 20000; ++k)
        asked.push_back(
            DataFileKeys::KeyOf(QString("K%1").arg(k % 89), QString("L%1").arg(k % 7), QString::number(k)));
    for (Way way : {Way::BuiltThenFollowed, Way::FollowedOnly, Way::BuiltThenWritten}) {
        SCOPED_TRACE(NameOf(way));
        QTemporaryDir dir;
        const QString path = dir.filePath("stones.dpf");
        const auto keys = LookUp(way, path, stones, 1000);
        ASSERT_TRUE(keys);
        // One flat table: 8 bytes a record and room for the records saved after the build.
        EXPECT_LE(keys->MemoryBytes(), size_t(8 * (6000 + 2 * 4096)));
        RecordFile file;
        ASSERT_TRUE(file.Open(path, resultrec::RecordLength, RecordFile::Mode::ReadOnly));
        int wrong = 0;
        for (const QString& key : asked)
            if (keys->Find(file, key) != reference.value(key, 0) && ++wrong <= 5)
                ADD_FAILURE() << key.toStdString() << ": " << keys->Find(file, key) << " instead of "
                              << reference.value(key, 0);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(DataFileKeys, AFileCutShortWhileTheBuildReadsItGivesNoLookUpAndNoCrash) {
    QTemporaryDir dir;
    const QString path = dir.filePath("stones.dpf");
    std::vector<Stone> stones;
    for (int i = 0; i < 200; ++i) stones.push_back({"K", "L", QString::number(i)});
    WriteStones(path, stones);
    const std::atomic<bool> stop{false};
    // Another program cuts the file to its first record once the build has taken its length:
    // the pages past the new end are gone from under the build's mapping.
    const auto keys =
        DataFileKeys::Build(path, stop, [&] { ASSERT_TRUE(QFile::resize(path, resultrec::RecordLength)); });
    EXPECT_FALSE(keys);
    // The file as it stands now builds again.
    const auto again = DataFileKeys::Build(path, stop);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Records(), 0);
}

namespace {

// Writes a stone over record `number` in place, as another program would.
void WriteOver(const QString& path, int64_t number, const Stone& stone) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek((number - 1) * resultrec::RecordLength));
    ASSERT_EQ(f.write(RecordOf(stone)), resultrec::RecordLength);
}

// Calls check(c, path, keys) for each case and each way a look-up comes to hold `stones` (built on
// the first `builtOn`), on a file of its own each time.
template <class Case, size_t N, class Check>
void ForEachWayAndCase(const std::vector<Stone>& stones, size_t builtOn, const Case (&cases)[N],
                       const Check& check) {
    for (Way way : {Way::BuiltThenFollowed, Way::FollowedOnly, Way::BuiltThenWritten}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(NameOf(way)) + ", " + c.Name);
            QTemporaryDir dir;
            const QString path = dir.filePath("stones.dpf");
            const auto keys = LookUp(way, path, stones, builtOn);
            ASSERT_TRUE(keys);
            check(c, path, *keys);
        }
    }
}

}  // namespace

TEST(DataFileKeys, ARecordWrittenOverInPlaceFromOutsideIsSeenAtTheNextLook) {
    // Five stones, then another program writes a stone of a new key over one of them (and maybe
    // appends one); the look-up, however it came to hold the file, names the new key's record and
    // no longer the old key's. (A file that grew is followed from its new records on; what shows
    // that more than an append happened is its first or last record read.)
    const std::vector<Stone> stones = {{"K", "L", "1"}, {"K", "L", "2"}, {"K", "L", "3"},
                                       {"K", "L", "4"}, {"K", "L", "5"}};
    const Stone other{"H2K", "L1", "2"};
    const struct Case {
        const char* Name;
        int64_t Over;  // the record written over
        bool Appended;
    } cases[] = {
        {"record 3", 3, false},
        {"the first record", 1, false},
        {"the first record, and one appended", 1, true},
        {"the last record", 5, false},
        {"the last record, and one appended", 5, true},
    };
    ForEachWayAndCase(stones, 3, cases, [&](const Case& c, const QString& path, DataFileKeys& keys) {
        RecordFile file;
        ASSERT_TRUE(file.Open(path, resultrec::RecordLength, RecordFile::Mode::ReadOnly));
        ASSERT_TRUE(keys.Follow(path, file));
        ASSERT_TRUE(WaitPastLastChange(path));
        WriteOver(path, c.Over, other);
        if (c.Appended) WriteStones(path, {{"K", "L", "6"}}, true);

        ASSERT_TRUE(keys.Follow(path, file));
        EXPECT_EQ(keys.Records(), c.Appended ? 6 : 5);
        EXPECT_EQ(keys.Find(file, DataFileKeys::KeyOf("h2k", "l1", "2")), c.Over);
        const Stone& was = stones[size_t(c.Over - 1)];
        EXPECT_EQ(keys.Find(file, DataFileKeys::KeyOf(was.Kapan, was.Lot, was.Serial)), 0);
        EXPECT_EQ(keys.Find(file, DataFileKeys::KeyOf("K", "L", "6")), c.Appended ? 6 : 0);
    });
}

namespace {

std::atomic<int> busSignalsHandled{0};

extern "C" void CountBusSignal(int, siginfo_t*, void*) { busSignalsHandled.fetch_add(1); }

}  // namespace

// The child of the signal case: with a SIGBUS handler of its own, builds the look-up of the file it
// is given again and again while another thread sends this thread SIGBUS, as `kill -BUS` does;
// prints how many builds failed and how many signals its handler saw.
TEST(DataFileKeysChild, BuildsWhileSIGBUSIsSent) {
    const QString path = qEnvironmentVariable("STATION_KEYS_SIGNAL_FILE");
    if (path.isEmpty()) GTEST_SKIP() << "runs only as a child of the signal case";
    struct sigaction action = {};
    action.sa_sigaction = CountBusSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGBUS, &action, nullptr), 0);
    const pthread_t builder = pthread_self();
    std::atomic<bool> done{false};
    int sent = 0;
    std::thread sender([&] {
        while (!done.load()) {
            pthread_kill(builder, SIGBUS);
            ++sent;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    const std::atomic<bool> stop{false};
    int failed = 0;
    for (int i = 0; i < 30; ++i)
        if (const auto keys = DataFileKeys::Build(path, stop); !keys || keys->Records() != 9999) ++failed;
    done = true;
    sender.join();
    std::printf("builds failed %d, signals sent %d, handled %d\n", failed, sent, busSignalsHandled.load());
}

TEST(DataFileKeys, ASIGBUSSentFromOutsideGoesToTheProgramsOwnHandlerAndSpoilsNoBuild) {
    // A SIGBUS that a program sends (kill -BUS) is not the look-up's to take: the station's own
    // handling of it (here a handler that counts) gets every one, and no build fails for it.
    QTemporaryDir dir;
    const QString path = dir.filePath("stones.dpf");
    std::vector<Stone> stones;
    for (int i = 0; i < 10000; ++i) stones.push_back({"K", "L", QString::number(i)});
    WriteStones(path, stones);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("STATION_KEYS_SIGNAL_FILE", path);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=DataFileKeysChild.BuildsWhileSIGBUSIsSent"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
    const QRegularExpressionMatch m =
        QRegularExpression("builds failed (\\d+), signals sent (\\d+), handled (\\d+)").match(out);
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    EXPECT_EQ(m.captured(1).toInt(), 0) << out.toStdString();
    // Signals sent while one is pending merge into it, so fewer may be handled than sent.
    EXPECT_GT(m.captured(3).toInt(), 0) << out.toStdString();
}

TEST(DataFileKeys, AFileThatOnlyGrewIsReadFromItsNewRecordsOnAndOneChangedOtherwiseIsReadWhole) {
    // A thousand stones followed, then the file changes; the next look reads only the records
    // another station appended, or the whole file when it changed in any other way, and in each
    // case names the records as a plain scan of the file would.
    constexpr int64_t Held = 1000;
    constexpr int64_t Record = resultrec::RecordLength;
    std::vector<Stone> stones;
    for (int64_t i = 1; i <= Held; ++i) stones.push_back({"K", "L", QString::number(i)});
    enum class Change { Appended, WrittenOver, Cut, Replaced, FirstOverAndAppended };
    const struct Case {
        const char* Name;
        Change Made;
        int64_t Records;  // the file's records afterwards
        bool Whole;       // read whole again
        Stone Asked;      // a stone to look up afterwards,
        int64_t Found;    // and its record (by hand)
    } cases[] = {
        {"3 appended by another station", Change::Appended, Held + 3, false, {"n", "l", "2"}, Held + 2},
        {"record 500 written over in place", Change::WrittenOver, Held, true, {"h2k", "l1", "2"}, 500},
        {"cut by one record", Change::Cut, Held - 1, true, {"K", "L", "1000"}, 0},
        {"replaced by a longer file", Change::Replaced, Held + 1, true, {"R", "L", "7"}, 7},
        {"record 1 over, 1 appended", Change::FirstOverAndAppended, Held + 1, true, {"h2k", "l1", "2"}, 1},
    };
    auto make = [&](Change change, const QString& path) {
        switch (change) {
        case Change::Appended:
            return WriteStones(path, {{"N", "L", "1"}, {"N", "L", "2"}, {"N", "L", "3"}}, true);
        case Change::WrittenOver: return WriteOver(path, 500, {"H2K", "L1", "2"});
        case Change::Cut: ASSERT_TRUE(QFile::resize(path, (Held - 1) * Record)); return;
        case Change::Replaced: {
            std::vector<Stone> other;
            for (int64_t i = 1; i <= Held + 1; ++i) other.push_back({"R", "L", QString::number(i)});
            WriteStones(path + ".new", other);
            ASSERT_TRUE(::rename(QFile::encodeName(path + ".new").constData(),
                                 QFile::encodeName(path).constData()) == 0);
            return;
        }
        case Change::FirstOverAndAppended:
            WriteOver(path, 1, {"H2K", "L1", "2"});
            return WriteStones(path, {{"N", "L", "1"}}, true);
        }
    };
    ForEachWayAndCase(stones, 600, cases, [&](const Case& c, const QString& path, DataFileKeys& keys) {
        ASSERT_EQ(keys.Records(), Held);
        ASSERT_TRUE(WaitPastLastChange(path));
        ASSERT_NO_FATAL_FAILURE(make(c.Made, path));
        const int64_t before = keys.BytesRead();
        // Opened anew, as each save opens the data file.
        RecordFile file;
        ASSERT_TRUE(file.Open(path, resultrec::RecordLength, RecordFile::Mode::ReadOnly));
        ASSERT_TRUE(keys.Follow(path, file));
        const int64_t read = keys.BytesRead() - before;
        if (c.Whole)
            EXPECT_GE(read, (c.Records - 1) * Record);
        else
            EXPECT_LE(read, (c.Records - Held + 2) * Record);  // the new records, the first and the last
        EXPECT_EQ(keys.Records(), c.Records);
        EXPECT_EQ(keys.Find(file, DataFileKeys::KeyOf(c.Asked.Kapan, c.Asked.Lot, c.Asked.Serial)), c.Found);
        // A look with nothing changed reads no record again but the first and the last.
        const int64_t settled = keys.BytesRead();
        ASSERT_TRUE(keys.Follow(path, file));
        EXPECT_LE(keys.BytesRead() - settled, 2 * Record);
    });
}
