// Saving a stone into the data file: questions, duplicate check, Auto-In serial, failures.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/app_services.h"
#include "records/data_file_keys.h"
#include "records/database_services.h"
#include "records/records_services.h"
#include "reports/reports_services.h"
#include "record_fixture.h"
#include "test_support.h"

namespace {

QByteArray FieldOf(const QByteArray& b, int i) { return b.mid(i * 8, 8); }
QByteArray FieldOfRecord(const QByteArray& file, int n, int i) {
    return FieldOf(file.mid((n - 1) * 2008, 2008), i);
}

// A stored stone; `number` (when above 0) in its field 92, so that two records of one key differ.
QByteArray StoredRecord(const QString& kapan, const QString& lot, const QString& serial, int number = 0) {
    ResultRecord r;
    r.SetCut7(0, kapan);
    r.SetCut7(1, lot);
    r.SetCut7(2, serial);
    if (number > 0) r.SetCut7(92, QString::number(number));
    return r.Bytes();
}

struct SaveStation {
    TestStation ts;
    Station& st = *ts;
    ScriptedPrompts& prompts = ts.Prompts();
    SaveStation() {
        fixtures::SetRecordStone(st);  // kapan "k7a", lot " l12", serial "5"
        st.definitions.FileDefinition.DataFileName = "stones  ";
        auto& g = st.definitions.GeneralSettings;
        g[44] = 1;  // no "Save ?"
        g[45] = 0;
        g[26] = 0;
        g[34] = 0;
        g[11] = 1;
    }
    void WriteData(const QList<QByteArray>& records, const QByteArray& tail = {}) {
        QByteArray all;
        for (const auto& r : records) all += r;
        ts.WriteFile("stones.dpf", all + tail);
    }
    QByteArray Data() const { return ts.ReadFile("stones.dpf"); }
    QByteArray HandOff() const { return ts.ReadFile("orvik.tmp"); }
};

std::vector<QString> TitlesAsked(const ScriptedPrompts& p) {
    std::vector<QString> t;
    for (const auto& a : p.History) t.push_back(a.Title);
    return t;
}

uint64_t InodeOf(const QString& path) {
    struct stat sb {};
    return ::stat(QFile::encodeName(path).constData(), &sb) == 0 ? uint64_t(sb.st_ino) : 0;
}

}  // namespace

TEST(SaveResultRecord, EmptyDataFileTakesTheStoneAsRecordOneUnchecked) {
    SaveStation s;
    s.WriteData({});
    SaveResultRecord(s.st);
    const QByteArray data = s.Data();
    ASSERT_EQ(data.size(), 2008);
    EXPECT_EQ(FieldOf(data, 92), "1       ");
    EXPECT_EQ(FieldOf(data, 0), "K7A     ");
    EXPECT_EQ(FieldOf(data, 2), "5       ");
    EXPECT_EQ(s.st.records.CurrentRecordNumber, 1);
    EXPECT_EQ(FieldOf(s.HandOff(), 92), "1       ");
    EXPECT_TRUE(s.prompts.History.empty());
    EXPECT_TRUE(s.st.records.SaveAcceptedFlag);
    // The stone's row went into the results database, and its number into the row box.
    EXPECT_EQ(FindValuesRecords(s.st, "k7a", "", ""), QStringList{"1"});
    EXPECT_EQ(s.st.records.Entry.TxtRec, "1");
}

TEST(SaveResultRecord, TheDataFileIsBackedUpOnceARunBeforeTheRunFirstWritesIntoIt) {
    SaveStation s;
    s.WriteData({StoredRecord("K1", "L1", "1")});
    const QByteArray atStart = s.Data();
    // Opening the file (start-up, the settings, the record keys) copies nothing.
    OpenResultDataFile(s.st);
    EXPECT_FALSE(QFile::exists(s.st.FilePath("zov/stones.dpf")));
    SaveResultRecord(s.st);
    EXPECT_EQ(s.ts.ReadFile("zov/stones.dpf"), atStart);
    EXPECT_TRUE(QFile::exists(s.st.FilePath("zov/stones.MDB")));
    s.st.records.Entry.TxtEntries[6] = "6";
    SaveResultRecord(s.st);
    OpenResultDataFile(s.st);
    EXPECT_EQ(s.Data().size(), 3 * 2008);
    EXPECT_EQ(s.ts.ReadFile("zov/stones.dpf"), atStart);
    // The next run backs up what this one left, at its own first save: a twin changed since
    // (one byte, the same length) is copied anew, an unchanged one left as it is.
    const QByteArray left = s.Data();
    ASSERT_FALSE(s.ts.ReadFile("stones.mdb").isEmpty());
    for (bool changed : {true, false}) {
        SCOPED_TRACE(changed ? "twin changed" : "twin as it was");
        QByteArray nowTwin = s.ts.ReadFile("stones.mdb");
        if (changed) {
            nowTwin[nowTwin.size() / 2] = char(nowTwin[nowTwin.size() / 2] ^ 0x5a);
            s.ts.WriteFile("stones.mdb", nowTwin);
        }
        const uint64_t twinCopy = InodeOf(s.st.FilePath("zov/stones.MDB"));
        const QByteArray before = s.Data();
        auto next = fixtures::NextRun(s.st);
        next->records.Entry.TxtEntries[6] = changed ? "7" : "8";
        SaveResultRecord(*next);
        EXPECT_EQ(s.ts.ReadFile("zov/stones.dpf"), before);
        EXPECT_EQ(s.ts.ReadFile("zov/stones.MDB"), nowTwin);
        EXPECT_EQ(InodeOf(s.st.FilePath("zov/stones.MDB")) == twinCopy, !changed);
    }
    EXPECT_EQ(s.Data().size(), 5 * 2008);
    EXPECT_EQ(s.Data().left(3 * 2008), left);
}

