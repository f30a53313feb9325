// Stones stored in the data file whose row did not reach the results database: written at the
// next save and at start-up, never twice, on either engine.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <atomic>
#include <cstdio>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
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

// The records of a data file by number, from 1.
QByteArray RecordOf(const QByteArray& data, qint64 number) { return data.mid((number - 1) * 2008, 2008); }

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
        for (const QString& name : AsideFiles() + QStringList{"pending_rows.txt", "station.log"})
            QFile::remove(st.FilePath(name));
        EmptyDataFile();
    }
    // A new, empty data file: a data file the station has used does not go missing (the save would
    // ask whether its shared folder is there).
    void EmptyDataFile() { QFile(st.FilePath("stones.dpf")).open(QIODevice::WriteOnly | QIODevice::Truncate); }
    // Three stones whose rows the database lacks; then their notes are damaged as `kind` says, and
    // the next start, and apart from it the next save, settles them.
    enum class Damage { Cut, ChangedByte, RandomBytes, LongLine, ZeroTail, Unreadable };
    void DamagedNotesAreSetAsideAndTheOthersSettled(Damage kind);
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
        EmptyDataFile();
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

// What cannot be read stands beside the notes as it was, the operator is told once, and the rows of
// the notes that read are written.
void PendingRows::DamagedNotesAreSetAsideAndTheOthersSettled(Damage kind) {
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
    const QString threeWritten =
        "3 stones saved in the data file had no row in the results database; their rows were written now.";
    const Case cases[] = {
        {"cut in the middle of the last line", Damage::Cut, false, {"K7A/2", "K7A/3"}, twoWritten},
        {"cut in the middle of the last line", Damage::Cut, true, {"K7A/5", "K7A/2", "K7A/3"}, twoWritten},
        {"one byte changed", Damage::ChangedByte, false, {"K7A/2", "K7A/4"}, twoWritten},
        {"one byte changed", Damage::ChangedByte, true, {"K7A/5", "K7A/2", "K7A/4"}, twoWritten},
        {"random bytes", Damage::RandomBytes, false, {}, ""},
        {"random bytes", Damage::RandomBytes, true, {"K7A/5"}, ""},
        {"a line longer than any note", Damage::LongLine, false, {"K7A/2", "K7A/4"}, twoWritten},
        {"a line longer than any note", Damage::LongLine, true, {"K7A/5", "K7A/2", "K7A/4"}, twoWritten},
        {"grown past 64 MB by a line of zero bytes", Damage::ZeroTail, false, {"K7A/2", "K7A/3", "K7A/4"},
         threeWritten},
        {"grown past 64 MB by a line of zero bytes", Damage::ZeroTail, true, {"K7A/5", "K7A/2", "K7A/3", "K7A/4"},
         threeWritten},
        {"a file that cannot be read", Damage::Unreadable, false, {}, ""},
        {"a file that cannot be read", Damage::Unreadable, true, {"K7A/5"}, ""},
    };
    for (const Case& c : cases) {
        if (c.Kind != kind) continue;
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
        case Damage::ZeroTail:
            // A line of zero bytes without its line end takes the file past 64 MB; read in pieces
            // and set aside.
            file = notes[0] + notes[1] + notes[2];
            aside = QByteArray(64 * 1024 * 1024 + 1 - file.size(), '\0') + '\n';
            break;
        case Damage::Unreadable:
            // A file this user has no right to read.
            file = notes[0] + notes[1] + notes[2];
            break;
        }
        ts.WriteFile("pending_rows.txt", file);
        if (c.Kind == Damage::ZeroTail) {
            QFile big(st.FilePath("pending_rows.txt"));
            ASSERT_TRUE(big.resize(64 * 1024 * 1024 + 1));
        }
        if (c.Kind == Damage::Unreadable)
            ASSERT_TRUE(QFile::setPermissions(st.FilePath("pending_rows.txt"), QFileDevice::Permissions()));
        const qint64 damagedSize = QFileInfo(st.FilePath("pending_rows.txt")).size();

        Station next(ts.Folder.path(), Platform::CreateSimulated());
        WireStation(next);
        ASSERT_TRUE(diagnostic_log::Start(ts.Folder.path(), next.platform.Ini, nullptr));
        QByteArray ownNote;
        {
            FilePermissionsHold permissions;
            ASSERT_TRUE(permissions.Holds());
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
            // The whole file, as it was (the save's own note went beside it, as it could not be
            // written there).
            EXPECT_TRUE(ownNote.isEmpty());
            EXPECT_EQ(ts.ReadFile(asideName), file);
        } else {
            EXPECT_TRUE(ts.ReadFile(asideName) == aside);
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
            EXPECT_TRUE(told[0].contains("could not be read: Permission denied.")) << told[0].toStdString();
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

// Each kind of damage a test of its own.
TEST_P(PendingRows, ANoteCutInTheMiddleOfItsLineIsSetAsideAndTheOthersAreSettled) {
    DamagedNotesAreSetAsideAndTheOthersSettled(Damage::Cut);
}

TEST_P(PendingRows, ANoteWithAByteChangedIsSetAsideAndTheOthersAreSettled) {
    DamagedNotesAreSetAsideAndTheOthersSettled(Damage::ChangedByte);
}

TEST_P(PendingRows, NotesOfRandomBytesAreSetAside) {
    DamagedNotesAreSetAsideAndTheOthersSettled(Damage::RandomBytes);
}

TEST_P(PendingRows, ALineLongerThanAnyNoteIsSetAsideAndTheOthersAreSettled) {
    DamagedNotesAreSetAsideAndTheOthersSettled(Damage::LongLine);
}

TEST_P(PendingRows, ALineOfZeroBytesPast64MBIsSetAsideAndTheOthersAreSettled) {
    DamagedNotesAreSetAsideAndTheOthersSettled(Damage::ZeroTail);
}

TEST_P(PendingRows, NotesThatCannotBeReadAreSetAsideWhole) {
    DamagedNotesAreSetAsideAndTheOthersSettled(Damage::Unreadable);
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
        // The note names by its whole path the data file of another folder, which lacks the
        // record (an earlier station's note, the program folder copied since): the station's own
        // data file of that name decides.
        bool NamedElsewhere;
    } cases[] = {{"the data file away", false, false},
                 {"a folder in the data file's place", true, false},
                 {"the note naming another folder's data file, a folder in the place of its own", true, true}};
    QTemporaryDir elsewhere;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Clear();
        ASSERT_NO_FATAL_FAILURE(Reachable(false));
        SaveByAnotherStation(ts.Folder.path(), {"2"});
        ASSERT_NO_FATAL_FAILURE(Reachable(true));
        if (c.NamedElsewhere) {
            QFile other(elsewhere.filePath("stones.dpf"));
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));  // no record
            const auto n = records::ReadRowNote(NoteLines().value(0), ValuesColumnCount());
            ASSERT_TRUE(n);
            ts.WriteFile("pending_rows.txt",
                         records::RowNoteLine(other.fileName(), n->Number,
                                              RecordOf(ts.ReadFile("stones.dpf"), n->Number), n->Row));
        }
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

