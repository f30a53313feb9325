// The report dispatcher and the reports that run outside the station: which report saves with
// pictures, which batch starts after which hand-off, the label look-up and the fancy report's save.
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <QWidget>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

#include "../records/record_fixture.h"
#include "app/app_services.h"
#include "base/result_record.h"
#include "records/records_services.h"
#include "reports/reports_services.h"
#include "test_support.h"

namespace {

QByteArray FieldOf(const QByteArray& b, int i) { return b.mid(i * 8, 8); }

// A stored record of the given identity and shape, marked in field 40.
QByteArray StoredStone(const QString& kapan, const QString& lot, const QString& serial, int shape,
                       const QString& mark = "OLD") {
    ResultRecord r;
    r.SetCut7(0, kapan);
    r.SetCut7(1, lot);
    r.SetCut7(2, serial);
    r.SetCut7(3, QString::number(shape));
    r.SetCut7(40, mark);
    return r.Bytes();
}

// The record fixture's stone (kapan "k7a", lot " l12", serial "5", a Brilliant) saved without
// questions into "stones.dpf"; the batch starts are listed instead of run.
struct ReportStation {
    TestStation ts;
    Station& st = *ts;
    std::vector<QString> started;
    ReportStation() {
        fixtures::SetRecordStone(st);
        st.definitions.FileDefinition.DataFileName = "stones  ";
        auto& g = st.definitions.GeneralSettings;
        g[44] = 1;  // no "Save ?"
        g[45] = 0;
        g[26] = 0;  // the serial stays
        g[34] = 0;  // no "ORACLE.BAT"
        g[77] = 1;  // no view snapshots of the fitting window
        g[51] = 0;  // no picture files
        st.seams.ReportBatchStandIn = [this](const QString& b) { started.push_back(b); };
    }
    void WriteData(const QList<QByteArray>& records, const QByteArray& tail = {}) {
        QByteArray all;
        for (const auto& r : records) all += r;
        ts.WriteFile("stones.dpf", all + tail);
    }
    int64_t Records() const { return ts.ReadFile("stones.dpf").size() / 2008; }
    QByteArray Record(int i) const { return ts.ReadFile("stones.dpf").mid((i - 1) * 2008, 2008); }
};

// What the reports told the operator (the save's own questions left out).
std::vector<QString> ReportsTold(const ScriptedPrompts& p) {
    std::vector<QString> told;
    for (const auto& a : p.History)
        if (a.Title == "Reports") told.push_back(a.Text);
    return told;
}

bool FacetGuideShown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "Marqu" && w->isVisible()) return true;
    return false;
}

}  // namespace

