// Stones stored in the data file whose row did not reach the results database: written at the
// next save and at start-up, never twice, on either engine.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <cstdio>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/app_services.h"
#include "base/result_record.h"
#include "platform/diagnostic_log.h"
#include "records/records_services.h"
#include "records/row_notes.h"
#include "record_fixture.h"
#include "values_fixture.h"

using namespace values_test;

namespace {

// The stones of the data file, as "kapan/serial".
QStringList StonesOf(const QByteArray& data) {
    QStringList stones;
    for (qsizetype at = 0; at + 2008 <= data.size(); at += 2008) {
        const QByteArray r = data.mid(at, 2008);
        stones << ResultRecord::FieldOf(r, 0).trimmed() + "/" + ResultRecord::FieldOf(r, 2).trimmed();
    }
    return stones;
}

}  // namespace

class PendingRows : public ValuesFixture {
protected:
    // Makes the database unreachable (its file gone, or a port where no server listens) or
    // brings it back.
    void Reachable(bool on) {
        const QString aside = SqliteFile() + ".aside";
        if (GetParam() == Engine::Sqlite) {
            ASSERT_TRUE(on ? QFile::rename(aside, SqliteFile()) : QFile::rename(SqliteFile(), aside));
            return;
        }
        if (on) return UsePostgres(PgServer::Get().Port);
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        const int port = probe.serverPort();
        probe.close();
        UsePostgres(port);
    }
    void Save(const QString& serial) {
        st.records.Entry.TxtEntries[6] = serial;
        SaveResultRecord(st);
    }
    // Another station on the program folder given saves the stones of these serials, and ends.
    static void SaveByAnotherStation(const QString& folder, std::initializer_list<const char*> serials) {
        Station saver(folder, Platform::CreateSimulated());
        WireStation(saver);
        fixtures::PrepareSaving(saver);
        for (const char* serial : serials) {
            saver.records.Entry.TxtEntries[6] = serial;
            SaveResultRecord(saver);
        }
    }
    // The database's rows, as "kapan/serial" in upper case like the data file's keys.
    QStringList RowStones() const {
        const TestConnection c = Connect();
        QSqlQuery q = c.Exec("SELECT \"KAPAN_NO\", \"SERIAL_NO\" FROM \"Values0\" ORDER BY \"RECORDNO\"");
        QStringList stones;
        while (q.next()) stones << q.value(0).toString().toUpper() + "/" + q.value(1).toString();
        return stones;
    }
    int MessagesSaying(const QString& text) {
        int n = 0;
        for (const auto& a : ts.Prompts().History) n += a.Text.contains(text);
        return n;
    }
    // The files beside the notes that hold what could not be read.
    QStringList AsideFiles() const {
        return QDir(ts.Folder.path()).entryList({"pending_rows-unreadable-*"}, QDir::Files, QDir::Name);
    }
    // The lines of the notes, each with its line end.
    QList<QByteArray> NoteLines() const {
        QList<QByteArray> lines;
        for (const QByteArray& line : ts.ReadFile("pending_rows.txt").split('\n'))
            if (!line.isEmpty()) lines << line + '\n';
        return lines;
    }
    // Starts afresh: no row, no stone, no note, nothing set aside.
    void Clear() {
        Connect().Exec("DELETE FROM \"Values0\"");
        for (const QString& name :
             AsideFiles() + QStringList{"stones.dpf", "pending_rows.txt", "station.log"})
            QFile::remove(st.FilePath(name));
    }
};

// Texts of the messages a station showed.
QStringList MessagesOf(Station& s) {
    QStringList texts;
    for (const auto& a : static_cast<ScriptedPrompts&>(*s.platform.Ask).History) texts << a.Text;
    return texts;
}

INSTANTIATE_TEST_SUITE_P(Engines, PendingRows, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         EngineName);

TEST_P(PendingRows, ARowThatFailedIsWrittenAtTheNextSaveAndAtTheNextStart) {
    fixtures::PrepareSaving(st);
    Save("1");
    ASSERT_EQ(RowStones(), QStringList{"K7A/1"});

    // The database is away for stone 2: the save says so, the data file has the stone.
    ASSERT_NO_FATAL_FAILURE(Reachable(false));
    Save("2");
    EXPECT_EQ(MessagesSaying("could not"), 1);
    ASSERT_NO_FATAL_FAILURE(Reachable(true));
    EXPECT_EQ(RowStones(), QStringList{"K7A/1"});

    // The next save writes its own row and the one that was missing, and says so once.
    ts.Prompts().History.clear();
    Save("3");
    EXPECT_EQ(RowStones(), (QStringList{"K7A/1", "K7A/3", "K7A/2"}));
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_EQ(ts.Prompts().History[0].Text,
              "1 stone saved in the data file had no row in the results database; its row was written now.");
    EXPECT_FALSE(QFile::exists(st.FilePath("pending_rows.txt")));

    // Stone 4 misses its row too; the station starts anew with the database back.
    ASSERT_NO_FATAL_FAILURE(Reachable(false));
    Save("4");
    ASSERT_NO_FATAL_FAILURE(Reachable(true));
    Station again(ts.Folder.path(), Platform::CreateSimulated());
    WireStation(again);
    CatchUpSavedStoneRows(again);
    EXPECT_EQ(RowStones(), (QStringList{"K7A/1", "K7A/3", "K7A/2", "K7A/4"}));
    EXPECT_EQ(StonesOf(ts.ReadFile("stones.dpf")), (QStringList{"K7A/1", "K7A/2", "K7A/3", "K7A/4"}));
    // Nothing is left to catch up: a further start writes nothing and says nothing.
    auto& asked = static_cast<ScriptedPrompts&>(*again.platform.Ask).History;
    EXPECT_EQ(asked.size(), 1u);
    CatchUpSavedStoneRows(again);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(RowCount(), 4);
}