TEST_P(PendingRows, NotesOfAProgramFolderMovedOrCopiedAreSettledByItsOwnDataFile) {
    // Stones 2 and 3 are saved with the database away; then the program folder is moved (the old
    // one gone) or copied (and another data file made at the old path), and the station started
    // on the new folder with the database back writes both rows: from its notes as this station
    // writes them, and from notes of an earlier station that named the data file by its whole path.
    // On a shared table a copy's notes are its first folder's (that station writes their rows): the
    // copy leaves them, set aside in a file of their own that it names once.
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
        // A station names the data file in its program folder by its path there.
        for (const QByteArray& line : NoteLines())
            EXPECT_EQ(records::ReadRowNote(line, ValuesColumnCount()).value_or(records::RowNote{}).DataFile,
                      "stones.dpf");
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
            EXPECT_FALSE(QFileInfo::exists(moved + "/pending_rows.txt"));
            if (c.Copied && GetParam() == Engine::Postgres) {
                EXPECT_TRUE(rows.isEmpty()) << rows.join(" ").toStdString();
                const QStringList copied = QDir(moved).entryList({"pending_rows-copied-*.txt"}, QDir::Files);
                ASSERT_EQ(copied.size(), 1);
                QFile aside(QDir(moved).filePath(copied[0]));
                ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
                EXPECT_EQ(aside.readAll().count('\n'), 2);
                const QStringList told = MessagesOf(next);
                ASSERT_EQ(told.size(), 2) << told.join("\n").toStdString();
                EXPECT_TRUE(told[0].startsWith("This program folder is a copy of")) << told[0].toStdString();
                // Noted by the first station, or (as an earlier station wrote them) by no name.
                EXPECT_TRUE(told[1].contains(c.WholePathNotes ? "the notes of 2 rows of saved stones that it holds "
                                                                "(noted before a station had a name) are that folder's"
                                                              : "the notes of 2 rows of saved stones that it holds "
                                                                "(noted by the station \""))
                    << told[1].toStdString();
            } else {
                EXPECT_EQ(rows, (QStringList{"K7A/2", "K7A/3"}));
                EXPECT_EQ(MessagesOf(next),
                          QStringList{"2 stones saved in the data file had no row in the results database; their "
                                      "rows were written now."});
            }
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

namespace {

// The station of the program folder given takes the name given ([database] station), beside
// the database its station.ini names.
void NameStation(const QString& folder, const QString& name) {
    QFile ini(folder + "/station.ini");
    QByteArray text;
    if (ini.open(QIODevice::ReadOnly)) text = ini.readAll();
    ini.close();
    QByteArray kept;
    for (const QByteArray& line : text.split('\n'))
        if (!line.isEmpty() && !line.startsWith("station=")) kept += line + '\n';
    if (!kept.contains("[database]")) kept = "[database]\n";
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(kept + "station=" + name.toUtf8() + '\n');
}

// The rows of a database as "kapan/serial" in upper case (with the station that wrote each, on a
// shared table).
QStringList RowsIn(const TestConnection& db, bool withStation) {
    QSqlQuery q = db.Exec(withStation ? "SELECT \"KAPAN_NO\", \"SERIAL_NO\", \"station\" FROM \"Values0\" ORDER BY 1, 2, 3"
                                      : "SELECT \"KAPAN_NO\", \"SERIAL_NO\" FROM \"Values0\" ORDER BY 1, 2");
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString().toUpper() + "/" + q.value(1).toString() +
                    (withStation ? "|" + q.value(2).toString() : QString());
    return rows;
}

}  // namespace

TEST_P(PendingRows, ANotedRowIsWrittenOnlyByTheStationThatNotedIt) {
    // Station N1 saves stone 2 with the database away. Its program folder is then copied and the
    // copy given a name of its own (N2), as an administrator does. The copy, started first with
    // the database back, leaves N1's note as it is and says so once; N1 then writes its row. Notes
    // that name no station (written before notes named theirs) are written by the station whose
    // folder holds them, as before.
    // A station that never reached the database has no name yet: its note names its place (the
    // machine, the program folder, its device and inode), and only that place writes it; a copy
    // sets it aside as it does another station's notes.
    const struct Case {
        const char* Name;
        bool Unnamed;  // the notes as stations wrote them before they named theirs
        QStringList CopyRows, OriginalRows;  // on SQLite, each folder's own file
        QStringList SharedRows;              // on PostgreSQL: the one table, with the station of each row
        bool Told;
        bool NoName =
            false;  // neither folder named in station.ini: each makes its own name (N1: the original's)
    } cases[] = {
        {"a note of N1", false, {}, {"K7A/2"}, {"K7A/2|N1"}, true},
        {"a note naming no station", true, {"K7A/2"}, {"K7A/2"}, {"K7A/2|N1", "K7A/2|N2"}, false},
        {"a note made before its station had a name", false, {"K7A/2"}, {"K7A/2"}, {"K7A/2|N1"}, false, true},
    };
    const bool postgres = GetParam() == Engine::Postgres;
    const QString original = ts.Folder.path();
    const QString copy = original + "-copy";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Clear();
        QDir(copy).removeRecursively();
        if (!postgres) QFile::remove(st.FilePath("station.ini"));
        QFile::remove(st.FilePath("station_name.txt"));
        ASSERT_NO_FATAL_FAILURE(Reachable(false));
        if (!c.NoName) ASSERT_NO_FATAL_FAILURE(NameStation(original, "N1"));
        SaveByAnotherStation(original, {"2"});
        ASSERT_EQ(NoteLines().size(), 1);
        const auto noted = records::ReadRowNote(NoteLines()[0], ValuesColumnCount());
        ASSERT_TRUE(noted);
        EXPECT_EQ(noted->Station, c.NoName ? "" : "N1");
        EXPECT_EQ(noted->Place.contains("\nfolder=" + QFileInfo(original).canonicalFilePath() + "\n"),
                  c.NoName)
            << noted->Place.toStdString();
        if (c.Unnamed) {
            // Written again as stations wrote notes before they named theirs.
            QByteArray stream;
            QDataStream out(&stream, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_6_4);
            out << noted->DataFile << noted->Number << noted->Hash << noted->Row;
            ts.WriteFile("pending_rows.txt",
                         "S " + stream.toBase64() + ' ' +
                             QCryptographicHash::hash(stream, QCryptographicHash::Sha256).toHex() + '\n');
        }
        const QByteArray notes = ts.ReadFile("pending_rows.txt");
        ASSERT_NO_FATAL_FAILURE(Reachable(true));
        if (!c.NoName) ASSERT_NO_FATAL_FAILURE(NameStation(original, "N1"));
        ASSERT_EQ(QProcess::execute("cp", {"-a", original, copy}), 0);
        if (!c.NoName) ASSERT_NO_FATAL_FAILURE(NameStation(copy, "N2"));

        const TestConnection copyDb(GetParam(), pgDatabase, copy + "/DBases/Out.Mdb");
        for (int start = 0; start < 2; ++start) {
            Station b(copy, Platform::CreateSimulated());
            WireStation(b);
            CatchUpSavedStoneRows(b);
            CatchUpSavedStoneRows(b);
            const QStringList told = MessagesOf(b);
            if (c.Told) {
                EXPECT_EQ(told, QStringList{"The row of 1 saved stone was noted by the station \"N1\", not by "
                                            "this one (\"N2\"). Its note stays as it is for that station; this "
                                            "station does not write it."});
                QFile copyNotes(copy + "/pending_rows.txt");
                ASSERT_TRUE(copyNotes.open(QIODevice::ReadOnly));
                EXPECT_EQ(copyNotes.readAll(), notes);
            } else {
                EXPECT_EQ(told.size(), start == 0 ? 1 : 0) << told.join("\n").toStdString();
                EXPECT_FALSE(QFileInfo::exists(copy + "/pending_rows.txt"));
                if (c.NoName && postgres && start == 0 && !told.isEmpty())
                    EXPECT_TRUE(
                        told[0].startsWith("This program folder was copied (or brought) from the program "
                                           "folder \"" +
                                           QFileInfo(original).canonicalFilePath() + "\" on the host \"" +
                                           QSysInfo::machineHostName() +
                                           "\": the note of the row of a saved stone that it holds (noted "
                                           "before a station had a name) is that folder's"))
                        << told[0].toStdString();
            }
        }
        {
            Station a(original, Platform::CreateSimulated());
            WireStation(a);
            CatchUpSavedStoneRows(a);
            EXPECT_EQ(MessagesOf(a),
                      QStringList{"1 stone saved in the data file had no row in the results database; its row "
                                  "was written now."});
        }
        EXPECT_FALSE(QFileInfo::exists(st.FilePath("pending_rows.txt")));
        if (postgres) {
            // A station without a name in station.ini carries the one it made.
            QStringList rows = c.SharedRows;
            if (c.NoName) rows.replaceInStrings("|N1", "|" + ValuesDatabaseConfig::Load(st).StationName);
            EXPECT_EQ(RowsIn(Connect(), true), rows);
        } else {
            EXPECT_EQ(RowsIn(Connect(), false), c.OriginalRows);
            EXPECT_EQ(RowsIn(copyDb, false), c.CopyRows);
        }
        if (postgres) Connect().Exec("DELETE FROM \"Values0\"");
    }
    QDir(copy).removeRecursively();
}