// Two stations whose data file is the same file of a shared folder.
struct SharedStations {
    QTemporaryDir shared;
    SaveStation a, b;
    SharedStations() {
        for (SaveStation* s : {&a, &b}) {
            s->ts.WriteFile("station.ini", ("[records]\nlan_folder=" + shared.path() + "\n").toUtf8());
            s->st.definitions.GeneralSettings[42] = 1;
        }
    }
    QString Path() const { return shared.path() + "/stones.dpf"; }
    QByteArray Data() const {
        QFile f(Path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void Write(const QByteArray& bytes, bool inPlace) {
        // In place: the same file written over; otherwise a new file renamed over the old one.
        QFile f(inPlace ? Path() : Path() + ".new");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        if (!inPlace) ASSERT_EQ(::rename(QFile::encodeName(Path() + ".new"), QFile::encodeName(Path())), 0);
    }
};

// A whole-file lock on the data file held by a handle of its own, as another station holds it
// while it writes (or while its "Already Exists!!" question is open).
struct HeldLock {
    int fd = -1;
    explicit HeldLock(const QString& path) {
        fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &fl) != 0) ADD_FAILURE() << "the lock could not be taken";
    }
    void Release() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    ~HeldLock() { Release(); }
};

// The files of the backup folder `zov` (of station `st`) other than the copy and its twin.
QStringList KeptCopies(const Station& st) {
    return QDir(st.FilePath("zov")).entryList({"stones-*.dpf"}, QDir::Files);
}

// The owner file of the copies in `zov` as a run leaves it that stopped while it wrote the copy.
void StoppedInItsBackup(TestStation& ts) {
    QList<QByteArray> lines = ts.ReadFile("zov/stones.owner").split('\n');
    for (QByteArray& line : lines)
        if (line.startsWith("copy=")) line = "copy=writing";
    ts.WriteFile("zov/stones.owner", lines.join('\n'));
}

