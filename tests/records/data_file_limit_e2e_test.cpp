// A save under a limit on the size of the files the station writes (`ulimit -f`), made by a child
// process that catches SIGXFSZ as the station does (a handler that does nothing): a replace the
// limit cuts leaves the record as it was, and each file the limit cuts is told with the limit as
// its cause, the twin's copy as the twin's.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "app/app_services.h"
#include "app/exit_signals.h"
#include "base/result_record.h"
#include "records/records_services.h"
#include "record_fixture.h"
#include "test_support.h"

namespace {

constexpr int RecordLength = 2008;

}  // namespace

// The saving child: the station of STATION_LIMIT_FOLDER saves its stone as serial
// STATION_LIMIT_SERIAL (a stone that stands is replaced) with the files it writes limited to
// STATION_LIMIT_BYTES, and prints what it was told, a line each.
TEST(FileSizeLimitChild, Saves) {
    const QString folder = qEnvironmentVariable("STATION_LIMIT_FOLDER");
    if (folder.isEmpty()) GTEST_SKIP() << "runs only as a child of the tests below";
    CatchFileSizeSignal();
    Station st(folder, Platform::CreateSimulated());
    WireStation(st);
    st.seams.UserSettingsFile = folder + "/station.conf";
    fixtures::PrepareSaving(st);
    auto& prompts = static_cast<ScriptedPrompts&>(*st.platform.Ask);
    prompts.Default = PromptAnswer::Yes;
    st.records.Entry.TxtEntries[6] = qEnvironmentVariable("STATION_LIMIT_SERIAL");
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    limit.rlim_cur = rlim_t(qEnvironmentVariableIntValue("STATION_LIMIT_BYTES"));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    SaveResultRecord(st);
    for (const auto& a : prompts.History) std::printf("told: %s\n", a.Text.simplified().toUtf8().constData());
}

TEST(FileSizeLimitE2e, EachFileTheLimitCutsIsToldWithItsCauseAndAReplacedRecordStaysAsItWas) {
    enum class Start { FortyStones, NewDataFile };
    struct Case {
        const char* Name;
        Start DataFile;
        const char* Serial;
        qint64 Limit;
        QStringList Says;
        int RecordsAfter;  // -1: the data file as it was
    };
    const std::vector<Case> cases = {
        {"a replace of record 30, the limit 1000 bytes into it",
         Start::FortyStones,
         "30",
         29 * RecordLength + 1000,
         {"The stone was not saved in the data file: File too large"},
         -1},
        {"a new data file, the limit under the twin's size and out.txt's",
         Start::NewDataFile,
         "1",
         3500,
         {"The database twin \"%1/stones.mdb\" of the data file could not be copied to the backup folder "
          "\"%1/zov\": File too large.",
          "The result text file \"out.txt\" could not be written: File too large"},
         1},
        {"a new data file, the limit under a record",
         Start::NewDataFile,
         "1",
         1500,
         {"The stone was not saved in the data file: File too large",
          "The hand-off file \"orvik.tmp\" could not be written: File too large"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A seeded program folder, which the child's station saves into.
        TestStation ts;
        const QDir dir(ts.Folder.path());
        // The twin stands already, made from the template.
        ASSERT_TRUE(QFile::copy(dir.filePath("DBF.MDB"), dir.filePath("stones.mdb")));
        ASSERT_GT(QFileInfo(dir.filePath("stones.mdb")).size(), 3500);
        const QByteArray before =
            c.DataFile == Start::FortyStones ? fixtures::StoredStones(40) : QByteArray();
        if (c.DataFile == Start::FortyStones) ts.WriteFile("stones.dpf", before);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("STATION_LIMIT_FOLDER", dir.path());
        env.insert("STATION_LIMIT_SERIAL", c.Serial);
        env.insert("STATION_LIMIT_BYTES", QString::number(c.Limit));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=FileSizeLimitChild.Saves"});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAll());
        ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        for (const QString& says : c.Says) {
            const QString text = says.contains("%1") ? says.arg(QDir::toNativeSeparators(dir.path())) : says;
            EXPECT_TRUE(out.contains("told: " + text)) << text.toStdString() << "\n" << out.toStdString();
        }
        EXPECT_FALSE(out.contains("Unknown error")) << out.toStdString();
        EXPECT_FALSE(out.contains("may be damaged")) << out.toStdString();
        const QByteArray after = ts.ReadFile("stones.dpf");
        if (c.RecordsAfter < 0)
            EXPECT_TRUE(after == before) << "the data file changed";
        else
            EXPECT_EQ(after.size(), c.RecordsAfter * RecordLength);
    }
}
