// Reads of the data file wait for another station's write at most LockWaitMs and then say so; the
// save asks "Already Exists!!" while it holds no lock, and takes the answer only for the record
// it was asked about.
#include <QElapsedTimer>
#include <QFile>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

#include "records/records_services.h"
#include "reports/reports_services.h"
#include "record_fixture.h"
#include "test_support.h"

namespace {

constexpr int RecordLength = 2008;

QByteArray StoredRecord(const QString& kapan, const QString& lot, const QString& serial, int mark = 0) {
    ResultRecord r;
    r.SetCut7(0, kapan);
    r.SetCut7(1, lot);
    r.SetCut7(2, serial);
    r.SetCut7(3, QStringLiteral("1"));
    if (mark > 0) r.SetCut7(92, QString::number(mark));
    return r.Bytes();
}

QByteArray Joined(const QList<QByteArray>& records) {
    QByteArray all;
    for (const auto& r : records) all += r;
    return all;
}

// A whole-file write lock on `path` held by a handle of its own, as another station holds the
// data file while it saves; let go at the latest after 20 s, so that a read that waits for it
// ends and the test fails on the time it took.
class HeldLock {
public:
    explicit HeldLock(const QString& path) {
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        if (fd_ < 0 || ::fcntl(fd_, F_OFD_SETLK, &fl) != 0) ADD_FAILURE() << "the lock could not be taken";
        releaser_ = std::thread([this, done = done_.get_future()] {
            done.wait_for(std::chrono::seconds(20));
            ::close(fd_);
        });
    }
    ~HeldLock() {
        done_.set_value();
        releaser_.join();
    }

private:
    int fd_ = -1;
    std::promise<void> done_;
    std::thread releaser_;
};

// Whether another handle could take the whole file's write lock this moment.
bool LockIsFree(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    const bool free = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
    if (fd >= 0) ::close(fd);
    return free;
}

struct ReadStation {
    TestStation ts;
    Station& st = *ts;
    ReadStation() {
        fixtures::SetRecordStone(st);  // kapan "k7a", lot " l12", serial "5"
        st.definitions.FileDefinition.DataFileName = "stones";
        auto& g = st.definitions.GeneralSettings;
        g[26] = 0;
        g[34] = 0;
        g[44] = 1;  // no "Save ?"
        g[45] = 0;
        st.seams.ReportBatchStandIn = [](const QString&) {};
    }
    QString DataPath() const { return st.FilePath("stones.dpf"); }
    QByteArray Data() const { return ts.ReadFile("stones.dpf"); }
    QStringList Told() {
        QStringList t;
        for (const auto& a : ts.Prompts().History) t << a.Text;
        return t;
    }
};

}  // namespace

