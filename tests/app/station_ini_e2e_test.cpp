// "station.ini" is read once, as the station starts, with its type checked: a named pipe in its
// place is named at start-up and no later reader (the data file's folders, the results database,
// the panels) opens it, so nothing waits on it.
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
