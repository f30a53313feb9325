// Saving a stone into the data file: questions, duplicate check, Auto-In serial, failures.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

#include "app/app_services.h"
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

QByteArray StoredRecord(const QString& kapan, const QString& lot, const QString& serial) {
    ResultRecord r;
    r.SetCut7(0, kapan);
    r.SetCut7(1, lot);
    r.SetCut7(2, serial);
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
    // The next run backs up what this one left, at its own first save.
    const QByteArray left = s.Data();
    Station next(s.st.ProgramFolder(), Platform::CreateSimulated());
    WireStation(next);
    fixtures::SetRecordStone(next);
    next.definitions.FileDefinition = s.st.definitions.FileDefinition;
    next.definitions.GeneralSettings = s.st.definitions.GeneralSettings;
    next.records.Entry.TxtEntries[6] = "7";
    SaveResultRecord(next);
    EXPECT_EQ(s.ts.ReadFile("zov/stones.dpf"), left);
    EXPECT_EQ(s.Data().size(), 4 * 2008);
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

TEST(SaveResultRecord, TheDuplicateCheckSeesWhatAnotherStationWroteIntoTheSharedFile) {
    // Station a has saved (and so looked at) the shared file before each change below; then it
    // saves stone K7A/L12/9 and must find it where the change put it.
    struct Case {
        const char* Change;
        int64_t At;  // the record that holds the stone after the change
    };
    for (const Case& c : {Case{"another station saves it", 2}, Case{"a new file in its place", 1},
                          Case{"written over in place", 3}}) {
        SCOPED_TRACE(c.Change);
        SharedStations s;
        s.a.st.records.Entry.TxtEntries[6] = "1";
        SaveResultRecord(s.a.st);
        ASSERT_EQ(s.Data().size(), 2008);
        const QString change = c.Change;
        if (change == "another station saves it") {
            s.b.st.records.Entry.TxtEntries[6] = "9";
            SaveResultRecord(s.b.st);
        } else if (change == "a new file in its place") {
            ASSERT_NO_FATAL_FAILURE(s.Write(StoredRecord("K7A", "L12", "9"), false));
        } else {
            ASSERT_NO_FATAL_FAILURE(s.Write(StoredRecord("K2", "L12", "1") + StoredRecord("K2", "L12", "2") +
                                                StoredRecord("K7A", "L12", "9"),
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
    };
    for (const Case& c : {Case{" ab", "AB"}, Case{"abcdefgh", "ABCDEFG"}}) {
        SaveStation s;
        s.st.records.Entry.TxtEntries[4] = c.boxKapan;
        s.WriteData({StoredRecord(c.storedKapan, "L12", "5")});
        s.prompts.Answers = {PromptAnswer::No};
        SaveResultRecord(s.st);
        EXPECT_EQ(TitlesAsked(s.prompts), std::vector<QString>{"already exists"}) << c.boxKapan.toStdString();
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
        // "Save ?" offers Yes first; the critical question puts Enter on No.
        for (const auto& asked : s.prompts.History)
            EXPECT_EQ(asked.DefaultButton,
                      asked.Title == "Critical" ? std::optional(PromptAnswer::No) : std::nullopt)
                << i;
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