TEST_P(PendingRows, AComputerWhoseMachineIdIsMissingOrNewAtEachStartKeepsItsNameItsRowsAndItsNotes) {
    // Files that stand for /etc/machine-id and D-Bus's, as each start finds them (none: no file).
    // The program folder, its path, device and inode and the host name stay; only the id is
    // missing or new. Start 1 saves stone 1 with the database there and stone 2 with it away; each
    // later start writes stone 2's noted row and saves stone 1 again: one name throughout, one row
    // a stone, and what the station cannot tell is said once.
    const QByteArray a = "0123456789abcdef0123456789abcdef\n", b = "1123456789abcdef0123456789abcdef\n",
                     c3 = "2123456789abcdef0123456789abcdef\n";
    struct Ids {
        std::optional<QByteArray> Etc, Dbus;
    };
    const struct Case {
        const char* Name;
        std::vector<Ids> Starts;
        bool Told;  // said once (on PostgreSQL, where the name is what it is about)
    } cases[] = {
        {"systemd's made anew at each boot, D-Bus's a copied file", {{a, a}, {b, a}, {c3, a}}, true},
        {"both made anew at each boot", {{a, a}, {b, b}, {c3, c3}}, true},
        {"emptied at each boot",
         {{a, std::nullopt}, {"", std::nullopt}, {"uninitialized\n", std::nullopt}},
         true},
        {"none when the name was made", {{"", std::nullopt}, {b, std::nullopt}, {c3, std::nullopt}}, true},
        {"the same id at each boot, in D-Bus's file alone",
         {{std::nullopt, a}, {std::nullopt, a}, {std::nullopt, a}},
         false},
    };
    const bool postgres = GetParam() == Engine::Postgres;
    const QString folder = ts.Folder.path();
    QTemporaryDir ids;
    ASSERT_TRUE(ids.isValid());
    const QString etc = QDir(ids.path()).filePath("etc-machine-id"),
                  dbus = QDir(ids.path()).filePath("dbus-machine-id");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Clear();
        QFile::remove(st.FilePath("station_name.txt"));
        // A backup folder of its own for each case: the program folder forgets the one it used,
        // which it would not make anew once missing.
        QDir(st.FilePath("zov")).removeRecursively();
        QFile::remove(st.FilePath("data_files.txt"));
        st.records.ValuesLink.reset();
        QString name;
        int told = 0, backupTold = 0;
        for (size_t start = 0; start < c.Starts.size(); ++start) {
            SCOPED_TRACE(start);
            for (const auto& [path, bytes] :
                 {std::pair{etc, c.Starts[start].Etc}, std::pair{dbus, c.Starts[start].Dbus}}) {
                QFile::remove(path);
                if (bytes) {
                    QFile f(path);
                    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                    f.write(*bytes);
                }
            }
            // A station of this boot: it starts, saves the stone of `serial`, and ends.
            const auto run = [&](const char* serial) {
                Station next(folder, Platform::CreateSimulated());
                WireStation(next);
                next.seams.MachineIdFiles = {etc, dbus};
                fixtures::PrepareSaving(next);
                static_cast<ScriptedPrompts&>(*next.platform.Ask).Default = PromptAnswer::Yes;
                CatchUpSavedStoneRows(next);
                next.records.Entry.TxtEntries[6] = serial;
                SaveResultRecord(next);
                for (const QString& text : MessagesOf(next)) {
                    told += text.contains(
                        "This computer's machine id (/etc/machine-id) is not the one the station's");
                    backupTold += text.contains(
                        "This computer's machine id (/etc/machine-id) is not the one the backup");
                }
                return ValuesDatabaseConfig::Load(next).StationName;
            };
            const QString now = run("1");
            if (start == 0) {
                name = now;
                ASSERT_NO_FATAL_FAILURE(Reachable(false));
                run("2");
                ASSERT_EQ(NoteLines().size(), 1);
                ASSERT_NO_FATAL_FAILURE(Reachable(true));
            }
            if (postgres) EXPECT_EQ(now.toStdString(), name.toStdString());
        }
        EXPECT_EQ(told, postgres && c.Told ? 1 : 0);
        // The data file's backup keeps its copies as well, and says so once.
        EXPECT_EQ(backupTold, c.Told ? 1 : 0);
        EXPECT_EQ(QDir(st.FilePath("zov")).entryList({"*.owner"}, QDir::Files).size(), 1);
        EXPECT_FALSE(QFileInfo::exists(st.FilePath("pending_rows.txt")));
        EXPECT_TRUE(QDir(folder).entryList({"pending_rows-*"}, QDir::Files).isEmpty());
        if (postgres) {
            EXPECT_FALSE(name.isEmpty());
            EXPECT_EQ(RowsIn(Connect(), true).join(" ").toStdString(),
                      "K7A/1|" + name.toStdString() + " K7A/2|" + name.toStdString());
        } else {
            EXPECT_EQ(RowStones(), (QStringList{"K7A/1", "K7A/2"}));
        }
    }
}