TEST(SaveResultRecord, TheRunBackupIsTheDataFileAsTheRunFirstSaveFoundIt) {
    // Station a saves a sixth stone into the shared file of five (its run's backup: the five);
    // then, before a's next run, the file or the copy is changed as below. The next run's first
    // save backs up the file as it stands; a copy that held records the file no longer holds is
    // kept under a dated name and the operator told once; and a lock held by another station
    // ends the save in its own message, the backup left for the save that gets the lock.
    const QList<QByteArray> stored = {StoredRecord("K1", "L1", "1"), StoredRecord("K2", "L1", "2"),
                                      StoredRecord("K3", "L1", "3"), StoredRecord("K4", "L2", "4"),
                                      StoredRecord("K5", "L2", "5")};
    const QString told = "no longer holds what its backup held";
    struct Case {
        const char* Change;
        bool KeptAside;  // the old copy kept under a dated name, and the operator told
        bool InPlace;    // the copy only gets the records appended since (checked where set)
    };
    const std::vector<Case> cases = {
        {"nothing", false, true},
        {"another station replaces record 3", false, false},
        {"record 3 written over in place and nothing noted (a kill after the write)", false, false},
        {"record 1 written over in place and nothing noted", false, false},
        {"the copy ends in part of a record (a kill while it was appended)", false, true},
        {"the copy holds every record and part of one more, and nothing was appended since", false, true},
        {"the file cut short to 2 records", true, false},
        {"the file cut to 2 records and grown again by other stones", true, false},
        {"the file's last record written over by another stone", true, false},
        {"another station holds the file's lock at the first save", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Change);
        SharedStations s;
        {
            QFile f(s.Path());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            for (const auto& r : stored) f.write(r);
        }
        s.a.st.records.Entry.TxtEntries[6] = "6";
        SaveResultRecord(s.a.st);
        ASSERT_EQ(s.Data().size(), 6 * 2008);
        const QByteArray firstCopy = s.a.ts.ReadFile("zov/stones.dpf");
        ASSERT_EQ(firstCopy, s.Data().left(5 * 2008));

        const QString change = c.Change;
        QByteArray data = s.Data();
        if (change.startsWith("another station replaces")) {
            auto& boxes = s.b.st.records.Entry.TxtEntries;
            boxes[4] = "K3", boxes[5] = "L1", boxes[6] = "3";
            s.b.prompts.Answers = {PromptAnswer::Yes};
            SaveResultRecord(s.b.st);
            ASSERT_EQ(s.b.st.records.CurrentRecordNumber, 3);
        } else if (change.startsWith("record 3 written over")) {
            data.replace(2 * 2008, 2008, StoredRecord("K3", "L1", "3", 77));
            ASSERT_NO_FATAL_FAILURE(s.Write(data, true));
        } else if (change.startsWith("record 1 written over")) {
            data.replace(0, 2008, StoredRecord("K1", "L1", "1", 77));
            ASSERT_NO_FATAL_FAILURE(s.Write(data, true));
        } else if (change.startsWith("the copy ends")) {
            s.a.ts.WriteFile("zov/stones.dpf", firstCopy + data.mid(5 * 2008, 700));
            StoppedInItsBackup(s.a.ts);
        } else if (change.startsWith("the copy holds every record")) {
            s.a.ts.WriteFile("zov/stones.dpf", data + data.mid(2008, 700));
            StoppedInItsBackup(s.a.ts);
        } else if (change.startsWith("the file cut short")) {
            ASSERT_NO_FATAL_FAILURE(s.Write(data.left(2 * 2008), true));
        } else if (change.startsWith("the file cut to 2")) {
            QByteArray regrown = data.left(2 * 2008);
            for (int i = 1; i <= 4; ++i) regrown += StoredRecord("X" + QString::number(i), "L9", QString::number(i));
            ASSERT_NO_FATAL_FAILURE(s.Write(regrown, true));
        } else if (change.startsWith("the file's last record")) {
            data.replace(4 * 2008, 2008, StoredRecord("X5", "L9", "5"));
            ASSERT_NO_FATAL_FAILURE(s.Write(data, true));
        }
        const uint64_t copyInode = InodeOf(s.a.st.FilePath("zov/stones.dpf"));
        const QByteArray oldCopy = s.a.ts.ReadFile("zov/stones.dpf");

        auto next = fixtures::NextRun(s.a.st);
        next->records.Entry.TxtEntries[6] = "7";
        auto& prompts = static_cast<ScriptedPrompts&>(*next->platform.Ask);
        if (change.startsWith("another station holds")) {
            // The save gives up after its lock wait, in its own message, and backs up nothing.
            next->records.LockWaitMs = 300;
            HeldLock held(s.Path());
            std::promise<void> saved;
            std::thread releaser([&] {
                // Before the lock wait bounded the backup, the save waited for this release.
                saved.get_future().wait_for(std::chrono::seconds(20));
                held.Release();
            });
            const QByteArray atLock = s.Data();
            SaveResultRecord(*next);
            saved.set_value();
            releaser.join();
            EXPECT_EQ(TitlesAsked(prompts), std::vector<QString>{"Save"});
            if (!prompts.History.empty())
                EXPECT_EQ(prompts.History[0].Text, "The stone was not saved in the data file: another station "
                                                   "holds the data file; try again");
            EXPECT_EQ(s.Data(), atLock);
            EXPECT_EQ(s.a.ts.ReadFile("zov/stones.dpf"), oldCopy);
            prompts.History.clear();
        }
        const QByteArray before = s.Data();
        SaveResultRecord(*next);
        EXPECT_EQ(s.Data().size(), before.size() - before.size() % 2008 + 2008);
        EXPECT_EQ(s.a.ts.ReadFile("zov/stones.dpf"), before);
        EXPECT_FALSE(QFile::exists(s.a.st.FilePath("zov/stones.dpf.part")));
        int tellings = 0;
        for (const auto& asked : prompts.History) tellings += asked.Text.contains(told);
        const QStringList kept = KeptCopies(s.a.st);
        if (c.KeptAside) {
            EXPECT_EQ(tellings, 1);
            EXPECT_EQ(kept.size(), 1);
            if (!kept.isEmpty()) EXPECT_EQ(s.a.ts.ReadFile("zov/" + kept[0]), oldCopy);
        } else {
            EXPECT_TRUE(prompts.History.empty());
            EXPECT_TRUE(kept.isEmpty());
        }
        if (c.InPlace) EXPECT_EQ(InodeOf(s.a.st.FilePath("zov/stones.dpf")), copyInode);
        // A later save of the run backs up nothing more.
        const QByteArray copyNow = s.a.ts.ReadFile("zov/stones.dpf");
        next->records.Entry.TxtEntries[6] = "8";
        SaveResultRecord(*next);
        EXPECT_EQ(s.a.ts.ReadFile("zov/stones.dpf"), copyNow);
    }
}

// The main window's view as a backup sees it: what it showed while busy.
struct BusyRecorder : MainView {
    std::vector<QString>* shown;
    explicit BusyRecorder(std::vector<QString>* s) : shown(s) {}
    void ShowBusy(const QString& status) override { shown->push_back(status); }
};

TEST(SaveResultRecord, ABackupThatTakesLongShowsItIsCopyingUntilItIsDone) {
    for (int busyAfterMs : {0, 60000}) {
        SaveStation s;
        s.WriteData({StoredRecord("K1", "L1", "1"), StoredRecord("K2", "L1", "2")});
        std::vector<QString> shown;
        s.st.SetView(std::make_unique<BusyRecorder>(&shown));
        s.st.records.BackupBusyAfterMs = busyAfterMs;
        SaveResultRecord(s.st);
        ASSERT_EQ(s.Data().size(), 3 * 2008);
        if (busyAfterMs == 0) {
            EXPECT_EQ(shown, (std::vector<QString>{"Copying the data file to the backup folder...", ""}));
        } else {
            EXPECT_TRUE(shown.empty());
        }
    }
}