TEST(PrintReport, PicturesHandOffsAndBatchesFollowTheReportsRun) {
    struct Case {
        std::vector<int> reports;
        int flag;                      // PictureReportFlag afterwards
        size_t pictureRuns;            // over all the reports
        std::vector<QString> batches;  // started, in order
    };
    const QString d1 = "dos1.BAT", d3 = "dos3.BAT", d5 = "dos5.BAT";
    const std::vector<Case> cases = {
        // Before any of 14 to 23 there is no batch: the stone is handed off, nothing starts.
        {{3}, 1, 1, {}},
        {{8}, 0, 0, {}},
        {{16, 3}, 1, 2, {d3, d3}},
        {{16, 8}, 0, 1, {d3, d3}},
        {{14}, 1, 1, {d1}},
        {{18}, 1, 1, {d5}},
        {{19}, 0, 0, {d1}},
        {{23, 8}, 0, 0, {d5, d5}},
        {{4}, 1, 2, {}},  // in the save and once more for its window
        {{5}, 0, 1, {}},  // the print-screen pictures
        {{1}, 0, 0, {"labe.bat"}},
        {{2}, 0, 0, {"labe1.bat"}},
        {{11}, 0, 0, {"your.bat"}},
        {{0}, 0, 0, {}},
        {{24}, 0, 0, {}},  // outside 0..23: only the save
        {{-1}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        ReportStation s;
        QString name;
        for (int n : c.reports) {
            name += QString::number(n) + " ";
            s.st.reports.MainWindowReshow = 0;
            PrintReport(s.st, n);
            EXPECT_EQ(s.st.reports.MainWindowReshow, 2) << name.toStdString();
        }
        EXPECT_EQ(s.st.reports.PictureReportFlag, c.flag) << name.toStdString();
        EXPECT_EQ(s.st.reports.ReportPictureViews.size(), c.pictureRuns) << name.toStdString();
        EXPECT_EQ(s.started, c.batches) << name.toStdString();
        EXPECT_EQ(s.ts.ReadFile("orvik.tmp").size(), 2008) << name.toStdString();
        // Every report saved the stone first: one record, saved again over itself.
        EXPECT_EQ(s.Records(), 1) << name.toStdString();
    }
}

TEST(PrintReport, AfterAPictureReportASaveFromTheDataMenuMakesThePictures) {
    for (int report : {14, 0}) {
        ReportStation s;
        PrintReport(s.st, report);
        s.st.reports.ReportPictureViews.clear();
        SaveRecordFromMenu(s.st);
        EXPECT_EQ(s.st.reports.ReportPictureViews.size(), report == 14 ? 1u : 0u) << report;
    }
}

TEST(ReportBatch, AnUnwritableHandOffStartsNoScriptAndSaysSo) {
    for (int report : {1, 16}) {
        ReportStation s;
        QDir(s.st.ProgramFolder()).mkdir("orvik.tmp");
        PrintReport(s.st, report);
        PrintReport(s.st, report);
        EXPECT_TRUE(s.started.empty()) << report;
        // Told each time, with the script it stopped.
        const auto told = ReportsTold(s.ts.Prompts());
        ASSERT_EQ(told.size(), 2u) << report;
        EXPECT_TRUE(told[1].contains("\"orvik.tmp\"")) << report;
        EXPECT_TRUE(told[1].contains(report == 1 ? "labe.bat" : "dos3.BAT")) << report;
    }
}

TEST(ReportBatch, AMissingBatchFileIsToldOnceAndTheOthersStillRun) {
    ReportStation s;
    s.st.seams.ReportBatchStandIn = nullptr;
    s.ts.WriteFile("dos2.BAT", "echo ran > dos2_ran.txt\n");
    PrintReport(s.st, 19);
    PrintReport(s.st, 19);
    PrintReport(s.st, 20);
    const auto told = ReportsTold(s.ts.Prompts());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].contains("\"dos1.BAT\""));
    EXPECT_TRUE(WaitUntil([&] { return QFile::exists(s.st.FilePath("dos2_ran.txt")); }));
}

TEST(LabelReport, TheStoneIsFoundByKapanLotSerialAndShapeOnly) {
    struct Case {
        const char* what;
        QList<QByteArray> records;
        QByteArray tail;
        bool found;
    };
    const QByteArray stone = StoredStone("K7A", "L12", "5", 1);
    const QByteArray otherShape = StoredStone("K7A", "L12", "5", 2);
    const QByteArray otherSerial = StoredStone("K7A", "L12", "6", 1);
    const std::vector<Case> cases = {
        {"the stone", {stone}, {}, true},
        {"the stone after another", {otherSerial, stone}, {}, true},
        {"another shape", {otherShape}, {}, false},
        {"another shape as the last record", {otherSerial, otherShape}, {}, false},
        {"another serial", {otherSerial}, {}, false},
        // A partial tail is no record, even when it begins like the stone: the file counts 2.
        {"the stone in a 1500-byte tail", {otherSerial, otherShape}, stone.left(1500), false},
    };
    for (const Case& c : cases) {
        ReportStation s;
        s.WriteData(c.records, c.tail);
        // A stone that is not found is saved, then the command keys get code 1.
        std::vector<int> keys;
        RecordDispatchedKeys(s.st, [&](int code, int) { keys.push_back(code); }, DispatchedKeys::Characters);
        PrintLargeLabel(s.st);
        EXPECT_EQ(keys, c.found ? std::vector<int>{} : std::vector<int>{1}) << c.what;
        EXPECT_EQ(s.started, std::vector<QString>{"labe.bat"}) << c.what;
        const QByteArray handed = s.ts.ReadFile("orvik.tmp");
        ASSERT_EQ(handed.size(), 2008) << c.what;
        EXPECT_EQ(FieldOf(handed, 0), "K7A     ") << c.what;
        EXPECT_EQ(FieldOf(handed, 2), "5       ") << c.what;
    }
}