TEST_P(PendingRows, AStoneSavedAgainWhileItsRowWasMissingIsWrittenAsSavedLast) {
    fixtures::PrepareSaving(st);
    ASSERT_NO_FATAL_FAILURE(Reachable(false));
    st.records.Entry.TxtEntries[0] = "first";
    Save("7");
    ts.Prompts().Answers = {PromptAnswer::Yes};  // "Already Exists!! Do you want to replace ?"
    st.records.Entry.TxtEntries[0] = "second";
    Save("7");
    ASSERT_NO_FATAL_FAILURE(Reachable(true));
    Station again(ts.Folder.path(), Platform::CreateSimulated());
    WireStation(again);
    CatchUpSavedStoneRows(again);
    ASSERT_EQ(RowCount(), 1);
    EXPECT_EQ(Row(1).value("COMPANY").toString(), "second");
}

// The child of the two-station case: catches up the 100 rows it is given, prints how many it
// wrote.
TEST(PendingRowsChild, CatchesUpHundredRows) {
    const QString folder = qEnvironmentVariable("STATION_PENDING_CHILD_FOLDER");
    if (folder.isEmpty()) GTEST_SKIP() << "runs only as a child of the two-station case";
    Station st(folder, Platform::CreateSimulated());
    WireStation(st);
    QList<QVariantList> rows;
    for (int i = 1; i <= 100; ++i) {
        ValuesWindow w;
        w.TxtEntries[3] = "F";
        w.TxtEntries[4] = "K";
        w.TxtEntries[5] = "L";
        w.TxtEntries[6] = QString::number(i);
        rows << ValuesRowValues(st, w);
    }
    int written = 0;
    QString error;
    ASSERT_TRUE(CatchUpValuesRows(st, rows, written, error)) << error.toStdString();
    EXPECT_TRUE(rows.isEmpty());
    std::printf("written %d\n", written);
}

TEST_P(PendingRows, TwoStationsCatchingUpTheSameStonesWriteEachOnce) {
    // Both stations work on this program folder's database, each in a process of its own.
    QProcess children[2];
    for (QProcess& child : children) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("STATION_PENDING_CHILD_FOLDER", ts.Folder.path());
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(ts.Folder.path());  // a folder that lasts
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=PendingRowsChild.CatchesUpHundredRows"});
    }
    int written = 0;
    for (QProcess& child : children) {
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        const qsizetype at = out.indexOf("written ");
        ASSERT_GE(at, 0) << out.toStdString();
        written += out.mid(at + 8).section('\n', 0, 0).toInt();
    }
    EXPECT_EQ(written, 100);
    EXPECT_EQ(RowCount(), 100);
    const TestConnection c = Connect();
    QSqlQuery q =
        c.Exec("SELECT count(DISTINCT \"SERIAL_NO\"), count(DISTINCT \"RECORDNO\") FROM \"Values0\"");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toLongLong(), 100);
    EXPECT_EQ(q.value(1).toLongLong(), 100);
}

// The child of the killed-save cases: saves one stone into the program folder it is given (its
// company box and the answer to "Already Exists!!" as given), and waits to be killed at the step
// of the save it is given.
TEST(PendingRowsChild, SavesOneStone) {
    const QString folder = qEnvironmentVariable("STATION_PENDING_SAVE_FOLDER");
    if (folder.isEmpty()) GTEST_SKIP() << "runs only as a child of the killed-save case";
    Station st(folder, Platform::CreateSimulated());
    WireStation(st);
    fixtures::PrepareSaving(st);
    st.records.Entry.TxtEntries[0] = qEnvironmentVariable("STATION_PENDING_COMPANY");
    st.records.Entry.TxtEntries[6] = "9";
    st.stonemodel.UserWeight = 0.25;  // a record of its own, whatever was saved before
    static_cast<ScriptedPrompts&>(*st.platform.Ask).Default = PromptAnswer::Yes;
    const QString stopAt = qEnvironmentVariable("STATION_PENDING_STOP_AT");
    st.seams.SaveStepReached = [&](const QString& step) {
        if (step != stopAt) return;
        std::printf("stopped at %s\n", qPrintable(step));
        std::fflush(stdout);
        QThread::sleep(60);
    };
    SaveResultRecord(st);
}