TEST(SaveResultRecord, TheDuplicateCheckSeesWhatAnotherStationWroteIntoTheSharedFile) {
    // Station a has saved (and so looked at) the shared file, K7A/L12/1 and K7A/L12/3, before
    // each change below; then it saves stone K7A/L12/9 and must find it where the change put it.
    struct Case {
        const char* Change;
        int64_t At;  // the record that holds the stone after the change
    };
    for (const Case& c : {Case{"another station saves it", 3}, Case{"a new file in its place", 1},
                          Case{"written over in place", 1}, Case{"written over in place, its first record kept", 2}}) {
        SCOPED_TRACE(c.Change);
        SharedStations s;
        for (const char* serial : {"1", "3"}) {
            s.a.st.records.Entry.TxtEntries[6] = serial;
            SaveResultRecord(s.a.st);
        }
        ASSERT_EQ(s.Data().size(), 2 * 2008);
        const QString change = c.Change;
        if (change == "another station saves it") {
            s.b.st.records.Entry.TxtEntries[6] = "9";
            SaveResultRecord(s.b.st);
        } else if (change == "a new file in its place") {
            ASSERT_NO_FATAL_FAILURE(s.Write(StoredRecord("K7A", "L12", "9"), false));
        } else if (change == "written over in place") {
            // The stone where a's look-up holds K7A/L12/1.
            ASSERT_NO_FATAL_FAILURE(s.Write(StoredRecord("K7A", "L12", "9") + StoredRecord("K2", "L12", "2") +
                                                StoredRecord("K2", "L12", "3"),
                                            true));
        } else {
            // The stone where a's look-up holds K7A/L12/3, its last record.
            ASSERT_NO_FATAL_FAILURE(s.Write(StoredRecord("K7A", "L12", "1") + StoredRecord("K7A", "L12", "9") +
                                                StoredRecord("K2", "L12", "3"),
                                            true));
        }
        const QByteArray before = s.Data();
        s.a.prompts.History.clear();
        s.a.prompts.Answers = {PromptAnswer::Yes};  // replace it
        s.a.st.records.Entry.TxtEntries[6] = "9";
        SaveResultRecord(s.a.st);
        ASSERT_EQ(TitlesAsked(s.a.prompts), std::vector<QString>{"already exists"});
        EXPECT_EQ(s.a.st.records.CurrentRecordNumber, c.At);
        EXPECT_EQ(s.Data().size(), before.size());
        EXPECT_EQ(FieldOfRecord(s.Data(), int(c.At), 92), QByteArray::number(c.At).leftJustified(8, ' '));
        // With Auto-In the serial goes past the stone another station wrote.
        s.a.st.definitions.GeneralSettings[26] = 1;
        s.b.st.records.Entry.TxtEntries[6] = "1";
        s.b.prompts.Answers = {PromptAnswer::Yes};
        SaveResultRecord(s.b.st);  // K7A/L12/1, a new record or over the one a station holds
        s.a.prompts.History.clear();
        SaveResultRecord(s.a.st);
        EXPECT_TRUE(s.a.prompts.History.empty());
        const int n = int(s.Data().size() / 2008);
        EXPECT_EQ(FieldOfRecord(s.Data(), n, 2), "2       ");
    }
}