TEST_P(PendingRows, ANotesFileOfAnySizeIsSettled) {
    // Stone 2 noted, then notes of 66 MB that wait for the data file of a folder that is gone,
    // then stone 3 noted past the first 64 MB: the start writes both rows and keeps every note
    // that waits, byte for byte; nothing is set aside.
    ASSERT_NO_FATAL_FAILURE(Reachable(false));
    SaveByAnotherStation(ts.Folder.path(), {"2"});
    QByteArray waiting;
    {
        ValuesWindow w;
        w.TxtEntries[0] = QString(60000, 'c');  // a note of 160 KB
        w.TxtEntries[3] = "stones";
        w.TxtEntries[4] = "K9";
        const QByteArray record(2008, 'r');
        for (int n = 1; waiting.size() <= 66 * 1024 * 1024; ++n) {
            w.TxtEntries[6] = QString::number(n);
            waiting += records::RowNoteLine("/gone/folder/stones.dpf", n, record, ValuesRowValues(st, w));
        }
    }
    {
        QFile notes(st.FilePath("pending_rows.txt"));
        ASSERT_TRUE(notes.open(QIODevice::Append));
        ASSERT_EQ(notes.write(waiting), waiting.size());
    }
    SaveByAnotherStation(ts.Folder.path(), {"3"});
    ASSERT_GT(QFileInfo(st.FilePath("pending_rows.txt")).size(), 66 * 1024 * 1024);
    ASSERT_NO_FATAL_FAILURE(Reachable(true));

    Station again(ts.Folder.path(), Platform::CreateSimulated());
    WireStation(again);
    CatchUpSavedStoneRows(again);
    EXPECT_EQ(RowStones(), (QStringList{"K7A/2", "K7A/3"}));
    EXPECT_TRUE(ts.ReadFile("pending_rows.txt") == waiting);
    EXPECT_TRUE(AsideFiles().isEmpty());
    const QStringList told = MessagesOf(again);
    EXPECT_EQ(told.filter("2 stones saved in the data file had no row in the results database; their rows were "
                          "written now.")
                  .size(),
              1)
        << told.join("\n").toStdString();
    EXPECT_EQ(told.filter("wait for their data file \"/gone/folder/stones.dpf\"").size(), 1)
        << told.join("\n").toStdString();
}