namespace {

// A saving station in a process of its own on the program folder, started with the given
// environment.
void StartSavingChild(QProcess& child, const QString& folder, const QMap<QString, QString>& more = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("STATION_PENDING_SAVE_FOLDER", folder);
    for (auto it = more.begin(); it != more.end(); ++it) env.insert(it.key(), it.value());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // A folder that lasts (an earlier start-up may have made a gone test folder the current one).
    child.setWorkingDirectory(folder);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=PendingRowsChild.SavesOneStone"});
}

}  // namespace

TEST_P(PendingRows, AStationKilledAtAnyStepOfItsSaveLeavesTheStoresAgreeingAfterTheNextStart) {
    // Each step of the save where the station can be killed, for a new stone and for a stone saved
    // again over its record (company "first" saved before, "second" the killed save).
    struct Case {
        const char* Step;
        bool Again;
        QStringList Stones;  // in the data file and in the database after the next start
        const char* Company;
        bool Told;  // "1 stone saved in the data file had no row"
    };
    const Case cases[] = {
        {"row noted", false, {}, "", false},
        {"record written", false, {"K7A/9"}, "second", true},
        {"row written", false, {"K7A/9"}, "second", false},
        {"row noted", true, {"K7A/9"}, "first", false},
        {"record written", true, {"K7A/9"}, "second", false},
        {"row written", true, {"K7A/9"}, "second", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Step) + (c.Again ? ", saved again" : ""));
        const TestConnection db = Connect();
        db.Exec("DELETE FROM \"Values0\"");
        QFile::remove(st.FilePath("stones.dpf"));
        QFile::remove(st.FilePath("pending_rows.txt"));
        if (c.Again) {
            Station first(ts.Folder.path(), Platform::CreateSimulated());
            WireStation(first);
            fixtures::PrepareSaving(first);
            first.records.Entry.TxtEntries[0] = "first";
            first.records.Entry.TxtEntries[6] = "9";
            SaveResultRecord(first);
            ASSERT_EQ(RowCount(), 1);
        }
        QProcess child;
        StartSavingChild(child, ts.Folder.path(),
                         {{"STATION_PENDING_STOP_AT", c.Step}, {"STATION_PENDING_COMPANY", "second"}});
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray out;
        const bool stopped = WaitUntil(
            [&] {
                child.waitForReadyRead(50);
                out += child.readAll();
                return out.contains(QByteArray("stopped at ") + c.Step);
            },
            30000);
        child.kill();  // SIGKILL
        child.waitForFinished(10000);
        ASSERT_TRUE(stopped) << out.toStdString();

        // The next start of the station.
        Station again(ts.Folder.path(), Platform::CreateSimulated());
        WireStation(again);
        CatchUpSavedStoneRows(again);
        EXPECT_EQ(StonesOf(ts.ReadFile("stones.dpf")), c.Stones);
        EXPECT_EQ(RowStones(), c.Stones);
        if (!c.Stones.isEmpty()) {
            QSqlQuery q = db.Exec("SELECT \"COMPANY\" FROM \"Values0\"");
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toString(), c.Company);
        }
        EXPECT_FALSE(QFile::exists(st.FilePath("pending_rows.txt")));
        const auto& asked = static_cast<ScriptedPrompts&>(*again.platform.Ask).History;
        ASSERT_EQ(asked.size(), c.Told ? 1u : 0u);
        if (c.Told)
            EXPECT_EQ(asked[0].Text,
                      "1 stone saved in the data file had no row in the results database; its row was "
                      "written now.");
    }
}

TEST_P(PendingRows, AStationKilledBetweenTheDataFileAndTheDatabaseGetsItsRowAtTheNextStart) {
    // The database is held, so the saving station waits in its row write once the stone is in the
    // data file; it is killed there.
    const TestConnection holder = Connect();
    if (GetParam() == Engine::Sqlite) {
        holder.Exec("BEGIN EXCLUSIVE");
    } else {
        holder.Exec("BEGIN");
        holder.Exec("LOCK TABLE \"Values0\" IN ACCESS EXCLUSIVE MODE");
    }
    QProcess child;
    StartSavingChild(child, ts.Folder.path());
    ASSERT_TRUE(child.waitForStarted(10000));
    const bool waiting = WaitUntil(
        [&] {
            // The note is whole once its line ends: the file exists a moment before that.
            return ts.ReadFile("stones.dpf").size() == 2008 && ts.ReadFile("pending_rows.txt").endsWith('\n');
        },
        20000);
    child.kill();  // SIGKILL, and nothing at all once the child has ended
    child.waitForFinished(10000);
    ASSERT_TRUE(waiting) << child.readAll().toStdString();
    holder.Exec("ROLLBACK");
    EXPECT_EQ(RowCount(), 0);

    // The next start of the station writes the row; the data file and the database agree.
    ASSERT_TRUE(LoadMainWindow(st));
    EXPECT_EQ(RowStones(), QStringList{"K7A/9"});
    EXPECT_EQ(StonesOf(ts.ReadFile("stones.dpf")), QStringList{"K7A/9"});
    EXPECT_EQ(MessagesSaying("1 stone saved in the data file had no row"), 1);
    UnloadMainWindow(st);
}