TEST(SaveResultRecord, AKeyHeldTwiceIsOfferedAtItsFirstRecord) {
    // Records 1 and 3 (or 5 and 7, appended by another station after this one looked the file up)
    // hold the stone's key, another stone lies between; the replace goes to the first of them.
    struct Case {
        const char* Where;
        int first;  // the record offered
        int second;
    };
    for (const Case& c : {Case{"in the file at the first save", 1, 3}, Case{"appended since the last save", 5, 7}}) {
        SCOPED_TRACE(c.Where);
        SaveStation s;
        if (c.first > 1) {
            s.WriteData({StoredRecord("K1", "L1", "1"), StoredRecord("K2", "L1", "2"), StoredRecord("K3", "L1", "3")});
            s.st.records.Entry.TxtEntries[6] = "4";
            SaveResultRecord(s.st);  // record 4: the look-up holds records 1 to 4
            ASSERT_EQ(s.Data().size(), 4 * 2008);
        }
        const QByteArray added = StoredRecord("K7A", "L12", "5", c.first) + StoredRecord("K8", "L12", "5") +
                                 StoredRecord("K7A", "L12", "5", c.second) + StoredRecord("K9", "L12", "5");
        QFile f(s.st.FilePath("stones.dpf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
        f.write(added);
        f.close();
        const QByteArray all = s.Data();
        s.st.records.Entry.TxtEntries[6] = "5";
        s.prompts.History.clear();
        s.prompts.Answers = {PromptAnswer::Yes};
        SaveResultRecord(s.st);
        ASSERT_EQ(TitlesAsked(s.prompts), std::vector<QString>{"already exists"});
        // The record asked about is the one read back for the question.
        EXPECT_EQ(FieldOf(s.st.records.ResultReadBuffer.Bytes(), 92), QByteArray::number(c.first).leftJustified(8, ' '));
        EXPECT_EQ(s.st.records.CurrentRecordNumber, c.first);
        const QByteArray after = s.Data();
        ASSERT_EQ(after.size(), all.size());
        EXPECT_NE(after.mid((c.first - 1) * 2008, 2008), all.mid((c.first - 1) * 2008, 2008));
        EXPECT_EQ(after.mid(c.first * 2008), all.mid(c.first * 2008));
    }
}

TEST(SaveResultRecord, OpeningTheDataFileBuildsItsLookUpOffTheEventLoopAndTheSaveUsesIt) {
    // The file as the station opens it (start-up): K7A/L12/5 at records 2 and 4, other stones
    // round them. Then, before the save of K7A/L12/<serial>, the file may change.
    struct Case {
        const char* When;
        bool SaveFirst;  // the save comes while the build has not read the file yet
        QString Serial;
        int64_t At;  // the record asked about
    };
    const std::vector<Case> cases = {
        {"the save before the look-up is ready", true, "5", 2},
        {"the look-up ready before the save", false, "5", 2},
        {"a stone appended after the look-up was built", false, "9", 6},
        {"the file written over in place after the look-up was built", false, "9", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.When);
        SaveStation s;
        s.WriteData({StoredRecord("K1", "L12", "5", 1), StoredRecord("K7A", "L12", "5", 2),
                     StoredRecord("K3", "L12", "5", 3), StoredRecord("K7A", "L12", "5", 4),
                     StoredRecord("K5", "L12", "5", 5)});
        std::promise<void> go;
        std::shared_future<void> released = go.get_future().share();
        std::thread::id buildThread;
        s.st.seams.DataFileKeysBuildStarts = [&buildThread, released] {
            buildThread = std::this_thread::get_id();
            released.wait();
        };
        std::vector<QString> steps;
        s.st.seams.SaveStepReached = [&](const QString& step) {
            steps.push_back(step);
            if (step == "keys awaited") go.set_value();
        };
        OpenResultDataFile(s.st);
        ASSERT_TRUE(s.st.records.DataFileKeysBuild);
        if (!c.SaveFirst) {
            go.set_value();
            s.st.records.DataFileKeysBuild->Wait();
        }
        const QString when = c.When;
        if (when.startsWith("a stone appended")) {
            QFile f(s.st.FilePath("stones.dpf"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
            f.write(StoredRecord("K7A", "L12", "9", 6));
        } else if (when.startsWith("the file written over")) {
            s.WriteData({StoredRecord("K7A", "L12", "9", 1), StoredRecord("K2", "L12", "5", 2),
                         StoredRecord("K3", "L12", "5", 3), StoredRecord("K4", "L12", "5", 4),
                         StoredRecord("K5", "L12", "5", 5)});
        }
        s.st.records.Entry.TxtEntries[6] = c.Serial;
        s.prompts.Answers = {PromptAnswer::No};
        SaveResultRecord(s.st);
        EXPECT_NE(buildThread, std::thread::id());
        EXPECT_NE(buildThread, std::this_thread::get_id());
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "keys awaited"), c.SaveFirst ? 1 : 0);
        ASSERT_EQ(TitlesAsked(s.prompts), std::vector<QString>{"already exists"});
        // The record read back for the question is the one asked about, numbered in its field 92.
        const QByteArray asked = s.st.records.ResultReadBuffer.Bytes();
        EXPECT_EQ(FieldOf(asked, 2), RecordKey(c.Serial).toLatin1());
        EXPECT_EQ(FieldOf(asked, 92), QByteArray::number(c.At).leftJustified(8, ' '));
        EXPECT_FALSE(s.st.records.DataFileKeysBuild);
    }
}

TEST(SaveResultRecord, AutoInGivesTheFirstSerialNoRecordHolds) {
    struct Case {
        QStringList serials;
        QByteArray saved;
    };
    for (const Case& c :
         {Case{{"1", "2", "5"}, "3       "}, Case{{"2", "1"}, "3       "}, Case{{"4"}, "1       "}}) {
        SaveStation s;
        s.st.definitions.GeneralSettings[26] = 1;
        QList<QByteArray> records;
        for (const auto& serial : c.serials) records << StoredRecord("K7A", "L12", serial);
        records << StoredRecord("K7B", "L12", "3");  // another kapan does not count
        s.WriteData(records);
        SaveResultRecord(s.st);
        const int n = static_cast<int>(records.size()) + 1;
        ASSERT_EQ(s.Data().size(), n * 2008) << c.serials.join(',').toStdString();
        EXPECT_EQ(FieldOfRecord(s.Data(), n, 2), c.saved) << c.serials.join(',').toStdString();
        // The box shows its own value plus the step; the hand-off carries it.
        EXPECT_EQ(s.st.records.Entry.TxtEntries[6], "6");
        EXPECT_EQ(FieldOf(s.HandOff(), 2), "6       ");
    }
}

TEST(SaveResultRecord, AMatchIsReplacedOnlyOnYes) {
    for (PromptAnswer answer : {PromptAnswer::Yes, PromptAnswer::No}) {
        SaveStation s;
        QList<QByteArray> records;
        for (int i = 1; i <= 9; ++i)
            records << StoredRecord("K7A", "L12", QString::number(i == 4 ? 5 : 10 + i));
        s.WriteData(records);
        const QByteArray before = s.Data();
        s.st.records.CurrentRecordNumber = 2;
        s.prompts.Answers = {answer};
        SaveResultRecord(s.st);
        ASSERT_EQ(TitlesAsked(s.prompts), std::vector<QString>{"already exists"});
        EXPECT_EQ(s.prompts.History[0].Text, "Already Exists!! Do you want to replace ?");
        EXPECT_EQ(s.prompts.History[0].DefaultButton, PromptAnswer::No);
        const QByteArray after = s.Data();
        ASSERT_EQ(after.size(), 9 * 2008);
        if (answer == PromptAnswer::Yes) {
            EXPECT_EQ(FieldOfRecord(after, 4, 92), "4       ");
            EXPECT_EQ(after.left(3 * 2008), before.left(3 * 2008));
            EXPECT_EQ(after.mid(4 * 2008), before.mid(4 * 2008));
            EXPECT_EQ(s.st.records.CurrentRecordNumber, 4);
        } else {
            EXPECT_EQ(after, before);
            EXPECT_EQ(s.st.records.CurrentRecordNumber, 2);
            EXPECT_EQ(FieldOf(s.HandOff(), 92), "2       ");
        }
    }
}

TEST(SaveResultRecord, KeysFollowTheStoreRule) {
    struct Case {
        QString boxKapan, storedKapan;
        bool Asked = true;
    };
    const Case cases[] = {
        {" ab", "AB"},
        {"abcdefgh", "ABCDEFG"},
        {"é1ÿ", "É1Ÿ"},
        {"straße1", "STRASSE"},
        // Letters whose Unicode upper case Windows-1252 lacks: the record holds them as they stand.
        {"µ1", "µ1"},
        {"ƒ1", "ƒ1"},
        // A "?" stored before for such a letter stays what it is: a "?".
        {"?1", "?1"},
        {"µ1", "?1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boxKapan.toStdString() + " / " + c.storedKapan.toStdString());
        SaveStation s;
        s.st.records.Entry.TxtEntries[4] = c.boxKapan;
        s.WriteData({StoredRecord(c.storedKapan, "L12", "5")});
        s.prompts.Answers = {PromptAnswer::No};
        SaveResultRecord(s.st);
        const std::vector<QString> asked = c.Asked ? std::vector<QString>{"already exists"} : std::vector<QString>{};
        EXPECT_EQ(TitlesAsked(s.prompts), asked);
    }
    // A stone saved twice as typed is asked about the second time: its record holds its key in the
    // upper case the look-up folds the box into.
    const std::pair<QString, QByteArray> typed[] = {{"µ1", "\xB5" "1      "},
                                                    {"ƒ1", "\x83" "1      "},
                                                    {"ÿé1", "\x9F\xC9" "1     "},
                                                    {"aß", "ASS     "},
                                                    // Leading blanks and more than 8 - 2 characters.
                                                    {"  abcdefgh", "ABCDEFG "}};
    for (const auto& [box, stored] : typed) {
        SCOPED_TRACE(box.toStdString());
        SaveStation s;
        s.WriteData({});
        s.st.records.Entry.TxtEntries[4] = box;
        s.prompts.Answers = {PromptAnswer::Yes, PromptAnswer::Yes};
        SaveResultRecord(s.st);
        SaveResultRecord(s.st);
        EXPECT_EQ(TitlesAsked(s.prompts), std::vector<QString>{"already exists"});
        EXPECT_EQ(s.Data().size(), 2008);
        EXPECT_EQ(FieldOfRecord(s.Data(), 1, 0), stored);
    }
}

// A kapan, lot or serial (or data file name) holding a character that Windows-1252 has no code for
// would be stored as "?" while the stone's row keeps it: the save is refused before anything is
// asked or written, naming the text and the character, and the boxes stay as typed. Every
// Windows-1252 character still saves.
TEST(SaveResultRecord, AnIdentityTheRecordCannotStoreIsRefusedAndWritesNothing) {
    struct Case {
        const char* what;
        QString kapan, lot, serial, refused;  // refused: why, empty when the stone is saved
        bool autoIn = false, report = false;
        QString fileName = "stones";
    };
    const Case cases[] = {
        {"a Greek letter in the kapan", "ω1", " l12", "5",
         "the kapan \"ω1\" holds \"ω\", which the data file cannot store; type it without that character"},
        {"a CJK character in the lot", "k7a", "l中2", "5",
         "the lot \"l中2\" holds \"中\", which the data file cannot store; type it without that character"},
        {"an emoji in the serial", "k7a", " l12", "5😀",
         "the serial \"5😀\" holds \"😀\", which the data file cannot store; type it without that character"},
        {"the first of two in the kapan", "aжω", " l12", "5",
         "the kapan \"aжω\" holds \"ж\", which the data file cannot store; type it without that character"},
        {"a Greek letter past the seventh", "k7abcdeω", " l12", "5",
         "the kapan \"k7abcdeω\" holds \"ω\", which the data file cannot store; type it without that character"},
        {"the save of the reports", "ω1", " l12", "5",
         "the kapan \"ω1\" holds \"ω\", which the data file cannot store; type it without that character", false,
         true},
        {"the data file name", "k7a", " l12", "5",
         "the data file name \"ωst\" holds \"ω\", which the data file cannot store; give the file definition a "
         "name without that character",
         false, false, "ωst"},
        // Windows-1252's own letters, also those whose Unicode upper case it lacks.
        {"a micro sign, a florin sign and an acute e", "µ1", "ƒ", "é", ""},
        {"the euro sign", "€1", "€", "1€", ""},
        // The five codes Windows-1252 leaves without a character, which a WIN1252 database refuses.
        {"an undefined code in the kapan", "k\u0081", " l12", "5",
         "the kapan \"k\u0081\" holds \"\u0081\", which the data file cannot store; type it without that character"},
        {"undefined codes in lot and serial", "k7a", "\u008D\u008F", "\u0090\u009D",
         "the lot \"\u008D\u008F\" holds \"\u008D\", which the data file cannot store; type it without that "
         "character"},
        // Auto-In stores a number as the serial, whatever the box holds.
        {"an emoji in the serial box under Auto-In", "k7a", " l12", "😀", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveStation s;
        s.st.definitions.FileDefinition.DataFileName = c.fileName;
        s.st.definitions.GeneralSettings[26] = c.autoIn ? 1 : 0;
        const QString dataName = c.fileName + ".dpf";
        const QByteArray other = StoredRecord("A", "1", "1");
        s.ts.WriteFile(dataName, other);
        auto& boxes = s.st.records.Entry.TxtEntries;
        boxes[4] = c.kapan;
        boxes[5] = c.lot;
        boxes[6] = c.serial;
        s.st.records.CurrentRecordNumber = 1;
        if (c.report)
            SaveFancyReport(s.st);
        else
            SaveResultRecord(s.st);
        const QByteArray data = s.ts.ReadFile(dataName);
        if (c.refused.isEmpty()) {
            EXPECT_TRUE(s.prompts.History.empty());
            EXPECT_EQ(data.size(), 2 * 2008);
            EXPECT_EQ(s.st.records.CurrentRecordNumber, 2);
            EXPECT_EQ(NextValuesRecordNo(s.st), std::optional<int64_t>(2));
            continue;
        }
        const QString told = (c.report ? "The stone was not written into the data file: "
                                       : "The stone was not saved in the data file: ") +
                             c.refused;
        EXPECT_EQ(s.prompts.History.size(), 1u);
        EXPECT_EQ(s.prompts.History.empty() ? std::string() : s.prompts.History[0].Text.toStdString(),
                  told.toStdString());
        EXPECT_EQ(data, other);
        EXPECT_EQ(s.st.records.CurrentRecordNumber, 1);
        // The reports' save puts kapan and lot in their stored form first, as it does for every stone.
        EXPECT_EQ(boxes[4], c.report ? RecordKey(c.kapan) : c.kapan);
        EXPECT_EQ(boxes[5], c.report ? RecordKey(c.lot) : c.lot);
        EXPECT_EQ(boxes[6], c.serial);
        EXPECT_TRUE(s.ts.ReadFile("pending_rows.txt").isEmpty());
        EXPECT_NE(NextValuesRecordNo(s.st), std::optional<int64_t>(2));
        // Nothing is handed off with a "?" in the character's place.
        if (!c.report) {
            EXPECT_FALSE(QFile::exists(s.st.FilePath("orvik.tmp")));
            EXPECT_FALSE(QFile::exists(s.st.FilePath("out.txt")));
        }
    }
}

// Seeded texts drawn from characters a record stores and characters it has no code for: a save is
// refused exactly when a drawn character has none, and a stone that was saved is found by its key
// when it is saved again ("Already Exists!!").
TEST(SaveResultRecord, ASavedIdentityFindsItsOwnRecordAndAnUnstorableOneIsRefused) {
    const QStringList storable{"a", "Z", "7", "µ", "ƒ", "é", "ß", "€", "ÿ", " "};
    const QStringList unstorable{"ω", "中", "ж", "😀", "\u009D"};
    std::mt19937 random(91);
    SaveStation s;
    s.WriteData({});
    int64_t records = 0;
    for (int round = 0; round < 12; ++round) {
        bool refused = false;
        auto& boxes = s.st.records.Entry.TxtEntries;
        for (int box : {4, 5, 6}) {
            boxes[box] = QString::number(round);
            for (int n = 0; n < 3; ++n) {
                const bool bad = random() % 16 == 0;
                refused = refused || bad;
                const QStringList& pool = bad ? unstorable : storable;
                boxes[box] += pool[static_cast<qsizetype>(random() % pool.size())];
            }
        }
        const QStringList typed{boxes[4], boxes[5], boxes[6]};
        SCOPED_TRACE(typed.join(" / ").toStdString());
        s.prompts.History.clear();
        s.prompts.Answers = {PromptAnswer::No};
        SaveResultRecord(s.st);
        SaveResultRecord(s.st);
        if (refused) {
            ASSERT_EQ(s.prompts.History.size(), 2u);
            EXPECT_TRUE(s.prompts.History[0].Text.contains("which the data file cannot store"));
        } else {
            ++records;
            EXPECT_EQ(TitlesAsked(s.prompts), std::vector<QString>{"already exists"});
        }
        EXPECT_EQ(s.Data().size(), records * 2008);
        EXPECT_EQ(QStringList({boxes[4], boxes[5], boxes[6]}), typed);
    }
}

TEST(SaveResultRecord, QuestionsAndSettingsThatWriteNothing) {
    struct Case {
        double ask, dontSave;
        int critical;
        std::vector<PromptAnswer> answers;
        std::vector<QString> titles;
        bool written, accepted;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, {PromptAnswer::Yes}, {"Save"}, true, true},
        {0, 0, 0, {PromptAnswer::No}, {"Save"}, false, false},
        {1, 1, 0, {}, {}, false, false},
        {1, 0, 1, {PromptAnswer::No}, {"Critical"}, false, true},
        {0, 0, 1, {PromptAnswer::Yes, PromptAnswer::Yes}, {"Save", "Critical"}, true, true},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SaveStation s;
        s.st.definitions.GeneralSettings[44] = c.ask;
        s.st.definitions.GeneralSettings[45] = c.dontSave;
        s.st.core.CriticalFlags[0] = static_cast<int16_t>(c.critical);
        s.prompts.Answers = {c.answers.begin(), c.answers.end()};
        s.st.records.CurrentRecordNumber = 6;
        SaveResultRecord(s.st);
        EXPECT_EQ(TitlesAsked(s.prompts), c.titles) << i;
        // "Save ?" offers Yes first, a plain question with the question's icon; the critical
        // question puts Enter on No.
        for (const auto& asked : s.prompts.History) {
            EXPECT_EQ(asked.DefaultButton,
                      asked.Title == "Critical" ? std::optional(PromptAnswer::No) : std::nullopt)
                << i;
            EXPECT_EQ(asked.Icon, asked.Title == "Critical" ? PromptIcon::Critical : PromptIcon::Question)
                << i;
        }
        EXPECT_EQ(QFile::exists(s.st.FilePath("stones.dpf")), c.written) << i;
        EXPECT_EQ(s.st.records.SaveAcceptedFlag, c.accepted) << i;
        // The hand-off file is rewritten either way.
        EXPECT_EQ(FieldOf(s.HandOff(), 92), c.written ? "1       " : "6       ") << i;
    }
}

TEST(SaveResultRecord, PartialTailIsReportedAndTheStoneWrittenOverIt) {
    SaveStation s;
    s.WriteData({StoredRecord("A", "1", "1"), StoredRecord("A", "1", "2"), StoredRecord("A", "1", "3")},
                QByteArray(1500, 'x'));
    SaveResultRecord(s.st);
    ASSERT_EQ(s.prompts.History.size(), 1u);
    EXPECT_TRUE(s.prompts.History[0].Text.contains("partial record after record 3"));
    EXPECT_EQ(s.Data().size(), 4 * 2008);
    EXPECT_EQ(FieldOfRecord(s.Data(), 4, 92), "4       ");
    EXPECT_EQ(s.st.records.CurrentRecordNumber, 4);
}

TEST(SaveResultRecord, AFailedWriteIsReportedAndAdvancesNothing) {
    SaveStation s;
    s.st.definitions.GeneralSettings[26] = 1;
    QDir(s.st.ProgramFolder()).mkdir("stones.dpf");  // cannot be opened as a file
    s.st.records.CurrentRecordNumber = 3;
    SaveResultRecord(s.st);
    ASSERT_EQ(s.prompts.History.size(), 1u);
    EXPECT_TRUE(s.prompts.History[0].Text.contains("not saved"));
    EXPECT_EQ(s.st.records.CurrentRecordNumber, 3);
    EXPECT_EQ(s.st.records.Entry.TxtEntries[6], "5");
    EXPECT_EQ(FieldOf(s.HandOff(), 92), "3       ");
    EXPECT_TRUE(FindValuesRecords(s.st, "k7a", "", "").isEmpty());
}

TEST(SaveResultRecord, ADataFileNameThatIsNoPlainNameWritesNothing) {
    SaveStation s;
    s.st.definitions.FileDefinition.DataFileName = "../out";
    SaveResultRecord(s.st);
    ASSERT_EQ(s.prompts.History.size(), 1u);
    EXPECT_TRUE(s.prompts.History[0].Text.contains("not a plain file name"));
    EXPECT_FALSE(QFile::exists(s.st.FilePath("../out.dpf")));
}

TEST(SaveResultRecord, OracleSettingStartsTheBatch) {
    for (double oracle : {0.0, 1.0}) {
        SaveStation s;
        s.ts.WriteFile("ORACLE.BAT", "echo ran > oracle_ran.txt\n");
        s.st.definitions.GeneralSettings[34] = oracle;
        SaveResultRecord(s.st);
        const bool ran = WaitUntil([&] { return QFile::exists(s.st.FilePath("oracle_ran.txt")); },
                                   oracle == 1 ? 5000 : 300);
        EXPECT_EQ(ran, oracle == 1);
    }
}

TEST(SaveResultRecord, SharedFolderAndBackupFolderSetting) {
    SaveStation s;
    s.st.definitions.GeneralSettings[42] = 1;
    s.ts.WriteFile("station.ini", "[records]\nbackup_folder=saved\n");
    s.ts.WriteFile("DBF.MDB", "template");
    SaveResultRecord(s.st);
    EXPECT_EQ(s.ts.ReadFile("co/stones.dpf").size(), 2008);
    EXPECT_EQ(s.ts.ReadFile("co/stones.mdb"), "template");
    EXPECT_EQ(s.ts.ReadFile("saved/stones.MDB"), "template");
    EXPECT_FALSE(QFile::exists(s.st.FilePath("stones.dpf")));
}

TEST(SaveResultRecord, ReportPicturesFollowTheLastReport) {
    struct Case {
        int report;
        double bothViews;
        std::vector<int16_t> views;  // the view of each picture run
    };
    const std::vector<Case> cases = {
        {0, 0, {}},   {2, 1, {}},      {3, 0, {1}}, {4, 0, {1}}, {13, 1, {}},
        {14, 0, {1}}, {18, 1, {1, 0}}, {19, 1, {}}, {23, 0, {}},
    };
    for (const Case& c : cases) {
        SaveStation s;
        s.st.definitions.GeneralSettings[47] = c.bothViews;
        s.st.core.ViewFlag = 1;
        PrintReport(s.st, c.report);
        EXPECT_EQ(s.st.reports.PictureReportFlag, c.views.empty() ? 0 : 1) << c.report;
        // Report 4 makes them once more for its image print window.
        std::vector<int16_t> reported = c.views;
        if (c.report == 4) reported.push_back(1);
        EXPECT_EQ(s.st.reports.ReportPictureViews, reported) << c.report;
        EXPECT_EQ(s.st.core.ViewFlag, 1) << c.report;  // back in the view it started in
        // The report saved the stone.
        EXPECT_EQ(s.Data().size(), 2008) << c.report;
        // The flag stays until the next report: a save of its own makes the pictures again.
        s.st.reports.ReportPictureViews.clear();
        s.st.records.Entry.TxtEntries[6] = "6";
        SaveResultRecord(s.st);
        EXPECT_EQ(s.st.reports.ReportPictureViews, c.views) << c.report;
    }
}