TEST_P(PendingRows, RowsTheDatabaseDidNotTakeKeepTheirNotesUntilItDoes) {
    // Stones whose rows the database lacks; a start with the database still away keeps their
    // notes (byte for byte, but for copies of a note that another copy stands for) and says how
    // many stones' rows wait; the next start with it back writes them. Copies of one note, past
    // the notes handed to the database at once, are one stone.
    const struct Case {
        std::initializer_list<const char*> Serials;
        int Copies;  // of each note
        const char* Told;
    } cases[] = {
        {{"2"}, 1, "The results database could not take the row of 1 saved stone that it lacks: "},
        {{"2", "3"}, 1, "The results database could not take the rows of 2 saved stones that it lacks: "},
        {{"2"}, 600, "The results database could not take the row of 1 saved stone that it lacks: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Told) + " x" + std::to_string(c.Copies));
        Clear();
        ASSERT_NO_FATAL_FAILURE(Reachable(false));
        SaveByAnotherStation(ts.Folder.path(), c.Serials);
        ASSERT_EQ(NoteLines().size(), qsizetype(c.Serials.size()));
        if (c.Copies > 1)
            ts.WriteFile("pending_rows.txt", ts.ReadFile("pending_rows.txt").repeated(c.Copies));
        const QByteArray notes = ts.ReadFile("pending_rows.txt");
        const QList<QByteArray> lines = NoteLines();
        {
            Station away(ts.Folder.path(), Platform::CreateSimulated());
            WireStation(away);
            CatchUpSavedStoneRows(away);
            const QList<QByteArray> kept = NoteLines();
            if (c.Copies == 1)
                EXPECT_EQ(ts.ReadFile("pending_rows.txt"), notes);
            else
                EXPECT_EQ(QSet<QByteArray>(kept.cbegin(), kept.cend()),
                          QSet<QByteArray>(lines.cbegin(), lines.cend()));
            const QStringList told = MessagesOf(away);
            ASSERT_EQ(told.size(), 1) << told.join("\n").toStdString();
            EXPECT_TRUE(told[0].startsWith(c.Told)) << told[0].toStdString();
            EXPECT_TRUE(told[0].endsWith(c.Serials.size() == 1 ? "\nIt is written at a later save or start."
                                                               : "\nThey are written at a later save or start."))
                << told[0].toStdString();
        }
        ASSERT_NO_FATAL_FAILURE(Reachable(true));
        Station back(ts.Folder.path(), Platform::CreateSimulated());
        WireStation(back);
        CatchUpSavedStoneRows(back);
        EXPECT_EQ(RowStones().size(), qsizetype(c.Serials.size()));
        EXPECT_FALSE(QFileInfo::exists(st.FilePath("pending_rows.txt")));
        EXPECT_EQ(
            MessagesOf(back),
            QStringList{c.Serials.size() == 1 ? QString("1 stone saved in the data file had no row in the "
                                                        "results database; its row was written now.")
                                              : QString("%1 stones saved in the data file had no row in the "
                                                        "results database; their rows were written now.")
                                                    .arg(c.Serials.size())});
    }
}

TEST_P(PendingRows, NotedRowsAreWrittenInATransactionABatch) {
    // Notes of stones whose records stand in the data file: a start writes their rows a batch at a
    // time, each batch of at most 256 rows or 4 MB of notes in one transaction of the database,
    // never one a row.
    const struct Case {
        const char* Name;
        int Notes;
        int NoteChars;     // in the first entry box (a note holds about 2.7 bytes a character)
        int Transactions;  // by hand
    } cases[] = {
        {"600 notes of a few KB: 256 + 256 + 88", 600, 0, 3},
        {"14 notes of about 770 KB: 6 + 6 + 2 (4 MB reached at the sixth)", 14, 285000, 3},
    };
    const bool postgres = GetParam() == Engine::Postgres;
    if (postgres) {
        // Every write transaction that touches the table leaves its id.
        const TestConnection c = Connect();
        c.Exec("CREATE TABLE seen_tx (tx bigint)");
        c.Exec(
            "CREATE FUNCTION note_tx() RETURNS trigger LANGUAGE plpgsql AS "
            "$$ BEGIN INSERT INTO seen_tx VALUES (txid_current()); RETURN NULL; END $$");
        c.Exec(
            "CREATE TRIGGER values_tx AFTER INSERT OR UPDATE ON \"Values0\" FOR EACH STATEMENT "
            "EXECUTE FUNCTION note_tx()");
    }
    // The write transactions committed so far: on SQLite the database file's change counter
    // (bytes 24-27 of its header, raised once a committed write).
    auto transactions = [&]() -> qint64 {
        if (postgres) {
            QSqlQuery q = Connect().Exec("SELECT count(DISTINCT tx) FROM seen_tx");
            return q.next() ? q.value(0).toLongLong() : -1;
        }
        const QByteArray header = ts.ReadFile("DBases/Out.Mdb").left(28);
        return header.size() == 28 ? qint64(qFromBigEndian<quint32>(header.constData() + 24)) : -1;
    };
    // A wait long enough that no batch is committed early (at a quarter of it) on a busy machine.
    ts.WriteFile("station.ini", ts.ReadFile("station.ini") + "\n[database]\ntimeout=60\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Clear();
        if (postgres) Connect().Exec("DELETE FROM seen_tx");
        QByteArray data, notes;
        for (int n = 1; n <= c.Notes; ++n) {
            ResultRecord r;
            r.SetWhole(0, u"KB");
            r.SetWhole(2, QString::number(n));
            data += r.Bytes();
            ValuesWindow w;
            w.TxtEntries[0] = QString(c.NoteChars, 'c');
            w.TxtEntries[3] = "stones";
            w.TxtEntries[4] = "KB";
            w.TxtEntries[6] = QString::number(n);
            notes += records::RowNoteLine("stones.dpf", n, r.Bytes(), ValuesRowValues(st, w));
        }
        ts.WriteFile("stones.dpf", data);
        ts.WriteFile("pending_rows.txt", notes);

        Station again(ts.Folder.path(), Platform::CreateSimulated());
        WireStation(again);
        ValuesWindow w;
        ASSERT_TRUE(ReadValuesRange(again, w));  // the connection opened before the count
        const qint64 before = transactions();
        CatchUpSavedStoneRows(again);
        EXPECT_EQ(transactions() - before, c.Transactions);
        EXPECT_EQ(RowCount(), c.Notes);
        EXPECT_FALSE(QFileInfo::exists(st.FilePath("pending_rows.txt")));
        EXPECT_EQ(MessagesOf(again), QStringList{QString("%1 stones saved in the data file had no row in the "
                                                         "results database; their rows were written now.")
                                                     .arg(c.Notes)});
    }
}

namespace {

// The main window's view as settling sees it: what it showed while busy.
struct BusyShown : MainView {
    QStringList* shown;
    explicit BusyShown(QStringList* s) : shown(s) {}
    void ShowBusy(const QString& status) override { *shown << status; }
};

}  // namespace

TEST_P(PendingRows, SettlingNeverHoldsAnotherStationsSaveLongerThanItsWait) {
    // 40 noted rows on a table without the key index, which the stations' user may not add (the
    // README's roles), each row slowed by the server to 40 ms as a look-up through a large table
    // would be; the stations wait 1 s. While a start settles them, another station takes the
    // stations' lock with that wait, again and again: it gets it every time. The settling, over
    // a second long, shows what it does (here from its first note on), counting every note from
    // the first line it shows (half of them in a file beside the notes, read last), and ends by
    // clearing its status.
    if (GetParam() != Engine::Postgres) GTEST_SKIP() << "a SQLite file is its station's alone";
    {
        const TestConnection c = Connect();
        c.Exec("DROP INDEX \"Values0_KeyMarks\"");
        c.Exec(
            "CREATE FUNCTION slow_row() RETURNS trigger LANGUAGE plpgsql AS "
            "$$ BEGIN PERFORM pg_sleep(0.04); RETURN NEW; END $$");
        c.Exec(
            "CREATE TRIGGER slow_row BEFORE INSERT OR UPDATE ON \"Values0\" FOR EACH ROW EXECUTE FUNCTION "
            "slow_row()");
    }
    UseStationRole("timeout=1\n");
    constexpr int Notes = 40;
    QByteArray data, notes, beside;
    for (int n = 1; n <= Notes; ++n) {
        ResultRecord r;
        r.SetWhole(0, u"KB");
        r.SetWhole(2, QString::number(n));
        data += r.Bytes();
        ValuesWindow w;
        w.TxtEntries[3] = "stones";
        w.TxtEntries[4] = "KB";
        w.TxtEntries[6] = QString::number(n);
        (n <= Notes / 2 ? notes : beside) +=
            records::RowNoteLine("stones.dpf", n, r.Bytes(), ValuesRowValues(st, w));
    }
    ts.WriteFile("stones.dpf", data);
    ts.WriteFile("pending_rows.txt", notes);
    ts.WriteFile("pending_rows-kept-20261201-120000.txt", beside);

    // The other station: each time it sees the settling hold the table, it takes the lock.
    std::atomic<bool> settled{false};
    int taken = 0, refused = 0;
    QStringList why;
    std::thread other([&] {
        const TestConnection c = Connect();
        QSqlQuery held(c.Db());
        held.prepare(
            "SELECT count(*) FROM pg_locks l JOIN pg_class t ON t.oid = l.relation WHERE t.relname = "
            "'Values0' AND l.mode = 'ShareRowExclusiveLock' AND l.granted AND l.pid <> pg_backend_pid()");
        QSqlQuery q(c.Db());
        q.exec("SET lock_timeout = '1s'");
        while (!settled) {
            if (!held.exec() || !held.next() || held.value(0).toInt() == 0) {
                QThread::msleep(5);
                continue;
            }
            held.finish();
            q.exec("BEGIN");
            if (q.exec("LOCK TABLE \"Values0\" IN SHARE ROW EXCLUSIVE MODE")) {
                ++taken;
            } else {
                ++refused;
                why << q.lastError().text();
            }
            q.exec("COMMIT");
        }
    });
    Station again(ts.Folder.path(), Platform::CreateSimulated());
    WireStation(again);
    again.records.SettleBusyAfterMs = 0;
    QStringList shown;
    again.SetView(std::make_unique<BusyShown>(&shown));
    CatchUpSavedStoneRows(again);
    settled = true;
    other.join();
    EXPECT_EQ(RowCount(), Notes);
    EXPECT_GE(taken, 2);
    EXPECT_EQ(refused, 0) << why.join("\n").toStdString();
    // Every status line counts all the notes, read or not yet read.
    const QStringList lines = shown.filter(QRegularExpression("^Writing "));
    EXPECT_FALSE(lines.isEmpty()) << shown.join("\n").toStdString();
    for (const QString& line : lines)
        EXPECT_TRUE(
            line.contains(QRegularExpression("^Writing the rows of saved stones that the results database "
                                             "lacks: \\d+ of 40 noted rows...$")))
            << line.toStdString();
    EXPECT_EQ(shown.value(shown.size() - 1, "none"), "");
    // The index the stations' user may not add is told to the administrator, with the script.
    EXPECT_EQ(MessagesOf(again).filter("lacks the index \"Values0_KeyMarks\"").size(), 1)
        << MessagesOf(again).join("\n").toStdString();
    again.SetView(std::make_unique<MainView>());
}

TEST_P(PendingRows, ARowTheDatabaseRefusesInABatchLeavesTheRowsBeforeItWritten) {
    // Serial 2's row is refused by the table (a trigger): serial 1's row is written as it would be
    // one row at a time; serials 2 and 3 stay for a later try, and the failure is told.
    const TestConnection c = Connect();
    if (GetParam() == Engine::Postgres) {
        c.Exec(
            "CREATE FUNCTION refuse_2() RETURNS trigger LANGUAGE plpgsql AS "
            "$$ BEGIN IF NEW.\"SERIAL_NO\" = '2' THEN RAISE EXCEPTION 'serial 2 refused'; END IF; "
            "RETURN NEW; END $$");
        c.Exec(
            "CREATE TRIGGER refuse_2 BEFORE INSERT ON \"Values0\" FOR EACH ROW EXECUTE FUNCTION refuse_2()");
    } else {
        c.Exec(
            "CREATE TRIGGER refuse_2 BEFORE INSERT ON \"Values0\" WHEN NEW.\"SERIAL_NO\" = '2' "
            "BEGIN SELECT RAISE(ABORT, 'serial 2 refused'); END");
    }
    QList<QVariantList> rows;
    for (const char* serial : {"1", "2", "3"}) {
        ValuesWindow w;
        w.TxtEntries[3] = "F";
        w.TxtEntries[4] = "K";
        w.TxtEntries[6] = serial;
        rows << ValuesRowValues(st, w);
    }
    int written = 0;
    QString error;
    EXPECT_FALSE(CatchUpValuesRows(st, rows, written, error));
    EXPECT_TRUE(error.contains("serial 2 refused")) << error.toStdString();
    EXPECT_EQ(written, 1);
    EXPECT_EQ(RowStones(), QStringList{"K/1"});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][7].toString(), "2");
    EXPECT_EQ(rows[1][7].toString(), "3");
}

