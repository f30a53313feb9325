// "station.ini" is read once, as the station starts, with its type checked: a named pipe in its
// place is named at start-up and no later reader (the data file's folders, the results database,
// the panels) opens it, so nothing waits on it.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "app/app_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "records/database_services.h"
#include "app/program_folder.h"
#include "test_paths.h"
#include "test_support.h"

namespace {

// Watches a named pipe from another thread: whenever a reader has it open, the watcher opens
// it for writing and closes it at once, which lets the reader go on (with nothing read), and
// notes that a reader came.
class PipeWatch {
public:
    explicit PipeWatch(QByteArray path) : path_(std::move(path)), thread_([this] { Watch(); }) {}
    ~PipeWatch() {
        done_ = true;
        thread_.join();
    }
    bool ReaderCame() const { return readerCame_; }

private:
    void Watch() {
        while (!done_) {
            const int fd = open(path_.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                readerCame_ = true;
                close(fd);
            }
            usleep(20000);
        }
    }
    QByteArray path_;
    std::atomic<bool> done_{false}, readerCame_{false};
    std::thread thread_;
};

}  // namespace

TEST(StationIniE2e, ANamedPipeInItsPlaceIsNamedAtStartUpAndNeverRead) {
    TestStation ts;
    const QByteArray pipe = QFile::encodeName(ts.Folder.filePath("station.ini"));
    QFile::remove(ts.Folder.filePath("station.ini"));
    ASSERT_EQ(mkfifo(pipe.constData(), 0644), 0);
    PipeWatch watch(pipe);
    ts.St = std::make_unique<Station>(ts.Folder.path(), Platform::CreateSimulated());
    WireStation(*ts.St);
    Station& st = *ts;
    ts.WriteFile("comp.cfg", QByteArray("STONES  ACME    JOHN    STD     .       ", 40));
    ASSERT_TRUE(LoadMainWindow(st));
    auto& prompts = ts.Prompts();
    ASSERT_EQ(prompts.History.size(), 1u);
    EXPECT_TRUE(prompts.History[0].Text.contains("\"station.ini\": it is not a regular file"))
        << prompts.History[0].Text.toStdString();

    // A save: the data file with its backup folder, the results database's row.
    st.core.DelayNanosPerCount = 0;
    auto& boxes = st.records.Entry.TxtEntries;
    boxes[4] = "k9", boxes[5] = "l3", boxes[6] = "12";
    prompts.History.clear();
    prompts.Answers = {PromptAnswer::Yes};
    QTest::keyClick(&GetMain1(st), Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(ts.ReadFile("STONES.dpf").size(), 2008);
    EXPECT_EQ(FindValuesRecords(st, "K9", "", ""), QStringList{"1"});
    UnloadMainWindow(st);
    EXPECT_FALSE(watch.ReaderCame()) << "something opened station.ini after start-up";
}

TEST(StationIniE2e, ALinkInItsPlaceThatLeadsNowhereIsNamedAndTheStartGoesOn) {
    // The station program itself, on a folder whose station.ini is a link round in a loop or to a
    // file that is not there. The start-up message names the file; the link stays.
    for (const char* target : {"station.ini", "gone/station.ini"}) {
        SCOPED_TRACE(target);
        QTemporaryDir dir;
        ASSERT_TRUE(SeedProgramFolder(dir.path(), ShareFolder(), nullptr));
        const QString ini = dir.filePath("station.ini");
        ASSERT_TRUE(QFile::remove(ini));
        ASSERT_EQ(symlink(target, QFile::encodeName(ini).constData()), 0);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(STATION_BINARY, {"--folder", dir.path()});
        ASSERT_TRUE(p.waitForStarted(20000));
        // The start-up message waits for the operator: the log says what it names.
        QString logged;
        for (int i = 0; i < 400 && !logged.contains("\"station.ini\": "); ++i) {
            if (p.waitForFinished(50)) break;
            QFile log(dir.filePath("station.log"));
            if (log.open(QIODevice::ReadOnly)) logged = QString::fromUtf8(log.readAll());
        }
        EXPECT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
        EXPECT_TRUE(logged.contains("\"station.ini\": ")) << logged.toStdString();
        EXPECT_TRUE(logged.contains("its defaults are in use")) << logged.toStdString();
        p.kill();
        p.waitForFinished(20000);
        EXPECT_TRUE(QFileInfo(ini).isSymLink());
        EXPECT_EQ(QFileInfo(ini).symLinkTarget(), QDir(dir.path()).absoluteFilePath(target));
    }
}