TEST(LabelReport, OnAnEmptyDataFileTheStoneIsSavedAndHandedOffWithItsRecordNumber) {
    ReportStation s;
    PrintLargeLabel(s.st);
    EXPECT_EQ(s.Records(), 1);
    const QByteArray handed = s.ts.ReadFile("orvik.tmp");
    ASSERT_EQ(handed.size(), 2008);
    EXPECT_EQ(FieldOf(handed, 92), "1       ");
    EXPECT_EQ(s.started, std::vector<QString>{"labe.bat"});
}

TEST(LabelReport, KapanAndLotStayInTheStoreFormAndTheDateSettingStampsToday) {
    for (int dateSlot : {0, 1}) {
        ReportStation s;
        auto& boxes = s.st.records.Entry.TxtEntries;
        boxes[4] = " abcd1234";  // a leading blank and eight lower-case letters and digits
        boxes[5] = "lot-long-9";
        s.st.records.Particulars.DateText = "010203";
        s.st.definitions.GeneralSettings[69] = dateSlot;
        const QTime before = QTime::currentTime();
        PrintSecondLabel(s.st);
        EXPECT_EQ(boxes[4], "ABCD123 ");
        EXPECT_EQ(boxes[5], "LOT-LON ");
        const QByteArray handed = s.ts.ReadFile("orvik.tmp");
        ASSERT_EQ(handed.size(), 2008);
        EXPECT_EQ(FieldOf(handed, 0), "ABCD123 ");
        EXPECT_EQ(FieldOf(handed, 1), "LOT-LON ");
        EXPECT_EQ(s.started, std::vector<QString>{"labe1.bat"});
        if (dateSlot == 0) continue;
        // Today as ddMMyy and now as HHmmss, though the stone was found saved earlier.
        EXPECT_EQ(FieldOf(handed, 27), QDate::currentDate().toString("ddMMyy").toLatin1() + "  ");
        const QTime stamped = QTime::fromString(QString::fromLatin1(FieldOf(handed, 28).left(6)), "HHmmss");
        ASSERT_TRUE(stamped.isValid());
        EXPECT_LE(std::abs(before.secsTo(stamped)), 2);
    }
}

TEST(FancyReport, AMatchIsReplacedOnlyWithYesAndANewStoneIsAppended) {
    struct Case {
        const char* what;
        QList<QByteArray> records;
        PromptAnswer answer;
        int64_t recordsAfter;
        int written;  // the record that holds the stone now; 0 none
        QString serial = "5";  // as typed in the serial box
    };
    // The shape is not compared.
    const QByteArray match = StoredStone("K7A", "L12", "5", 3);
    const QByteArray other = StoredStone("K7A", "L12", "6", 1);
    const std::vector<Case> cases = {
        {"match, Yes", {other, match, other}, PromptAnswer::Yes, 3, 2},
        {"match, No", {other, match}, PromptAnswer::No, 2, 0},
        {"no match", {other, other}, PromptAnswer::Yes, 3, 3},
        {"empty", {}, PromptAnswer::Yes, 1, 1},
        // The same stone by the key rule: a leading blank and lower case are not kept.
        {"match typed \" 5\", Yes", {other, match}, PromptAnswer::Yes, 2, 2, " 5"},
        {"match of \"5A\" typed \"5a\", No", {other, StoredStone("K7A", "L12", "5A", 3)}, PromptAnswer::No, 2, 0,
         "5a"},
    };
    for (const Case& c : cases) {
        ReportStation s;
        s.st.records.Entry.TxtEntries[6] = c.serial;
        s.WriteData(c.records);
        const QByteArray before = s.ts.ReadFile("stones.dpf");
        // The backup of an earlier run, with the owner file that names this data file (a copy that
        // none names could be anyone's).
        if (!before.isEmpty()) {
            s.ts.WriteFile("zov/stones.dpf", before.left(2008));
            const QString data = QFileInfo(s.st.FilePath("stones.dpf")).canonicalFilePath();
            s.ts.WriteFile("zov/stones.owner",
                           (fixtures::BackupOwnerMark(data) + "\npath=" + data + "\n").toUtf8());
        }
        s.ts.Prompts().Answers = {c.answer};
        SaveFancyReport(s.st);
        EXPECT_EQ(s.Records(), c.recordsAfter) << c.what;
        // The save's backup step ran first: the copy is the file as the report found it.
        EXPECT_EQ(s.ts.ReadFile("zov/stones.dpf"), before) << c.what;
        const bool asked = c.answer == PromptAnswer::No || c.records.contains(match);
        ASSERT_EQ(s.ts.Prompts().History.size(), asked ? 1u : 0u) << c.what;
        if (asked) {
            const auto& q = s.ts.Prompts().History[0];
            EXPECT_EQ(q.Text, "Already Exists!! Do you want to replace ?") << c.what;
            EXPECT_EQ(q.Title, "already exists") << c.what;
            EXPECT_EQ(q.Buttons, PromptButtons::YesNoDefaultNo) << c.what;
            EXPECT_EQ(q.Icon, PromptIcon::Critical) << c.what;
        }
        if (c.written == 0) {
            EXPECT_EQ(s.ts.ReadFile("stones.dpf"), before) << c.what;
        } else {
            EXPECT_EQ(FieldOf(s.Record(c.written), 0), "K7A     ") << c.what;
            EXPECT_EQ(FieldOf(s.Record(c.written), 3), "1       ") << c.what;
            EXPECT_NE(FieldOf(s.Record(c.written), 40), "OLD     ") << c.what;
            // The record's number field names the record it went to.
            EXPECT_EQ(FieldOf(s.Record(c.written), 92), QByteArray::number(c.written).leftJustified(8, ' '))
                << c.what;
            EXPECT_EQ(s.st.records.CurrentRecordNumber, c.written) << c.what;
        }
        // Kapan and lot take the store form when the file holds records.
        EXPECT_EQ(s.st.records.Entry.TxtEntries[4], c.records.isEmpty() ? "k7a" : "K7A     ") << c.what;
        // The facet guide shows in every case.
        EXPECT_TRUE(FacetGuideShown()) << c.what;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "Marqu") w->hide();
    }
}