TEST(DataFileReads, EveryReadWaitsForAnotherStationsWriteAtMostTheLockWaitAndSaysSo) {
    struct Case {
        const char* Way;
        std::function<void(Station&)> Read;
        const char* Told;
    };
    const std::vector<Case> cases = {
        {"Goto", [](Station& st) { GotoResultRecord(st); },
         "Record 2 was not loaded: another station is writing"},
        {"Previous", [](Station& st) { PreviousResultRecord(st); },
         "Record 1 was not loaded: another station is writing"},
        {"Next", [](Station& st) { NextResultRecord(st); },
         "Record 3 was not loaded: another station is writing"},
        {"File > Data > Load", [](Station& st) { LoadRecordFromMenu(st); },
         "The search stopped at record 1: another station is writing"},
        {"the large label's look-up", [](Station& st) { PrintLargeLabel(st); },
         "The label was not printed: another station is writing"},
        {"start-up's stone last handed off", [](Station& st) { RestoreLastResult(st); },
         "The stone last handed off was not read back: another program is writing \"orvik.tmp\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Way);
        ReadStation s;
        const QByteArray data = Joined(
            {StoredRecord("K1", "L1", "1"), StoredRecord("K7A", "L12", "5"), StoredRecord("K3", "L1", "3")});
        s.ts.WriteFile("stones.dpf", data);
        s.ts.WriteFile("orvik.tmp", StoredRecord("K9", "L9", "9"));
        s.st.records.Entry.TxtRec1 = "2";
        s.st.records.CurrentRecordNumber = 0;
        s.st.records.LockWaitMs = 300;
        const bool handOff = QString(c.Way).startsWith("start-up");
        QElapsedTimer clock;
        {
            HeldLock held(handOff ? s.st.FilePath("orvik.tmp") : s.DataPath());
            clock.start();
            c.Read(s.st);
        }
        const qint64 took = clock.elapsed();
        EXPECT_LT(took, 10000);
        EXPECT_GE(took, 250);
        const QStringList told = s.Told();
        EXPECT_EQ(told.size(), 1) << told.join(" | ").toStdString();
        if (!told.isEmpty()) EXPECT_TRUE(told[0].startsWith(c.Told)) << told[0].toStdString();
        // Nothing was loaded, saved or handed off.
        EXPECT_EQ(s.st.records.CurrentRecordNumber, 0);
        EXPECT_EQ(s.Data(), data);
        EXPECT_EQ(s.ts.ReadFile("orvik.tmp"), StoredRecord("K9", "L9", "9"));
    }
}

namespace {

// Scripted prompts that, at "Already Exists!!", look whether the data file's lock is free and
// let a change of another station happen while the question stands.
class ProbingPrompts : public ScriptedPrompts {
public:
    QString DataPath;
    std::vector<bool> LockFreeAtQuestion;
    std::function<void(int question)> WhileAsked;
    PromptAnswer Ask(const QString& text, const QString& title, PromptIcon icon, PromptButtons buttons,
                     std::optional<PromptAnswer> defaultButton) override {
        if (title == "already exists") {
            LockFreeAtQuestion.push_back(LockIsFree(DataPath));
            if (WhileAsked) WhileAsked(int(LockFreeAtQuestion.size()));
        }
        return ScriptedPrompts::Ask(text, title, icon, buttons, defaultButton);
    }
};

}  // namespace

TEST(DataFileReads, TheReplaceQuestionIsAskedOutsideTheLockAndItsAnswerTakenOnlyForItsRecord) {
    // The file holds k7a/l12/5 at record 2. While the question stands, another station changes
    // the file as below; then the answers are given in turn.
    const QByteArray k1 = StoredRecord("K1", "L1", "1"), k3 = StoredRecord("K3", "L1", "3"),
                     stone = StoredRecord("K7A", "L12", "5", 77), other = StoredRecord("K9", "L9", "9");
    enum class Change { Nothing, AnotherAppends, StoneMovesToRecord1, StoneGone };
    struct Case {
        const char* Name;
        Change What;
        std::vector<PromptAnswer> Answers;
        int Asked;
        int WrittenAt;  // 0: nothing written
        int Records;
    };
    const std::vector<Case> cases = {
        {"nothing changes, Yes", Change::Nothing, {PromptAnswer::Yes}, 1, 2, 3},
        {"nothing changes, No", Change::Nothing, {PromptAnswer::No}, 1, 0, 3},
        {"another station appends a stone, Yes", Change::AnotherAppends, {PromptAnswer::Yes}, 1, 2, 4},
        {"the file rewritten with the stone first: asked again",
         Change::StoneMovesToRecord1,
         {PromptAnswer::Yes, PromptAnswer::Yes},
         2,
         1,
         3},
        {"the file rewritten with the stone first, then No",
         Change::StoneMovesToRecord1,
         {PromptAnswer::Yes, PromptAnswer::No},
         2,
         0,
         3},
        {"the stone's record gone, Yes: appended", Change::StoneGone, {PromptAnswer::Yes}, 1, 3, 3},
        {"the stone's record gone, No: nothing written", Change::StoneGone, {PromptAnswer::No}, 1, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ReadStation s;
        s.ts.WriteFile("stones.dpf", Joined({k1, stone, k3}));
        auto prompts = std::make_unique<ProbingPrompts>();
        ProbingPrompts& p = *prompts;
        s.st.platform.Ask = std::move(prompts);
        p.DataPath = s.DataPath();
        p.Answers = {c.Answers.begin(), c.Answers.end()};
        p.WhileAsked = [&](int question) {
            if (question > 1) return;
            QFile f(s.DataPath());
            switch (c.What) {
            case Change::Nothing: return;
            case Change::AnotherAppends:
                ASSERT_TRUE(f.open(QIODevice::Append));
                f.write(other);
                return;
            case Change::StoneMovesToRecord1:
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(Joined({stone, k1, k3}));
                return;
            case Change::StoneGone:
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(Joined({k1, k3}));
                return;
            }
        };
        SaveResultRecord(s.st);
        EXPECT_EQ(int(p.LockFreeAtQuestion.size()), c.Asked);
        for (bool free : p.LockFreeAtQuestion) EXPECT_TRUE(free);
        const QByteArray data = s.Data();
        ASSERT_EQ(data.size(), c.Records * RecordLength);
        int written = 0;
        for (int n = 1; n <= c.Records; ++n)
            if (ResultRecord::FieldOf(data.mid((n - 1) * RecordLength, RecordLength), 92).trimmed() ==
                    QString::number(n) &&
                ResultRecord::FieldOf(data.mid((n - 1) * RecordLength, RecordLength), 0).trimmed() == "K7A")
                written = n;
        EXPECT_EQ(written, c.WrittenAt);
        EXPECT_EQ(s.st.records.CurrentRecordNumber, c.WrittenAt);
        // The other stations' stones are all there.
        for (const QByteArray& r : {k1, k3}) EXPECT_TRUE(data.contains(r));
        if (c.What == Change::AnotherAppends) EXPECT_TRUE(data.contains(other));
    }
}