TEST_P(PendingRows, ANoteThatCannotBeReadIsSetAsideAndTheOthersAreSettled) {
    // Three stones whose rows the database lacks; then their notes are damaged, and the next start
    // or save settles them. What cannot be read stands beside the notes as it was, the operator
    // is told once, and the rows of the notes that read are written.
    enum class Damage { Cut, ChangedByte, RandomBytes, LongLine, Unreadable };
    struct Case {
        const char* Name;
        Damage Kind;
        bool AtSave;       // settled by the save of stone 5, else by the next start
        QStringList Rows;  // in the database afterwards
        QString Written;   // the message on the rows written, if any
    };
    const QString oneWritten =
        "1 stone saved in the data file had no row in the results database; its row was written now.";
    const QString twoWritten =
        "2 stones saved in the data file had no row in the results database; their rows were written now.";
    const Case cases[] = {
        {"cut in the middle of the last line", Damage::Cut, false, {"K7A/2", "K7A/3"}, twoWritten},
        {"cut in the middle of the last line", Damage::Cut, true, {"K7A/5", "K7A/2", "K7A/3"}, twoWritten},
        {"one byte changed", Damage::ChangedByte, false, {"K7A/2", "K7A/4"}, twoWritten},
        {"one byte changed", Damage::ChangedByte, true, {"K7A/5", "K7A/2", "K7A/4"}, twoWritten},
        {"random bytes", Damage::RandomBytes, false, {}, ""},
        {"random bytes", Damage::RandomBytes, true, {"K7A/5"}, ""},
        {"a line longer than any note", Damage::LongLine, false, {"K7A/2", "K7A/4"}, twoWritten},
        {"a line longer than any note", Damage::LongLine, true, {"K7A/5", "K7A/2", "K7A/4"}, twoWritten},
        {"a file that cannot be read", Damage::Unreadable, false, {}, ""},
        {"a file that cannot be read", Damage::Unreadable, true, {"K7A/5"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + (c.AtSave ? ", at the next save" : ", at the next start"));
        Clear();
        ASSERT_NO_FATAL_FAILURE(Reachable(false));
        SaveByAnotherStation(ts.Folder.path(), {"2", "3", "4"});
        ASSERT_NO_FATAL_FAILURE(Reachable(true));
        const QList<QByteArray> notes = NoteLines();
        ASSERT_EQ(notes.size(), 3);

        // The damage, and what must stand aside afterwards.
        QByteArray file, aside;
        switch (c.Kind) {
        case Damage::Cut:
            file = notes[0] + notes[1] + notes[2].left(notes[2].size() / 2);
            aside = notes[2].left(notes[2].size() / 2) + '\n';
            break;
        case Damage::ChangedByte: {
            QByteArray changed = notes[1];
            const qsizetype mid = changed.size() / 2;
            changed[mid] = changed[mid] == 'A' ? 'B' : 'A';
            file = notes[0] + changed + notes[2];
            aside = changed;
            break;
        }
        case Damage::RandomBytes: {
            std::mt19937 random(74);
            for (int i = 0; i < 5000; ++i) {
                const char b = static_cast<char>(random() & 0xFF);
                file += b == '\n' ? 'n' : b;  // one line
            }
            aside = file + '\n';
            break;
        }
        case Damage::LongLine:
            // Read and set aside in pieces.
            aside = QByteArray(2500 * 1000 + 7, 'x') + '\n';
            file = notes[0] + aside + notes[2];
            break;
        case Damage::Unreadable:
            // Grown past what the notes can be: the station does not read it.
            file = notes[0] + notes[1] + notes[2];
            break;
        }
        ts.WriteFile("pending_rows.txt", file);
        if (c.Kind == Damage::Unreadable) {
            QFile big(st.FilePath("pending_rows.txt"));
            ASSERT_TRUE(big.resize(64 * 1024 * 1024 + 1));
        }
        const qint64 damagedSize = QFileInfo(st.FilePath("pending_rows.txt")).size();

        Station next(ts.Folder.path(), Platform::CreateSimulated());
        WireStation(next);
        ASSERT_TRUE(diagnostic_log::Start(ts.Folder.path(), next.platform.Ini, nullptr));
        QByteArray ownNote;
        if (c.AtSave) {
            fixtures::PrepareSaving(next);
            next.records.Entry.TxtEntries[6] = "5";
            next.seams.SaveStepReached = [&](const QString& step) {
                if (step == "row noted") ownNote = ts.ReadFile("pending_rows.txt").mid(damagedSize);
            };
            SaveResultRecord(next);
        } else {
            CatchUpSavedStoneRows(next);
        }
        diagnostic_log::Stop();

        EXPECT_EQ(RowStones(), c.Rows);
        EXPECT_EQ(StonesOf(ts.ReadFile("stones.dpf")), c.AtSave
                                                           ? QStringList({"K7A/2", "K7A/3", "K7A/4", "K7A/5"})
                                                           : QStringList({"K7A/2", "K7A/3", "K7A/4"}));
        EXPECT_FALSE(QFileInfo::exists(st.FilePath("pending_rows.txt")));
        const QStringList asideFiles = AsideFiles();
        EXPECT_EQ(asideFiles.size(), 1);
        if (asideFiles.size() != 1) continue;
        const QString asideName = asideFiles[0];
        if (c.Kind == Damage::Unreadable) {
            // The whole file, as it was (and with the save's own note after it).
            const QByteArray kept = ts.ReadFile(asideName);
            EXPECT_EQ(kept.size(), damagedSize + ownNote.size());
            EXPECT_EQ(kept.left(file.size()), file);
            EXPECT_EQ(kept.mid(damagedSize), ownNote);
        } else {
            EXPECT_EQ(ts.ReadFile(asideName), aside);
        }

        // Told once, naming the file set aside; and logged.
        QStringList told = MessagesOf(next);
        if (!c.Written.isEmpty()) EXPECT_EQ(told.removeAll(c.Written), 1);
        EXPECT_EQ(told.size(), 1) << told.join("\n").toStdString();
        if (told.size() != 1) continue;
        EXPECT_TRUE(told[0].contains("\"pending_rows.txt\"")) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains("could not be read")) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains("\"" + asideName + "\"")) << told[0].toStdString();
        if (c.Kind == Damage::Unreadable)
            EXPECT_TRUE(told[0].contains("more than the 67108864 bytes the notes can be"))
                << told[0].toStdString();
        const QString log = QString::fromUtf8(ts.ReadFile("station.log"));
        EXPECT_TRUE(log.contains("\"" + asideName + "\"")) << log.toStdString();
        QFile::remove(st.FilePath("station.log"));

        // A further start finds nothing to settle and says nothing.
        Station later(ts.Folder.path(), Platform::CreateSimulated());
        WireStation(later);
        CatchUpSavedStoneRows(later);
        EXPECT_TRUE(MessagesOf(later).isEmpty());
        EXPECT_EQ(AsideFiles(), QStringList{asideName});
        EXPECT_EQ(RowStones(), c.Rows);
    }
}