TEST(FancyReport, ADataFileThatCannotBeWrittenIsToldAndLeftAsItWas) {
    ReportStation s;
    QDir(s.st.ProgramFolder()).mkdir("stones.dpf");
    SaveFancyReport(s.st);
    ASSERT_FALSE(s.ts.Prompts().History.empty());
    EXPECT_TRUE(
        s.ts.Prompts().History.back().Text.startsWith("The stone was not written into the data file"));
    EXPECT_TRUE(QFileInfo(s.st.FilePath("stones.dpf")).isDir());
    EXPECT_EQ(s.st.records.CurrentRecordNumber, 0);
}

TEST(FancyReport, StonesOtherStationsAppendWhileTheReportWritesAreKept) {
    // Another station is appending stone K8/L8/8 (half of its record written, the file's lock
    // held) when the fancy report starts; a second station saves after the report. Every stone
    // keeps a record of its own, the report's at the number the lock gave it.
    ReportStation s;
    s.WriteData({StoredStone("K1", "L1", "1", 1), StoredStone("K2", "L1", "2", 1)});
    const QString path = s.st.FilePath("stones.dpf");
    const QByteArray appended = StoredStone("K8", "L8", "8", 1);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &fl), 0);
    ASSERT_EQ(::pwrite(fd, appended.constData(), 1000, 2 * 2008), 1000);
    std::thread appender([&] {
        // The rest of the record, then the lock let go, while the report is under way.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ::pwrite(fd, appended.constData() + 1000, 2008 - 1000, 2 * 2008 + 1000);
        ::close(fd);
    });
    s.st.records.LockWaitMs = 60000;
    SaveFancyReport(s.st);
    appender.join();
    ASSERT_TRUE(s.ts.Prompts().History.empty());
    ASSERT_EQ(s.Records(), 4);
    EXPECT_EQ(s.Record(3), appended);
    EXPECT_EQ(FieldOf(s.Record(4), 0), "K7A     ");
    EXPECT_EQ(FieldOf(s.Record(4), 92), "4       ");
    EXPECT_EQ(s.st.records.CurrentRecordNumber, 4);

    // A second station of the folder saves its stone after the report: the fifth record.
    Station b(s.st.ProgramFolder(), Platform::CreateSimulated());
    WireStation(b);
    fixtures::SetRecordStone(b);
    b.definitions.FileDefinition = s.st.definitions.FileDefinition;
    b.definitions.GeneralSettings = s.st.definitions.GeneralSettings;
    b.records.Entry.TxtEntries[4] = "k9";
    SaveResultRecord(b);
    ASSERT_EQ(s.Records(), 5);
    EXPECT_EQ(FieldOf(s.Record(5), 0), "K9      ");
    EXPECT_EQ(s.Record(3), appended);
    EXPECT_EQ(FieldOf(s.Record(4), 0), "K7A     ");
}