TEST_P(PendingRows, AFileBesideTheNotesIsSettledByTheNextSaveOfTheSameRun) {
    // The run's start found no file beside the notes; then a folder stands in the place of the
    // notes, and stone 2 is saved with the database away: its note goes beside them. The same
    // run's next save, with the database back, writes stone 2's row too.
    fixtures::PrepareSaving(st);
    CatchUpSavedStoneRows(st);
    ASSERT_TRUE(QDir(st.ProgramFolder()).mkdir("pending_rows.txt"));
    ASSERT_NO_FATAL_FAILURE(Reachable(false));
    Save("2");
    ASSERT_EQ(QDir(ts.Folder.path()).entryList({"pending_rows-kept-*.txt"}, QDir::Files).size(), 1);
    ASSERT_NO_FATAL_FAILURE(Reachable(true));
    Save("3");
    EXPECT_EQ(RowStones(), (QStringList{"K7A/3", "K7A/2"}));
    EXPECT_TRUE(QDir(ts.Folder.path()).entryList({"pending_rows-kept-*"}, QDir::Files).isEmpty());
    QDir(st.ProgramFolder()).rmdir("pending_rows.txt");
}

TEST_P(PendingRows, ARowThatNoFileCouldNoteIsNeverPromisedForLater) {
    // A folder stands in the place of the notes and the disk is full for a file beside them, so
    // the note of stone 2 is kept nowhere; the database is away, or refuses the write (a file this
    // user may not write). No message and no log line says its row is written later.
    const struct Case {
        const char* Name;
        bool Refuses;
    } cases[] = {{"the database away", false}, {"the database refusing the write", true}};
    const QString notes = st.FilePath("pending_rows.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Refuses && GetParam() == Engine::Postgres) continue;  // the rights cases are in database_rights
        Clear();
        ASSERT_TRUE(QDir().mkdir(notes));
        if (!c.Refuses) ASSERT_NO_FATAL_FAILURE(Reachable(false));
        Station saver(ts.Folder.path(), Platform::CreateSimulated());
        WireStation(saver);
        fixtures::PrepareSaving(saver);
        saver.records.Entry.TxtEntries[0] = QString(6000, 'c');  // a note longer than the room left
        saver.records.Entry.TxtEntries[6] = "2";
        ASSERT_TRUE(diagnostic_log::Start(ts.Folder.path(), saver.platform.Ini, nullptr));
        {
            FilePermissionsHold permissions;
            ASSERT_TRUE(permissions.Holds());
            if (c.Refuses) QFile::setPermissions(SqliteFile(), QFileDevice::ReadOwner);
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit was{};
            ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
            const rlimit full{2008, was.rlim_max};
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
            SaveResultRecord(saver);
            setrlimit(RLIMIT_FSIZE, &was);
            ::signal(SIGXFSZ, SIG_DFL);
        }
        diagnostic_log::Stop();
        if (c.Refuses) QFile::setPermissions(SqliteFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (!c.Refuses) ASSERT_NO_FATAL_FAILURE(Reachable(true));
        ASSERT_EQ(StonesOf(ts.ReadFile("stones.dpf")), QStringList{"K7A/2"});
        EXPECT_TRUE(QDir(ts.Folder.path()).entryList({"pending_rows-kept-*"}, QDir::Files).isEmpty());
        const QStringList told = MessagesOf(saver);
        EXPECT_EQ(told.filter("is not in the results database and will not be written later: no note of it could "
                              "be kept")
                      .size(),
                  1)
            << told.join("\n").toStdString();
        for (const QString& text : told) {
            EXPECT_FALSE(text.contains("written when the database takes it")) << text.toStdString();
            EXPECT_FALSE(text.contains("written at a later")) << text.toStdString();
        }
        const QString log = QString::fromUtf8(ts.ReadFile("station.log"));
        EXPECT_TRUE(log.contains("no row, and none later (no note of it could be kept)")) << log.toStdString();
        EXPECT_FALSE(log.contains("waits to be written")) << log.toStdString();
        EXPECT_FALSE(log.contains("no row yet")) << log.toStdString();
        QDir().rmdir(notes);
    }
}

TEST_P(PendingRows, ADroppedNoteSaysWhyItsRowIsNotWritten) {
    // Notes whose record is not in the data file as noted: the log says why each is dropped.
    enum class Gone { ReplacedByALaterSave, NeverWritten, AnotherStoneInItsPlace };
    const struct Case {
        const char* Name;
        Gone Kind;
        QString Logged;
    } cases[] = {
        {"the stone saved again over its record", Gone::ReplacedByALaterSave,
         "was replaced by a later save of the same stone (by this station or another), which has a row of its own"},
        {"the record never written", Gone::NeverWritten, "was never written (the file holds 1 record)"},
        {"another stone in its place", Gone::AnotherStoneInItsPlace,
         "holds another stone: this stone's record was never written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Clear();
        ASSERT_NO_FATAL_FAILURE(Reachable(false));
        SaveByAnotherStation(ts.Folder.path(), {"2"});
        const QByteArray first = NoteLines().value(0);
        const auto n = records::ReadRowNote(first, ValuesColumnCount());
        ASSERT_TRUE(n);
        const QByteArray record = RecordOf(ts.ReadFile("stones.dpf"), 1);
        switch (c.Kind) {
        case Gone::ReplacedByALaterSave: {
            // Another save of stone 2 replaced its record; its own note follows the first.
            Station saver(ts.Folder.path(), Platform::CreateSimulated());
            WireStation(saver);
            fixtures::PrepareSaving(saver);
            static_cast<ScriptedPrompts&>(*saver.platform.Ask).Default = PromptAnswer::Yes;
            saver.records.Entry.TxtEntries[0] = "again";
            saver.records.Entry.TxtEntries[6] = "2";
            saver.stonemodel.UserWeight = 0.25;  // a record of its own
            SaveResultRecord(saver);
            ASSERT_EQ(NoteLines().size(), 2);
            break;
        }
        case Gone::NeverWritten:
            ts.WriteFile("pending_rows.txt", records::RowNoteLine(n->DataFile, 2, record, n->Row));
            break;
        case Gone::AnotherStoneInItsPlace: {
            QByteArray other = record;
            other.replace(0, 3, "OTH");
            ts.WriteFile("pending_rows.txt", records::RowNoteLine(n->DataFile, 1, other, n->Row));
            break;
        }
        }
        ASSERT_NO_FATAL_FAILURE(Reachable(true));
        Station again(ts.Folder.path(), Platform::CreateSimulated());
        WireStation(again);
        ASSERT_TRUE(diagnostic_log::Start(ts.Folder.path(), again.platform.Ini, nullptr));
        CatchUpSavedStoneRows(again);
        diagnostic_log::Stop();
        const QString log = QString::fromUtf8(ts.ReadFile("station.log"));
        const QString dropped = "a noted database row is dropped: record " +
                                QString::number(c.Kind == Gone::NeverWritten ? 2 : 1) + " of \"" +
                                QDir::toNativeSeparators(st.FilePath("stones.dpf")) + "\" " + c.Logged;
        EXPECT_EQ(log.count(dropped), 1) << log.toStdString();
        EXPECT_FALSE(QFileInfo::exists(st.FilePath("pending_rows.txt")));
        EXPECT_EQ(RowCount(), c.Kind == Gone::ReplacedByALaterSave ? 1 : 0);
    }
}

// A folder whose station never reached the database saved stone 2: its note names the folder (the
// place) instead of a name. Only a folder that stands at that place and still holds the note is
// another station's, which writes the row: a copy sets it aside. Where the first folder is gone
// (moved to another disk: copied and removed) or holds the note no longer (its station wrote the
// row), this station cannot tell a move from a copy: it keeps the note, asks once a run whether to
// write it as its own row (No by default), and writes it when told Yes.
TEST_P(PendingRows, ANoteOfAFolderThatCannotWriteItIsKeptAndWrittenWhenTheOperatorSays) {
    if (GetParam() != Engine::Postgres) GTEST_SKIP() << "a SQLite file's notes are its own folder's";
    const QString first = ts.Folder.path();
    const QString aside = first + "-aside", copy = first + "-copy";
    const QString firstPath = QFileInfo(first).canonicalFilePath();
    enum class First { Gone, HoldsTheNote, WroteTheRow };
    const struct Case {
        const char* Label;
        First Then;
        std::vector<PromptAnswer> Answers;  // to the copy's questions, one a start
        QStringList Told;                   // the copy, at its first start (a piece of each message)
        QStringList Rows;                   // then, "kapan/serial station", the copy's name as "copy"
        bool NoteKept;
    } cases[] = {
        {"moved to another disk, written as the copy's own",
         First::Gone,
         {PromptAnswer::Yes},
         {"in the program folder \"" + firstPath + "\" on the host \"" + QSysInfo::machineHostName() +
              "\", and that folder is gone.",
          "1 stone saved in the data file had no row in the results database; its row was written now."},
         {"K7A/2 copy"},
         false},
        {"moved to another disk, kept",
         First::Gone,
         {PromptAnswer::No},
         {"and that folder is gone."},
         {},
         true},
        {"copied, the first folder holding its note",
         First::HoldsTheNote,
         {},
         {"This program folder was copied (or brought) from the program folder \"" + firstPath +
          "\" on the host \"" + QSysInfo::machineHostName() +
          "\": the note of the row of a saved stone that it holds "
          "(noted before a station had a name) is that folder's"},
         {},
         false},
        {"copied, the first folder's station wrote the row",
         First::WroteTheRow,
         {PromptAnswer::No},
         {"and that folder no longer holds them."},
         {"K7A/2 first"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        Clear();
        QFile::remove(st.FilePath("station_name.txt"));
        ASSERT_NO_FATAL_FAILURE(Reachable(false));
        SaveByAnotherStation(first, {"2"});
        ASSERT_NO_FATAL_FAILURE(Reachable(true));
        ASSERT_EQ(NoteLines().size(), 1);
        ASSERT_TRUE(records::ReadRowNote(NoteLines()[0], ValuesColumnCount())
                        .value_or(records::RowNote{})
                        .Station.isEmpty());
        const QByteArray note = ts.ReadFile("pending_rows.txt");
        ASSERT_EQ(QProcess::execute("cp", {"-a", first, copy}), 0);
        QString firstName;
        if (c.Then == First::Gone) ASSERT_TRUE(QDir().rename(first, aside));
        if (c.Then == First::WroteTheRow) {
            Station earlier(first, Platform::CreateSimulated());
            WireStation(earlier);
            CatchUpSavedStoneRows(earlier);
            firstName = ValuesDatabaseConfig::Load(earlier).StationName;
            ASSERT_FALSE(QFile::exists(st.FilePath("pending_rows.txt")));
        }
        QString copyName;
        for (int start = 0; start < 2; ++start) {
            Station next(copy, Platform::CreateSimulated());
            WireStation(next);
            auto& prompts = static_cast<ScriptedPrompts&>(*next.platform.Ask);
            if (size_t(start) < c.Answers.size()) prompts.Answers = {c.Answers[start]};
            // Settled at start-up and again at a save: asked once a run.
            CatchUpSavedStoneRows(next);
            CatchUpSavedStoneRows(next);
            copyName = ValuesDatabaseConfig::Load(next).StationName;
            const QStringList told = MessagesOf(next);
            if (start == 0) {
                ASSERT_EQ(told.size(), c.Told.size()) << told.join("\n").toStdString();
                for (int i = 0; i < told.size(); ++i)
                    EXPECT_TRUE(told[i].contains(c.Told[i])) << told[i].toStdString();
            } else {
                // A note still kept is asked of again at the next start (answered No by Enter).
                EXPECT_EQ(told.size(), c.NoteKept ? 1 : 0) << told.join("\n").toStdString();
            }
            if (c.NoteKept) {
                ASSERT_FALSE(told.isEmpty());
                EXPECT_TRUE(told[0].contains("Write them now as this station's rows?"))
                    << told[0].toStdString();
                EXPECT_EQ(prompts.History[0].Buttons, PromptButtons::YesNo);
                EXPECT_EQ(prompts.History[0].DefaultButton, std::optional(PromptAnswer::No));
            }
        }
        QFile kept(copy + "/pending_rows.txt");
        EXPECT_EQ(kept.open(QIODevice::ReadOnly) ? kept.readAll() : QByteArray(),
                  c.NoteKept ? note : QByteArray());
        QStringList rows = RowsIn(Connect(), true);
        if (!copyName.isEmpty()) rows.replaceInStrings("|" + copyName, " copy");
        if (!firstName.isEmpty()) rows.replaceInStrings("|" + firstName, " first");
        EXPECT_EQ(rows, c.Rows);
        if (c.Then == First::Gone) ASSERT_TRUE(QDir().rename(aside, first));
        QDir(copy).removeRecursively();
        if (HasFatalFailure()) return;
    }
}