// The child of the killed-while-noting case: saves stone 8 (the database away), then stone 9 with a
// limit on the size of the files it writes that falls inside the note of stone 9: the limit ends
// the station (SIGXFSZ) in the middle of writing that note.
TEST(PendingRowsChild, IsKilledWhileNotingARow) {
    const QString folder = qEnvironmentVariable("STATION_PENDING_NOTING_FOLDER");
    if (folder.isEmpty()) GTEST_SKIP() << "runs only as a child of the killed-while-noting case";
    Station st(folder, Platform::CreateSimulated());
    WireStation(st);
    fixtures::PrepareSaving(st);
    static_cast<ScriptedPrompts&>(*st.platform.Ask).Default = PromptAnswer::Yes;
    st.records.Entry.TxtEntries[6] = "8";
    SaveResultRecord(st);
    // Every file of the second save is in place by now but for the note: its first write is the
    // note's, cut 100 bytes in.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const auto at = static_cast<rlim_t>(QFileInfo(folder + "/pending_rows.txt").size() + 100);
    const rlimit limit{at, at};
    setrlimit(RLIMIT_FSIZE, &limit);
    st.records.Entry.TxtEntries[6] = "9";
    SaveResultRecord(st);
    std::printf("the save of stone 9 ended\n");
}

TEST_P(PendingRows, AStationKilledWhileNotingARowLeavesACutLineThatTheNextStartSetsAside) {
    ASSERT_NO_FATAL_FAILURE(Reachable(false));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("STATION_PENDING_NOTING_FOLDER", ts.Folder.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setWorkingDirectory(ts.Folder.path());
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=PendingRowsChild.IsKilledWhileNotingARow"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray out = child.readAll();
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << out.toStdString();
    ASSERT_FALSE(out.contains("the save of stone 9 ended")) << out.toStdString();
    ASSERT_NO_FATAL_FAILURE(Reachable(true));

    // Stone 8 is in the data file with its note; the note of stone 9 is cut, its record never written.
    const QList<QByteArray> notes = NoteLines();
    ASSERT_EQ(notes.size(), 2);
    EXPECT_TRUE(notes[0].endsWith('\n'));
    ASSERT_EQ(notes[1].size(), 100 + 1);  // as read here, with a line end
    EXPECT_FALSE(ts.ReadFile("pending_rows.txt").endsWith('\n'));
    EXPECT_EQ(StonesOf(ts.ReadFile("stones.dpf")), QStringList{"K7A/8"});

    Station again(ts.Folder.path(), Platform::CreateSimulated());
    WireStation(again);
    CatchUpSavedStoneRows(again);
    EXPECT_EQ(RowStones(), QStringList{"K7A/8"});
    EXPECT_FALSE(QFileInfo::exists(st.FilePath("pending_rows.txt")));
    const QStringList asideFiles = AsideFiles();
    ASSERT_EQ(asideFiles.size(), 1);
    EXPECT_EQ(ts.ReadFile(asideFiles[0]), notes[1]);
    const QStringList told = MessagesOf(again);
    ASSERT_EQ(told.size(), 2) << told.join("\n").toStdString();
    EXPECT_EQ(
        told[0],
        "1 line of \"pending_rows.txt\" (a row of a saved stone that the results database may lack) could "
        "not be read. Set aside in \"" +
            asideFiles[0] + "\" beside it; its row was not written.");
    EXPECT_EQ(told[1],
              "1 stone saved in the data file had no row in the results database; its row was written now.");
}

TEST_P(PendingRows, ANotesFileTakesTheRightsTheUmaskLeavesSoAGroupSharingTheFolderWritesIt) {
    // Operators sharing a program folder run the station under umask 002: the notes file one of
    // them makes, or the file beside it that takes a note it cannot, is the group's to write too,
    // so the next operator's notes go where the first one's are.
    const struct {
        const char* Name;
        bool NotesBlocked;  // a folder stands in the notes file's place
    } cases[] = {{"pending_rows.txt", false}, {"a file kept beside it", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Clear();
        if (c.NotesBlocked) ASSERT_TRUE(QDir(st.ProgramFolder()).mkdir("pending_rows.txt"));
        ASSERT_NO_FATAL_FAILURE(Reachable(false));
        fixtures::PrepareSaving(st);
        const mode_t was = ::umask(002);
        Save("2");
        ::umask(was);
        ASSERT_NO_FATAL_FAILURE(Reachable(true));
        const QStringList notes =
            c.NotesBlocked ? QDir(st.ProgramFolder()).entryList({"pending_rows-kept-*.txt"}, QDir::Files)
                           : QStringList{"pending_rows.txt"};
        ASSERT_EQ(notes.size(), 1);
        struct stat sb {};
        ASSERT_EQ(::stat(QFile::encodeName(st.FilePath(notes[0])).constData(), &sb), 0);
        EXPECT_EQ(sb.st_mode & 0777, mode_t(0664));
        QDir(st.ProgramFolder()).rmdir("pending_rows.txt");
        for (const QString& name : QDir(st.ProgramFolder()).entryList({"pending_rows*"}, QDir::Files))
            QFile::remove(st.FilePath(name));
    }
}

TEST_P(PendingRows, ANoteWhoseDataFileCannotBeReadWaitsUntilItCanBe) {
    const struct {
        const char* Name;
        bool Folder;  // a folder stands in the data file's place, else it is away
    } cases[] = {{"the data file away", false}, {"a folder in the data file's place", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Clear();
        ASSERT_NO_FATAL_FAILURE(Reachable(false));
        SaveByAnotherStation(ts.Folder.path(), {"2"});
        ASSERT_NO_FATAL_FAILURE(Reachable(true));
        const QByteArray notes = ts.ReadFile("pending_rows.txt");
        ASSERT_FALSE(notes.isEmpty());
        const QString data = st.FilePath("stones.dpf");
        ASSERT_TRUE(QFile::rename(data, data + ".away"));
        if (c.Folder) ASSERT_TRUE(QDir().mkdir(data));

        // Started while the data file cannot be read: the note stays as it was, no row is written,
        // and the operator hears of it once in the run.
        {
            Station again(ts.Folder.path(), Platform::CreateSimulated());
            WireStation(again);
            CatchUpSavedStoneRows(again);
            EXPECT_EQ(RowCount(), 0);
            EXPECT_EQ(ts.ReadFile("pending_rows.txt"), notes);
            EXPECT_TRUE(AsideFiles().isEmpty());
            const QStringList waits{"The row of 1 saved stone waits for its data file \"" + QDir::toNativeSeparators(data) +
                                    "\", which cannot be read now. It is written to the results database once the "
                                    "file can be read."};
            EXPECT_EQ(MessagesOf(again), waits);
            CatchUpSavedStoneRows(again);
            EXPECT_EQ(MessagesOf(again), waits);
        }

        // The data file back: the next start writes the row.
        if (c.Folder) ASSERT_TRUE(QDir().rmdir(data));
        ASSERT_TRUE(QFile::rename(data + ".away", data));
        Station again(ts.Folder.path(), Platform::CreateSimulated());
        WireStation(again);
        CatchUpSavedStoneRows(again);
        EXPECT_EQ(RowStones(), QStringList{"K7A/2"});
        EXPECT_FALSE(QFileInfo::exists(st.FilePath("pending_rows.txt")));
        EXPECT_EQ(
            MessagesOf(again),
            QStringList{"1 stone saved in the data file had no row in the results database; its row was "
                        "written now."});
    }
}

TEST_P(PendingRows, ANoteThatTheNotesCannotTakeIsKeptBesideThemOrItsRowIsSaidLost) {
    // Stone 2 is saved with the database away and something in the place of "pending_rows.txt"
    // that takes no note. Its note goes into a file beside the notes, which the next save settles
    // with the database back, the thing still in place; where no file takes the note either, the
    // save says that this stone's row is not written later, and it is not.
    enum class Block { Folder, Pipe, LinkLoop, NoWriteRight, DiskFull };
    const struct Case {
        const char* Name;
        Block Kind;
        bool Kept;  // the note stands in a file beside the notes
    } cases[] = {
        {"a folder", Block::Folder, true},
        {"a named pipe without a reader", Block::Pipe, true},
        {"a link that leads round in a loop", Block::LinkLoop, true},
        {"a notes file it has no right to write", Block::NoWriteRight, true},
        {"a folder, and the disk full for a file beside it", Block::DiskFull, false},
    };
    const QString notes = st.FilePath("pending_rows.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Kind == Block::NoWriteRight && ::geteuid() == 0) {
            // Root writes whatever the file's mode says: the right cannot be taken away here.
            std::printf("skipped \"%s\": running as root\n", c.Name);
            continue;
        }
        Clear();
        for (const QString& name : QDir(ts.Folder.path()).entryList({"pending_rows-kept-*"}, QDir::Files))
            QFile::remove(st.FilePath(name));
        // Each save by a station of its own, which reads "station.ini" as it stands.
        auto saveBy = [&](Station& saver, const char* serial) {
            WireStation(saver);
            fixtures::PrepareSaving(saver);
            saver.records.Entry.TxtEntries[6] = serial;
        };
        {
            Station first(ts.Folder.path(), Platform::CreateSimulated());
            saveBy(first, "1");
            SaveResultRecord(first);
        }
        ASSERT_EQ(RowStones(), QStringList{"K7A/1"});

        switch (c.Kind) {
        case Block::Folder:
        case Block::DiskFull: ASSERT_TRUE(QDir().mkdir(notes)); break;
        case Block::Pipe: ASSERT_EQ(::mkfifo(QFile::encodeName(notes).constData(), 0644), 0); break;
        case Block::LinkLoop: ASSERT_TRUE(QFile::link("pending_rows.txt", notes)); break;
        case Block::NoWriteRight:
            ts.WriteFile("pending_rows.txt", "");
            ASSERT_TRUE(QFile::setPermissions(notes, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
            break;
        }
        ASSERT_NO_FATAL_FAILURE(Reachable(false));
        Station saver(ts.Folder.path(), Platform::CreateSimulated());
        saveBy(saver, "2");
        rlimit was{};
        if (c.Kind == Block::DiskFull) {
            // Files may grow only as far as the data file needs for stone 2: a full disk for its
            // note, made longer than that by a long company name.
            saver.records.Entry.TxtEntries[0] = QString(6000, 'c');
            ::signal(SIGXFSZ, SIG_IGN);
            ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
            const rlimit full{2 * 2008, was.rlim_max};
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
        }
        SaveResultRecord(saver);
        if (c.Kind == Block::DiskFull) {
            setrlimit(RLIMIT_FSIZE, &was);
            ::signal(SIGXFSZ, SIG_DFL);
        }
        ASSERT_EQ(StonesOf(ts.ReadFile("stones.dpf")), (QStringList{"K7A/1", "K7A/2"}));
        const QStringList kept = QDir(ts.Folder.path()).entryList({"pending_rows-kept-*.txt"}, QDir::Files);
        const QStringList told = MessagesOf(saver);
        const QString lost =
            "The stone's row (kapan k7a, lot l12, serial 2, record 2) is not in the results database and will "
            "not be written later: no note of it could be kept";
        if (c.Kept) {
            EXPECT_EQ(kept.size(), 1);
            EXPECT_EQ(told.filter("It is noted in \"" + kept.value(0, "pending_rows-kept-") +
                                  "\" beside it instead, and written from there when the database takes it.")
                          .size(),
                      1)
                << told.join("\n").toStdString();
            EXPECT_TRUE(told.filter(lost).isEmpty()) << told.join("\n").toStdString();
        } else {
            EXPECT_TRUE(kept.isEmpty());
            EXPECT_EQ(told.filter(lost).size(), 1) << told.join("\n").toStdString();
            EXPECT_TRUE(told.filter("written from there").isEmpty()) << told.join("\n").toStdString();
        }

        // The database back, the thing still in place: the next save writes its own row and, where
        // the note was kept, the row of stone 2.
        ASSERT_NO_FATAL_FAILURE(Reachable(true));
        {
            Station next(ts.Folder.path(), Platform::CreateSimulated());
            saveBy(next, "3");
            SaveResultRecord(next);
        }
        EXPECT_EQ(RowStones(), c.Kept ? QStringList({"K7A/1", "K7A/3", "K7A/2"}) : QStringList({"K7A/1", "K7A/3"}));
        EXPECT_TRUE(QDir(ts.Folder.path()).entryList({"pending_rows-kept-*"}, QDir::Files).isEmpty());

        // A further start settles nothing more.
        Station again(ts.Folder.path(), Platform::CreateSimulated());
        WireStation(again);
        CatchUpSavedStoneRows(again);
        EXPECT_EQ(RowCount(), c.Kept ? 3 : 2);
        QFileInfo(notes).isDir() ? QDir().rmdir(notes) : QFile::remove(notes);
    }
}

namespace {

// The records of a data file by number, from 1.
QByteArray RecordOf(const QByteArray& data, qint64 number) { return data.mid((number - 1) * 2008, 2008); }

}  // namespace

TEST_P(PendingRows, NotesOfAProgramFolderMovedOrCopiedAreSettledByItsOwnDataFile) {
    // Stones 2 and 3 are saved with the database away; then the program folder is moved (the old
    // one gone) or copied (and another data file made at the old path), and the station started
    // on the new folder with the database back writes both rows: from its notes as this station
    // writes them, and from notes of an earlier station that named the data file by its whole path.
    const struct Case {
        const char* Name;
        bool Copied;          // else moved
        bool WholePathNotes;  // notes of an earlier station
    } cases[] = {
        {"moved", false, false},
        {"moved, notes naming the whole path", false, true},
        {"copied, another data file at the old path", true, false},
        {"copied, another data file at the old path, notes naming the whole path", true, true},
    };
    const QString old = ts.Folder.path();
    const QString moved = old + "-moved";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Clear();
        QDir(moved).removeRecursively();
        ASSERT_NO_FATAL_FAILURE(Reachable(false));
        SaveByAnotherStation(old, {"2", "3"});
        ASSERT_NO_FATAL_FAILURE(Reachable(true));
        ASSERT_EQ(NoteLines().size(), 2);
        if (c.WholePathNotes) {
            // The notes as an earlier station wrote them: the data file by its whole path.
            const QByteArray data = ts.ReadFile("stones.dpf");
            QByteArray rewritten;
            for (const QByteArray& line : NoteLines()) {
                const auto n = records::ReadRowNote(line, ValuesColumnCount());
                ASSERT_TRUE(n);
                rewritten += records::RowNoteLine(old + "/stones.dpf", n->Number, RecordOf(data, n->Number), n->Row);
            }
            ts.WriteFile("pending_rows.txt", rewritten);
        }
        const QByteArray oldData = ts.ReadFile("stones.dpf");

        if (c.Copied) {
            ASSERT_EQ(QProcess::execute("cp", {"-a", old, moved}), 0);
            // Another data file at the old path: three stones of another kapan.
            QByteArray other = oldData + RecordOf(oldData, 1);
            for (int i = 0; i < other.size(); i += 2008) other.replace(i, 3, "OTH");
            ts.WriteFile("stones.dpf", other);
            QFile::remove(st.FilePath("pending_rows.txt"));
        } else {
            ASSERT_TRUE(QDir().rename(old, moved));
        }
        {
            Station next(moved, Platform::CreateSimulated());
            WireStation(next);
            CatchUpSavedStoneRows(next);
            const TestConnection db(GetParam(), pgDatabase, moved + "/DBases/Out.Mdb");
            QSqlQuery q = db.Exec("SELECT \"KAPAN_NO\", \"SERIAL_NO\" FROM \"Values0\" ORDER BY \"RECORDNO\"");
            QStringList rows;
            while (q.next()) rows << q.value(0).toString().toUpper() + "/" + q.value(1).toString();
            EXPECT_EQ(rows, (QStringList{"K7A/2", "K7A/3"}));
            EXPECT_FALSE(QFileInfo::exists(moved + "/pending_rows.txt"));
            EXPECT_EQ(MessagesOf(next),
                      QStringList{"2 stones saved in the data file had no row in the results database; their rows "
                                  "were written now."});
        }
        if (!c.Copied) ASSERT_TRUE(QDir().rename(moved, old));
        QDir(moved).removeRecursively();
        if (GetParam() == Engine::Postgres) Connect().Exec("DELETE FROM \"Values0\"");
    }
}

TEST_P(PendingRows, NotesWhoseDamagedLineCannotBeSetAsideStayAsTheyWere) {
    // A note and a damaged line after it; the disk is full for the file that would take the
    // damaged line: the notes stay byte for byte, and the next start with room settles them.
    ASSERT_NO_FATAL_FAILURE(Reachable(false));
    SaveByAnotherStation(ts.Folder.path(), {"2"});
    ASSERT_NO_FATAL_FAILURE(Reachable(true));
    const QByteArray damaged = QByteArray(10000, 'x') + '\n';
    const QByteArray notes = ts.ReadFile("pending_rows.txt") + damaged;
    ts.WriteFile("pending_rows.txt", notes);
    {
        Station full(ts.Folder.path(), Platform::CreateSimulated());
        WireStation(full);
        rlimit was{};
        ::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
        const rlimit limit{4096, was.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        CatchUpSavedStoneRows(full);
        setrlimit(RLIMIT_FSIZE, &was);
        ::signal(SIGXFSZ, SIG_DFL);
        EXPECT_EQ(ts.ReadFile("pending_rows.txt"), notes);
        EXPECT_TRUE(AsideFiles().isEmpty());
        EXPECT_EQ(RowCount(), 0);
        const QStringList told = MessagesOf(full);
        ASSERT_EQ(told.size(), 1) << told.join("\n").toStdString();
        EXPECT_TRUE(told[0].startsWith("\"pending_rows.txt\" (rows of saved stones that the results database may "
                                       "lack) stays as it was: the lines that cannot be read could not be set aside"))
            << told[0].toStdString();
        EXPECT_TRUE(told[0].endsWith("1 line of it could not be read; its row was not written."))
            << told[0].toStdString();
    }
    Station again(ts.Folder.path(), Platform::CreateSimulated());
    WireStation(again);
    CatchUpSavedStoneRows(again);
    EXPECT_EQ(RowStones(), QStringList{"K7A/2"});
    ASSERT_EQ(AsideFiles().size(), 1);
    EXPECT_EQ(ts.ReadFile(AsideFiles()[0]), damaged);
    EXPECT_FALSE(QFileInfo::exists(st.FilePath("pending_rows.txt")));
}
