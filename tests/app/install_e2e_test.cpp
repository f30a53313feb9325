// `cmake --install` into a temporary prefix: the programs (stripped; the simulated controller as a
// helper in libexec), the default files, the desktop entry and its icons, the README, and the
// installation's record of its files' checksums; the installed station seeds a new program folder
// from its own share/station, starts offscreen and ends on SIGTERM; the README's uninstall line,
// on that install's own manifest, then removes the installation and its folders and leaves the
// program folder, what is not ours and an installed file that was changed since. The build's own
// install_manifest.txt is never touched. A station moved away from its files says so and ends. A
// prefix whose share/station is a program folder is refused by the install and the uninstall; an
// install with a program not built copies nothing. An install that ends part way (a copy that
// fails, Ctrl+C) puts back the changed files it set aside; what one left aside (it and its guard
// stopped) the next install puts back and the uninstall lists. A copy cut short never stands in a
// file's place, an edit made after a first install that ended part way is kept, the uninstall
// removes the installation that the last install was making, whether it ended or not, and of two
// installs started together no two copy together. A default file the administrator shortened is
// an edit, and only what an unended install was copying is taken for a copy it cut short. A prefix
// is a path, never a pattern, whatever it holds, or is refused when CMake's lists or the manifest
// cannot hold it; an install refused so, or for any reason, is what the uninstall after it names.
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell_bytes.h"
#include "test_paths.h"
#include "test_support.h"

namespace {

QString ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QProcessEnvironment Offscreen() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

struct Ran {
    int Status = -1;
    // CMake wraps its messages: a test reads them with every run of blanks as one space.
    QString Said;
};

// A program run to its end, its two outputs as one.
Ran RunToEnd(const QString& program, const QStringList& args,
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
        const QString& workingFolder = QString()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingFolder.isEmpty()) p.setWorkingDirectory(workingFolder);
    p.start(program, args);
    Ran ran;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return ran;
    }
    ran.Status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    ran.Said = QString::fromLocal8Bit(p.readAll());
    return ran;
}

// The source folder of this build.
QString Source() { return QDir::cleanPath(STATION_TEST_DATA "/../.."); }

// `cmake --install` of this build into a prefix, with the installing user's environment (run by
// `wrapper` when given: a program and its arguments that run the command after them). Every
// install rule of the station is of the default component, and an install of a component keeps
// its own manifest (install_manifest_Unspecified.txt): the build's install_manifest.txt, by which
// an administrator uninstalls the station installed from this build, stays as it is.
QStringList InstallCommand(const QString& prefix) {
    return {STATION_CMAKE, "--install", STATION_BUILD_DIR, "--prefix", prefix, "--component", "Unspecified"};
}
Ran Install(const QString& prefix, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
            const QStringList& wrapper = {}) {
    const QStringList command = wrapper + InstallCommand(prefix);
    return RunToEnd(command[0], command.mid(1), env);
}
// The same with the prefix given as bytes (one that is not UTF-8 too), through bash.
Ran InstallAtBytes(const QByteArray& prefix) {
    return RunToEnd("bash", {"-c",
                             ShellBytes("p", prefix) +
                                 "exec \"$0\" --install \"$1\" --prefix \"$p\" --component Unspecified",
                             STATION_CMAKE, STATION_BUILD_DIR});
}

// Root keeps its power over the folders in a process unless its bounding set loses it: the
// wrapper that runs a command as root without it (nothing for another user).
QStringList WithoutRootsRights() {
    return geteuid() == 0 ? QStringList{"setpriv", "--inh-caps=-dac_override,-dac_read_search",
                                        "--bounding-set=-dac_override,-dac_read_search"}
                          : QStringList{};
}

// The processes whose command line holds `argument` as one of its arguments.
QList<pid_t> ProcessesWith(const QByteArray& argument) {
    QList<pid_t> found;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        QFile cmdline("/proc/" + entry + "/cmdline");
        if (number && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').contains(argument))
            found << pid;
    }
    return found;
}

// An install of this build into the prefix, started and ended (by `end`, given its process group)
// as it copies the station program, with the changed files aside. The install runs in a process
// group of its own, as a command typed in a terminal does: Ctrl+C, like the machine stopping, ends
// the whole group, the strip that the install runs on the program too (one left running would
// write its copy after the install ended). What it said.
QString InstallEndedWhileCopying(const QString& prefix, const std::function<void(pid_t)>& end) {
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    // With Ctrl+C as a terminal delivers it, even where this test was started with it ignored (a
    // command that a script runs in the background is).
    install.setChildProcessModifier([] {
        setpgid(0, 0);
        signal(SIGINT, SIG_DFL);
    });
    const QStringList command = InstallCommand(prefix);
    install.start(command[0], command.mid(1));
    if (!install.waitForStarted(20000)) return {};
    QString said;
    while (!said.contains("Installing: " + prefix + "/bin/station") && install.waitForReadyRead(60000))
        said += QString::fromLocal8Bit(install.readAll());
    // Only a running install is ended (a pid of 0 would be this test's own process group); its pid,
    // not reaped before the wait below, names its group.
    EXPECT_EQ(install.state(), QProcess::Running) << said.toStdString();
    if (install.state() == QProcess::Running && install.processId() > 0) end(pid_t(install.processId()));
    // One that outlived its end would be killed alone as it goes out of scope.
    EXPECT_TRUE(install.waitForFinished(120000)) << said.toStdString();
    return said + QString::fromLocal8Bit(install.readAll());
}

// The notes an install keeps beside the installation's record while it runs (its lock, the files
// it set aside): gone once the install, or the guard that outlives it, has ended.
QStringList InstallNotes(const QString& prefix) {
    return QDir(prefix + "/share/doc/station").entryList({".install-*"}, QDir::Files | QDir::Hidden);
}
const char* const TestManifest = STATION_BUILD_DIR "/install_manifest_Unspecified.txt";

// Held by a test that installs and then reads TestManifest, which every install rewrites: such
// tests take turns.
class InstallTurn {
public:
    InstallTurn() : lock_(STATION_BUILD_DIR "/install_manifest_Unspecified.lock") {
        lock_.setStaleLockTime(0);
        lock_.lock();
    }

private:
    QLockFile lock_;
};

// The README's uninstall line, run in the source folder on a manifest (by `wrapper` when given: a
// program and its arguments that run the command after them).
Ran Uninstall(const QString& manifest, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
              const QStringList& wrapper = {}) {
    const QString readme = ReadText(Source() + "/README.md");
    const qsizetype at = readme.indexOf("- **Uninstall**: `");
    if (at < 0) return {-1, "README.md has no uninstall line"};
    const qsizetype from = readme.indexOf('`', at) + 1;
    const QString line = readme.mid(from, readme.indexOf('`', from) - from);
    const QStringList command{"bash", "-c", line + " \"$0\"", manifest};
    if (wrapper.isEmpty()) return RunToEnd(command[0], command.mid(1), env, Source());
    return RunToEnd(wrapper[0], wrapper.mid(1) + command, env, Source());
}

// What a file holds and when it was written, to tell that nothing touched it.
struct Stamp {
    bool Exists = false;
    QByteArray Bytes;
    QDateTime Written;
    bool operator==(const Stamp&) const = default;
};
Stamp StampOf(const QString& path) {
    QFile f(path);
    Stamp s;
    s.Exists = f.open(QIODevice::ReadOnly);
    if (s.Exists) s.Bytes = f.readAll();
    s.Written = QFileInfo(path).lastModified();
    return s;
}

// Everything under a folder, as paths relative to it, one a line.
std::string Everything(const QString& folder) {
    QStringList all;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) all << QDir(folder).relativeFilePath(it.next());
    all.sort();
    return all.join('\n').toStdString();
}

bool WriteText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

QByteArray Sha256(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(); }

// An installed file as an earlier version installed it: its bytes, and its line in the
// installation's record.
bool InstalledAs(const QString& prefix, const QString& relative, const QByteArray& bytes) {
    const QString record = prefix + "/share/doc/station/installed-files.sha256";
    const QString path = prefix + "/" + relative;
    QString lines = ReadText(record);
    const QString line = Sha256(StampOf(path).Bytes) + "  " + relative + "\n";
    if (!lines.contains(line)) return false;
    lines.replace(line, Sha256(bytes) + "  " + relative + "\n");
    return WriteText(path, bytes) && WriteText(record, lines.toUtf8());
}

// Runs a command with a file-size limit of `kib` KiB: a write past it ends the command (SIGXFSZ),
// or fails, as on a full disk.
QStringList WithFileSizeLimit(int kib) {
    return {"bash", "-c", QString("ulimit -f %1 && exec \"$@\"").arg(kib), "limited"};
}

// What an install may leave beside the files while it copies: temporary copies and the strip's.
QStringList TemporaryCopies(const QString& prefix) {
    QStringList found;
    QDirIterator it(prefix, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QRegularExpression("/\\.[^/]*\\.install-[^/]*$|\\.temp-stream-[^/]*$").match(path).hasMatch())
            found << path;
    }
    return found;
}

// A prefix in a temporary folder of its own, gone with it: that folder, or the path `name` in it
// (such as "st[1]"), which the first install makes.
class TestPrefix {
public:
    explicit TestPrefix(const QString& name = {})
        : path_(name.isEmpty() ? dir_.path() : dir_.filePath(name)) {}
    QString path() const { return path_; }
    QString filePath(const QString& relative) const { return path_ + "/" + relative; }

private:
    QTemporaryDir dir_;
    QString path_;
};

// The first `lines` lines of a text, each with its end of line: the text cut at a line's end.
QByteArray FirstLines(const QByteArray& text, qsizetype lines) {
    qsizetype end = 0;
    for (qsizetype line = 0; line < lines && end < text.size(); ++line) end = text.indexOf('\n', end) + 1;
    return text.left(end);
}

// The lock of an install that runs: a lock file held, as `cmake --install` holds its own, until
// this goes.
class HeldLock {
public:
    explicit HeldLock(const QString& path) {
        WriteText(path, "");
        fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        held_ = fd_ >= 0 && ::fcntl(fd_, F_SETLK, &lock) == 0;
    }
    ~HeldLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    bool Held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

}  // namespace

TEST(InstallE2e, TheInstalledStationStartsOnANewFolderFromItsOwnFilesAndUninstallsCleanly) {
    const InstallTurn turn;
    const QString buildManifest = STATION_BUILD_DIR "/install_manifest.txt";
    const Stamp before = StampOf(buildManifest);
    QFile::remove(TestManifest);
    QTemporaryDir prefix;
    const Ran install = Install(prefix.path());
    ASSERT_EQ(install.Status, 0) << install.Said.toStdString();
    for (const char* file :
         {"bin/station", "libexec/station/station-simcontroller", "share/station/station.ini",
          "share/station/set0", "share/station/DBases/Out.Mdb", "share/applications/station.desktop",
          "share/icons/hicolor/scalable/apps/station.svg", "share/doc/station/installed-files.sha256"})
        EXPECT_TRUE(QFileInfo(prefix.filePath(file)).isFile()) << file;
    EXPECT_TRUE(ReadText(prefix.filePath("share/applications/station.desktop")).contains("\nExec=station\n"));
    // The README, which the station's messages and the administrator's steps refer to.
    EXPECT_EQ(ReadText(prefix.filePath("share/doc/station/README.md")), ReadText(Source() + "/README.md"));
    // The simulated controller is a helper program, not on the user's PATH.
    EXPECT_FALSE(QFileInfo::exists(prefix.filePath("bin/station-simcontroller")));
    // The icon in the sizes a desktop looks for, beside the drawing.
    for (const int size : {48, 256}) {
        const QImage icon(prefix.filePath(QString("share/icons/hicolor/%1x%1/apps/station.png").arg(size)));
        EXPECT_EQ(icon.size(), QSize(size, size)) << size;
    }
    // The programs are installed without their symbols and debug information.
    for (const char* program : {"bin/station", "libexec/station/station-simcontroller"}) {
        QProcess readelf;
        readelf.start("readelf", {"-S", "-W", prefix.filePath(program)});
        ASSERT_TRUE(readelf.waitForFinished(20000)) << "readelf (binutils) is needed";
        const QString sections = QString::fromLocal8Bit(readelf.readAllStandardOutput());
        ASSERT_TRUE(sections.contains(".text")) << program;
        EXPECT_FALSE(sections.contains(".symtab") || sections.contains(".debug_")) << program << "\n"
                                                                                   << sections.toStdString();
    }
    // The record holds every installed file but itself, with the checksum of the file as installed
    // (the stripped program, not the one in the build).
    const QStringList manifest = ReadText(TestManifest).split('\n', Qt::SkipEmptyParts);
    ASSERT_TRUE(manifest.contains(prefix.filePath("share/doc/station/installed-files.sha256")))
        << ReadText(TestManifest).toStdString();
    QMap<QString, QString> recorded;
    for (const QString& line : ReadText(prefix.filePath("share/doc/station/installed-files.sha256")).split('\n', Qt::SkipEmptyParts))
        recorded.insert(line.mid(66), line.left(64));
    EXPECT_EQ(recorded.size(), manifest.size() - 1);
    for (const QString& file : manifest) {
        if (file.endsWith("/installed-files.sha256")) continue;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        EXPECT_EQ(recorded.value(QDir(prefix.path()).relativeFilePath(file)),
                  QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex())
            << file.toStdString();
    }

    const QString folder = prefix.filePath("work/folder");
    // The stone's planning export lies in the new folder, so start-up imports it and asks nothing
    // (without one it would say so, once, in a message).
    ASSERT_TRUE(WriteText(folder + "/test.txt",
                          "[NumericalParameters]\r\nSHAPE=Brilliant\r\nVERSION_NUMBER=PLANNER 1 v4\r\n"
                          "STONE_FILENAME=R1.ox2z\r\nDIAMETER_MM=3.2\r\n"));
    QProcess station;
    station.setProcessEnvironment(Offscreen());
    station.setProcessChannelMode(QProcess::MergedChannels);
    station.start(prefix.filePath("bin/station"), {"--folder", folder});
    ASSERT_TRUE(station.waitForStarted(10000));
    const QString log = folder + "/station.log";
    ASSERT_TRUE(WaitUntil([&] { return ReadText(log).contains("the station is ready"); }, 30000))
        << station.readAll().toStdString() << ReadText(log).toStdString();
    ASSERT_EQ(kill(pid_t(station.processId()), SIGTERM), 0);
    ASSERT_TRUE(station.waitForFinished(15000));
    EXPECT_EQ(station.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(station.exitCode(), 0);
    // Seeded from the installed files, not from the source tree.
    EXPECT_TRUE(ReadText(log).contains("default files from " + QDir(prefix.filePath("share/station")).path()))
        << ReadText(log).toStdString();
    EXPECT_EQ(ReadText(folder + "/station.ini"), ReadText(prefix.filePath("share/station/station.ini")));
    EXPECT_TRUE(QFileInfo(folder + "/DBases/Out.Mdb").isFile());
    EXPECT_TRUE(QFileInfo(folder + "/System/Regis.OVK").isFile());
    // The simulated devices are named, and no line of the log ends in a blank.
    for (const char* device : {": controller: sim\n", ": camera: sim\n", ": port I/O: sim\n"})
        EXPECT_TRUE(ReadText(log).contains(device)) << device << ReadText(log).toStdString();
    for (const QString& line : ReadText(log).split('\n'))
        EXPECT_FALSE(line.endsWith(' ')) << '"' << line.toStdString() << '"';

    // The program alone, away from its share/station: a clear message, nothing seeded.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::copy(prefix.filePath("bin/station"), elsewhere.filePath("station")));
    QFile::setPermissions(elsewhere.filePath("station"), QFile::permissions(prefix.filePath("bin/station")));
    QProcess moved;
    moved.setProcessEnvironment(Offscreen());
    moved.start(elsewhere.filePath("station"), {"--folder", elsewhere.filePath("folder")});
    ASSERT_TRUE(moved.waitForFinished(20000));
    EXPECT_EQ(moved.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(moved.readAllStandardError()).contains("default files are not found"));
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath("folder")));

    // A desktop entry of another program shares a folder with ours, and the administrator edited
    // the installed station.ini (another default for new folders).
    ASSERT_TRUE(WriteText(prefix.filePath("share/applications/other.desktop"), ""));
    const QString edited = prefix.filePath("share/station/station.ini");
    const QByteArray editedText = (ReadText(edited) + "[platform]\ncamera=usb\n").toUtf8();
    ASSERT_TRUE(WriteText(edited, editedText));
    const Ran uninstall = Uninstall(TestManifest);
    EXPECT_EQ(uninstall.Status, 0) << uninstall.Said.toStdString();
    EXPECT_TRUE(uninstall.Said.contains("Kept 1 files that changed since they were installed:\n  " + edited + "\n"))
        << uninstall.Said.toStdString();
    // Left: the program folder with the station's data, the other program's entry, and the
    // changed file in its folders with the record that tells it changed.
    auto left = [&] {
        QStringList paths;
        for (const QString& path : QString::fromStdString(Everything(prefix.path())).split('\n'))
            if (!path.startsWith("work/folder/")) paths << path;
        return paths.join('\n').toStdString();
    };
    const QStringList others{"share/applications", "share/applications/other.desktop"};
    const QStringList keptLeft = QStringList{"share"} + others +
                                 QStringList{"share/doc", "share/doc/station", "share/doc/station/installed-files.sha256",
                                             "share/station", "share/station/station.ini", "work", "work/folder"};
    EXPECT_EQ(left(), keptLeft.join('\n').toStdString()) << uninstall.Said.toStdString();
    EXPECT_EQ(StampOf(edited).Bytes, editedText);
    EXPECT_TRUE(QFileInfo(folder + "/DBases/Out.Mdb").isFile());
    // Again: the file is still the administrator's, kept and listed again.
    const Ran keptAgain = Uninstall(TestManifest);
    EXPECT_EQ(keptAgain.Status, 0) << keptAgain.Said.toStdString();
    EXPECT_TRUE(keptAgain.Said.contains("Kept 1 files that changed since they were installed:\n  " + edited + "\n"))
        << keptAgain.Said.toStdString();
    EXPECT_EQ(StampOf(edited).Bytes, editedText);

    // The administrator removes the changed file: the uninstall takes the record and its folders.
    ASSERT_TRUE(QFile::remove(edited));
    const Ran last = Uninstall(TestManifest);
    EXPECT_EQ(last.Status, 0) << last.Said.toStdString();
    const QStringList cleanLeft = QStringList{"share"} + others + QStringList{"work", "work/folder"};
    EXPECT_EQ(left(), cleanLeft.join('\n').toStdString()) << last.Said.toStdString();
    // Now the manifest names nothing that is there, and an uninstall by it says so and fails.
    const Ran again = Uninstall(TestManifest);
    EXPECT_EQ(again.Status, 1) << again.Said.toStdString();
    EXPECT_TRUE(again.Said.contains("none of the " + QString::number(manifest.size()) + " files that"))
        << again.Said.toStdString();
    EXPECT_FALSE(again.Said.contains("Removed")) << again.Said.toStdString();

    // Nothing of this test touched the build's own manifest.
    EXPECT_TRUE(StampOf(buildManifest) == before);
    QFile::remove(TestManifest);
}

TEST(InstallE2e, APrefixWhoseShareStationIsAProgramFolderIsRefusedByInstallAndUninstall) {
    const InstallTurn turn;
    // The installing user's own home: its default program folder holds live data.
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.remove("XDG_DATA_HOME");
    const QByteArray liveIni = "[platform]\ncontroller=serial\n", liveDb = "live results, not the default file";
    struct Case {
        const char* name;
        QString prefix;           // the prefix installed into
        QString programFolder;    // its share/station, a program folder
        QString dataHome;         // XDG_DATA_HOME, when set
        const char* why;
        const char* marker;       // the file a station left there, when one did
    } cases[] = {
        {"~/.local", home.filePath(".local"), home.filePath(".local/share/station"), "",
         "is the default program folder of this user", nullptr},
        {"$XDG_DATA_HOME", home.filePath("data"), home.filePath("data/share/station"),
         home.filePath("data/share"), "is the default program folder of this user", nullptr},
        // Another user's folder (as sudo's root would see it): it holds a station's log.
        {"a folder a station ran in", home.filePath("other"), home.filePath("other/share/station"), "",
         "is a program folder that a station has run in", "station.log"},
        // One whose log was cleared away (or a station runs there now): its lock file alone.
        {"a folder with a station's lock file alone", home.filePath("locked"), home.filePath("locked/share/station"),
         "", "is a program folder that a station has run in", ".station.lock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment caseEnv = env;
        if (!c.dataHome.isEmpty()) caseEnv.insert("XDG_DATA_HOME", c.dataHome);
        ASSERT_TRUE(WriteText(c.programFolder + "/station.ini", liveIni));
        ASSERT_TRUE(WriteText(c.programFolder + "/DBases/Out.Mdb", liveDb));
        if (c.marker)
            ASSERT_TRUE(WriteText(c.programFolder + "/" + c.marker,
                                  QByteArray(c.marker) == "station.log"
                                      ? "2026-12-15T10:00:00.000+00:00 info station.app: station starts\n"
                                      : "4242\nstation\nother-host\n"));
        const std::string live = Everything(c.prefix);

        // Refused before anything is written under the prefix.
        const Ran install = Install(c.prefix, caseEnv);
        EXPECT_NE(install.Status, 0) << install.Said.toStdString();
        EXPECT_TRUE(install.Said.simplified().contains(c.programFolder + " " + c.why)) << install.Said.toStdString();
        EXPECT_TRUE(install.Said.simplified().contains("Nothing was installed")) << install.Said.toStdString();
        EXPECT_TRUE(install.Said.simplified().contains("/usr/local")) << install.Said.toStdString();
        // Nothing copied: not the programs, not over the live files.
        EXPECT_EQ(Everything(c.prefix), live);
        EXPECT_EQ(StampOf(c.programFolder + "/station.ini").Bytes, liveIni);
        EXPECT_EQ(StampOf(c.programFolder + "/DBases/Out.Mdb").Bytes, liveDb);

        // An installation there made before the refusal (the programs and the live folder's
        // default files, as its manifest lists them) is not uninstalled either.
        ASSERT_TRUE(WriteText(c.prefix + "/bin/station", "program"));
        const QString manifest = home.filePath("manifest.txt");
        ASSERT_TRUE(WriteText(manifest, (c.prefix + "/bin/station\n" + c.programFolder + "/station.ini\n" +
                                         c.programFolder + "/DBases/Out.Mdb\n")
                                            .toUtf8()));
        const Ran uninstall = Uninstall(manifest, caseEnv);
        EXPECT_EQ(uninstall.Status, 1) << uninstall.Said.toStdString();
        EXPECT_TRUE(uninstall.Said.contains(c.programFolder + " " + c.why)) << uninstall.Said.toStdString();
        EXPECT_TRUE(uninstall.Said.contains("Nothing was removed")) << uninstall.Said.toStdString();
        EXPECT_TRUE(QFileInfo::exists(c.prefix + "/bin/station"));
        EXPECT_EQ(StampOf(c.programFolder + "/station.ini").Bytes, liveIni);
        EXPECT_EQ(StampOf(c.programFolder + "/DBases/Out.Mdb").Bytes, liveDb);
    }
}

TEST(InstallE2e, AnInstallOverAnInstallationKeepsWhatTheAdministratorChangedAndAnyPrefixUninstalls) {
    // Two installations from this build, into prefixes a and b (b the last); in a the
    // administrator edited station.ini (another default for new folders) and removed set0.
    const InstallTurn turn;
    QFile::remove(TestManifest);
    QTemporaryDir a, b;
    ASSERT_EQ(Install(a.path()).Status, 0);
    const QString edited = a.filePath("share/station/station.ini");
    const QByteArray editedText = (ReadText(edited) + "[platform]\ncamera=usb\n").toUtf8();
    ASSERT_TRUE(WriteText(edited, editedText));
    const QDateTime editedAt = QFileInfo(edited).lastModified();
    ASSERT_TRUE(QFile::remove(a.filePath("share/station/set0")));
    ASSERT_EQ(Install(b.path()).Status, 0);
    const std::string bFiles = Everything(b.path());

    // An install into c fails part way (the programs, larger than a file-size limit, are not
    // copied); what it left there (with a note of a stopped install and a strip's copy) is what the
    // README's uninstall removes, leaving a and b as they were.
    QTemporaryDir c;
    const Ran failed = Install(c.path(), QProcessEnvironment::systemEnvironment(), WithFileSizeLimit(1024));
    EXPECT_NE(failed.Status, 0) << failed.Said.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return InstallNotes(c.path()).isEmpty(); }, 20000))
        << InstallNotes(c.path()).join(' ').toStdString();
    EXPECT_TRUE(QFileInfo(c.filePath("share/station/station.ini")).isFile()) << failed.Said.toStdString();
    const QString note = c.filePath("share/doc/station/.install-20260101120000000000-0a1b2c3d.pending");
    const QString stripped = c.filePath("bin/station.temp-stream-a1B2c3");
    ASSERT_TRUE(WriteText(note, ""));
    ASSERT_TRUE(WriteText(stripped, "part of a program"));
    const std::string aBefore = Everything(a.path());
    // A file that cannot be removed (immutable, where the file system and the user allow it): the
    // uninstall removes the rest, and says what it removed and what is left.
    const QString set0 = c.filePath("share/station/set0");
    const bool immutable = RunToEnd("chattr", {"+i", set0}).Status == 0;
    Ran first;
    if (immutable) {
        first = Uninstall(TestManifest);
        RunToEnd("chattr", {"-i", set0});
        EXPECT_EQ(first.Status, 1) << first.Said.toStdString();
        EXPECT_TRUE(first.Said.contains(QRegularExpression("Removed \\d+ files and \\d+ empty folders under " +
                                                           QRegularExpression::escape(c.path()))))
            << first.Said.toStdString();
        EXPECT_TRUE(first.Said.simplified().contains("Could not remove 1 files of the installation under " + c.path()))
            << first.Said.toStdString();
        EXPECT_TRUE(first.Said.contains("\n  " + set0 + " (")) << first.Said.toStdString();
        EXPECT_EQ(Everything(c.path()), "share\nshare/doc\nshare/doc/station\nshare/doc/station/installed-files.sha256\n"
                                        "share/station\nshare/station/set0");
    }
    const Ran removed = Uninstall(TestManifest);
    if (!immutable) first = removed;
    // Each names the installation it removes before anything else.
    for (const Ran* ran : {static_cast<const Ran*>(&first), &removed})
        EXPECT_TRUE(ran->Said.startsWith("Uninstalling the installation under " + c.path())) << ran->Said.toStdString();
    EXPECT_TRUE(first.Said.simplified().contains("Removed 2 files that an install stopped part way left: " + note +
                                                 " " + stripped))
        << first.Said.toStdString();
    EXPECT_EQ(removed.Status, 0) << removed.Said.toStdString();
    EXPECT_EQ(Everything(c.path()), "") << removed.Said.toStdString();
    EXPECT_EQ(Everything(a.path()), aBefore);
    EXPECT_EQ(Everything(b.path()), bFiles);

    // The README's way to remove the installation in a, another prefix than the last: install
    // into it again, which keeps and lists the changed file and puts back the removed one, ...
    const Ran again = Install(a.path());
    ASSERT_EQ(again.Status, 0) << again.Said.toStdString();
    EXPECT_TRUE(again.Said.contains("Kept 1 files that changed since they were installed (the new installation's "
                                    "version is not put in their place):\n  " + edited + "\n"))
        << again.Said.toStdString();
    EXPECT_EQ(StampOf(edited).Bytes, editedText);
    EXPECT_EQ(QFileInfo(edited).lastModified(), editedAt);
    EXPECT_EQ(StampOf(a.filePath("share/station/set0")).Bytes, StampOf(Source() + "/share/station/set0").Bytes);
    EXPECT_FALSE(QFileInfo::exists(a.filePath("share/doc/station/changed-since-installed")));
    // ... and so does every later install over it.
    const Ran third = Install(a.path());
    EXPECT_TRUE(third.Said.contains("Kept 1 files that changed since they were installed")) << third.Said.toStdString();
    EXPECT_EQ(StampOf(edited).Bytes, editedText);

    // The uninstall without the rights to remove the files (a folder of the installation that this
    // user may not write): it says to run it with them, and removes nothing.
    const std::string aFiles = Everything(a.path());
    const QString share = a.filePath("share/station");
    const QFileDevice::Permissions shareRights = QFile::permissions(share);
    ASSERT_TRUE(QFile::setPermissions(share, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                 QFileDevice::ReadGroup | QFileDevice::ExeGroup));
    const Ran refused = Uninstall(TestManifest, QProcessEnvironment::systemEnvironment(), WithoutRootsRights());
    EXPECT_EQ(refused.Status, 1) << refused.Said.toStdString();
    EXPECT_TRUE(refused.Said.contains("may not remove the files of the installation under " + a.path()))
        << refused.Said.toStdString();
    EXPECT_TRUE(refused.Said.contains("Nothing was removed. Run the uninstall with the rights to"))
        << refused.Said.toStdString();
    EXPECT_FALSE(refused.Said.contains("Permission denied")) << refused.Said.toStdString();
    EXPECT_EQ(Everything(a.path()), aFiles);
    ASSERT_TRUE(QFile::setPermissions(share, shareRights));

    // With them: the installation in a goes, but the changed file (and the record that tells it
    // changed); b stays as it was.
    const Ran uninstall = Uninstall(TestManifest);
    EXPECT_EQ(uninstall.Status, 0) << uninstall.Said.toStdString();
    EXPECT_TRUE(uninstall.Said.contains("Kept 1 files that changed since they were installed:\n  " + edited + "\n"))
        << uninstall.Said.toStdString();
    EXPECT_EQ(Everything(a.path()), "share\nshare/doc\nshare/doc/station\nshare/doc/station/installed-files.sha256\n"
                                    "share/station\nshare/station/station.ini");
    EXPECT_EQ(StampOf(edited).Bytes, editedText);
    EXPECT_EQ(Everything(b.path()), bFiles);
    QFile::remove(TestManifest);
}

// Several installs in a row, each of which copies and strips the programs: what an install that
// ends part way leaves is only seen by the installs and the uninstall after it.
TEST(InstallE2e, AnInstallThatEndsPartWayPutsBackTheChangedFilesAndWhatOneLeftAsideIsPutBackOrListed) {
    const InstallTurn turn;
    QFile::remove(TestManifest);
    QTemporaryDir prefix;
    ASSERT_EQ(Install(prefix.path()).Status, 0);
    const QString record = prefix.filePath("share/doc/station/installed-files.sha256");
    const QString aside = prefix.filePath("share/doc/station/changed-since-installed");
    // The administrator's edits: station.ini and the desktop entry.
    const QString ini = prefix.filePath("share/station/station.ini");
    const QString desktop = prefix.filePath("share/applications/station.desktop");
    const QByteArray iniText = (ReadText(ini) + "[platform]\ncamera=usb\n").toUtf8();
    const QByteArray desktopText = (ReadText(desktop) + "Keywords=diamond;\n").toUtf8();
    ASSERT_TRUE(WriteText(ini, iniText));
    ASSERT_TRUE(WriteText(desktop, desktopText));
    // An older version's set0 as its installation had it (its record says so): the install that
    // fails copies this version's over it before it stops.
    const QString set0 = prefix.filePath("share/station/set0");
    const QByteArray olderSet0 = "an older version's set0\r\n";
    ASSERT_TRUE(InstalledAs(prefix.path(), "share/station/set0", olderSet0));

    // A copy fails part way, after share/station and the desktop entry are copied: the first icon,
    // removed, cannot be written again into its folder.
    const QString icons = prefix.filePath("share/icons/hicolor/48x48/apps");
    ASSERT_TRUE(QFile::remove(icons + "/station.png"));
    const QFileDevice::Permissions folderRights = QFile::permissions(icons);
    ASSERT_TRUE(QFile::setPermissions(icons, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const Ran failed = Install(prefix.path(), QProcessEnvironment::systemEnvironment(), WithoutRootsRights());
    ASSERT_TRUE(QFile::setPermissions(icons, folderRights));
    EXPECT_NE(failed.Status, 0) << failed.Said.toStdString();
    EXPECT_TRUE(failed.Said.contains("cannot copy file")) << failed.Said.toStdString();
    // Its message names where the changed files lie while it copies, and that they go back.
    EXPECT_TRUE(failed.Said.simplified().contains("Set aside in " + aside +
                                                  " while the installation is copied: 2 files that changed since "
                                                  "they were installed. They go back in place as the install ends, "
                                                  "however it ends: " +
                                                  ini + " " + desktop))
        << failed.Said.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return InstallNotes(prefix.path()).isEmpty(); }, 20000))
        << InstallNotes(prefix.path()).join(' ').toStdString();
    // Put back: the edits stand in place of the new copies, and nothing is left aside.
    EXPECT_EQ(StampOf(ini).Bytes, iniText);
    EXPECT_EQ(StampOf(desktop).Bytes, desktopText);
    EXPECT_FALSE(QFileInfo::exists(aside));

    // The next install keeps and lists the edits, and only them: the set0 that the failed install
    // copied is its own, not the administrator's.
    auto keepsTheEdits = [&](const Ran& ran, const QString& first, const QString& second) {
        return ran.Status == 0 && ran.Said.contains("Kept 2 files that changed since they were installed (the new "
                                                    "installation's version is not put in their place):\n  " +
                                                    first + "\n  " + second + "\n");
    };
    const Ran next = Install(prefix.path());
    EXPECT_TRUE(keepsTheEdits(next, ini, desktop)) << next.Said.toStdString();
    EXPECT_EQ(StampOf(ini).Bytes, iniText);
    EXPECT_EQ(StampOf(set0).Bytes, StampOf(Source() + "/share/station/set0").Bytes);
    EXPECT_TRUE(InstallNotes(prefix.path()).isEmpty());
    // The station program as a whole install leaves it.
    const QString program = prefix.filePath("bin/station");
    const QByteArray installed = StampOf(program).Bytes;

    // Ctrl+C as it copies the programs, with the edits aside: they go back all the same.
    const QString stopped =
        InstallEndedWhileCopying(prefix.path(), [](pid_t install) { EXPECT_EQ(kill(-install, SIGINT), 0); });
    EXPECT_TRUE(stopped.contains("Set aside in")) << stopped.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return InstallNotes(prefix.path()).isEmpty(); }, 20000))
        << InstallNotes(prefix.path()).join(' ').toStdString();
    EXPECT_EQ(StampOf(ini).Bytes, iniText);
    EXPECT_EQ(StampOf(desktop).Bytes, desktopText);
    EXPECT_FALSE(QFileInfo::exists(aside));

    // The machine stops as the install copies the station program: the install and its guard end
    // at once, the edits aside and the program perhaps cut short.
    const QString cut = InstallEndedWhileCopying(prefix.path(), [&](pid_t install) {
        const QList<pid_t> guards = ProcessesWith(("-DSTATION_GUARD_ROOT=" + prefix.path()).toUtf8());
        EXPECT_EQ(guards.size(), 1);
        for (const pid_t guard : guards)
            if (guard > 1) EXPECT_EQ(kill(guard, SIGKILL), 0);
        EXPECT_EQ(kill(-install, SIGKILL), 0);
    });
    EXPECT_TRUE(cut.contains("Set aside in")) << cut.toStdString();
    // The programs are copied last: station.ini's place holds that install's copy.
    EXPECT_TRUE(StampOf(ini).Bytes == StampOf(Source() + "/share/station/station.ini").Bytes);
    EXPECT_FALSE(InstallNotes(prefix.path()).isEmpty());
    // The uninstall leaves such an installation alone, and says to install it again.
    const std::string stoppedFiles = Everything(prefix.path());
    const Ran notEnded = Uninstall(TestManifest);
    EXPECT_EQ(notEnded.Status, 1) << notEnded.Said.toStdString();
    EXPECT_TRUE(notEnded.Said.contains("an install into " + prefix.path() + " has not ended"))
        << notEnded.Said.toStdString();
    EXPECT_EQ(Everything(prefix.path()), stoppedFiles);
    // The next install puts the edits back and copies the program again (not kept as an edit).
    const Ran afterStop = Install(prefix.path());
    EXPECT_TRUE(keepsTheEdits(afterStop, desktop, ini)) << afterStop.Said.toStdString();
    EXPECT_EQ(StampOf(program).Bytes, installed);
    EXPECT_EQ(StampOf(ini).Bytes, iniText);
    EXPECT_EQ(StampOf(desktop).Bytes, desktopText);
    EXPECT_FALSE(QFileInfo::exists(aside));
    EXPECT_TRUE(InstallNotes(prefix.path()).isEmpty());

    // An install that stopped with its guard (the machine went down), or one made before installs
    // had guards, left station.ini aside and the default in its place.
    const QString leftIni = aside + "/share/station/station.ini";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(leftIni).path()));
    ASSERT_TRUE(QFile::rename(ini, leftIni));
    ASSERT_TRUE(QFile::copy(Source() + "/share/station/station.ini", ini));
    // The uninstall lists it, and leaves it with the record.
    const Ran uninstall = Uninstall(TestManifest);
    EXPECT_EQ(uninstall.Status, 0) << uninstall.Said.toStdString();
    EXPECT_TRUE(uninstall.Said.contains("Kept 1 files that changed since they were installed:\n  " + desktop + "\n"))
        << uninstall.Said.toStdString();
    EXPECT_TRUE(uninstall.Said.contains("Kept 1 files that changed since they were installed and that an install "
                                        "which did not end set aside (each belongs at its path under " +
                                        prefix.path() + "):\n  " + leftIni + "\n"))
        << uninstall.Said.toStdString();
    EXPECT_EQ(StampOf(leftIni).Bytes, iniText);
    EXPECT_FALSE(QFileInfo::exists(ini));
    EXPECT_TRUE(QFileInfo::exists(record));
    // The next install puts it back where it belongs, and keeps it.
    const Ran again = Install(prefix.path());
    ASSERT_EQ(again.Status, 0) << again.Said.toStdString();
    EXPECT_TRUE(again.Said.simplified().contains("Found 1 files that an earlier install set aside and did not put "
                                                 "back (it did not end); they are kept in place of the new copies: " +
                                                 leftIni))
        << again.Said.toStdString();
    EXPECT_TRUE(again.Said.contains("Kept 2 files that changed since they were installed")) << again.Said.toStdString();
    EXPECT_EQ(StampOf(ini).Bytes, iniText);
    EXPECT_FALSE(QFileInfo::exists(aside));

    // One left aside while another file stands in its place: which is wanted is not guessed.
    const QByteArray otherText = "[platform]\ncamera=files\n";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(leftIni).path()));
    ASSERT_TRUE(QFile::copy(ini, leftIni));
    ASSERT_TRUE(WriteText(ini, otherText));
    const std::string before = Everything(prefix.path());
    const Ran unsure = Install(prefix.path());
    EXPECT_NE(unsure.Status, 0) << unsure.Said.toStdString();
    EXPECT_TRUE(unsure.Said.simplified().contains(leftIni + " (in its place: " + ini + ")"))
        << unsure.Said.toStdString();
    EXPECT_TRUE(unsure.Said.simplified().contains("Nothing was installed")) << unsure.Said.toStdString();
    EXPECT_EQ(Everything(prefix.path()), before);
    EXPECT_EQ(StampOf(leftIni).Bytes, iniText);
    EXPECT_EQ(StampOf(ini).Bytes, otherText);
    QFile::remove(TestManifest);
}

// A copy cut short (a full disk, a file-size limit, the machine's stop) never stands in a file's
// place, and a file that an earlier install left cut short is copied again: neither is kept as the
// administrator's edit (a program folder seeded from a cut data file could not write a row). Only a
// file that an unended earlier install was copying is taken for one: a default file that the
// record shows went in whole and the administrator shortened (cut at a line's end, emptied) is an
// edit like any other, kept and listed, and so is one that an install which put each file in
// whole was copying.
TEST(InstallE2e, ACopyCutShortNeverStandsInPlaceAndIsNeverKeptAsAnEdit) {
    const InstallTurn turn;
    QFile::remove(TestManifest);
    QTemporaryDir prefix;
    ASSERT_EQ(Install(prefix.path()).Status, 0);
    // The data file as an older version installed it: an install copies this version's, larger
    // than the limit below, over it.
    const QString out = prefix.filePath("share/station/DBases/Out.Mdb");
    const QByteArray newOut = StampOf(Source() + "/share/station/DBases/Out.Mdb").Bytes;
    ASSERT_GT(newOut.size(), 20 * 1024);
    const QByteArray olderOut = QByteArray("an older version's data file\n").repeated(100);
    ASSERT_TRUE(InstalledAs(prefix.path(), "share/station/DBases/Out.Mdb", olderOut));
    // The programs in place carry the build's times, so that an install which goes by file times
    // alone copies none of them either: what the limit cuts is the data file.
    for (const QString& program : {QString("bin/station"), QString("libexec/station/station-simcontroller")}) {
        QFile installed(prefix.filePath(program));
        ASSERT_TRUE(installed.open(QIODevice::ReadWrite));
        ASSERT_TRUE(installed.setFileTime(
            QFileInfo(QFileInfo(STATION_BINARY).dir().filePath(QFileInfo(program).fileName())).lastModified(),
            QFileDevice::FileModificationTime));
    }

    const Ran cut = Install(prefix.path(), QProcessEnvironment::systemEnvironment(), WithFileSizeLimit(20));
    EXPECT_NE(cut.Status, 0) << cut.Said.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return InstallNotes(prefix.path()).isEmpty(); }, 20000))
        << InstallNotes(prefix.path()).join(' ').toStdString();
    // Nothing stands cut short in its place, and no temporary copy is left beside it.
    EXPECT_TRUE(StampOf(out).Bytes == olderOut) << StampOf(out).Bytes.size();
    EXPECT_EQ(TemporaryCopies(prefix.path()).join('\n').toStdString(), "");

    // set0 as an install of an earlier version left it as the machine stopped: that install copied
    // straight into the file's place, and set0 holds the first half of its copy. Its notes are
    // left: a free lock, the pending note of the edits it set aside and its copies note.
    const QString set0 = prefix.filePath("share/station/set0");
    const QByteArray wholeSet0 = StampOf(Source() + "/share/station/set0").Bytes;
    ASSERT_TRUE(WriteText(set0, wholeSet0.left(wholeSet0.size() / 2)));
    // The files the administrator shortened, each the start of this version's copy: cut at a
    // line's end (12 lines to 10; 15 to 14) or emptied. The class list was shortened before that
    // install, which named it as an edit; the other two its copies note does not name.
    struct Shortened {
        const char* relative;
        qsizetype lines;  // the lines kept
        bool thatInstallsEdit;
    } const shortened[] = {{"share/station/DBases/Classes.txt", 10, true},
                           {"share/station/emr.txt", 0, false},
                           {"share/station/para.txt", 14, false}};
    QByteArray copiesNote = Sha256(wholeSet0) + "  share/station/set0\n";
    QByteArray pendingNote;
    QStringList kept;
    for (const Shortened& file : shortened) {
        const QByteArray whole = StampOf(Source() + "/" + file.relative).Bytes;
        ASSERT_LT(FirstLines(whole, file.lines).size(), whole.size()) << file.relative;
        ASSERT_TRUE(WriteText(prefix.filePath(file.relative), FirstLines(whole, file.lines)));
        if (file.thatInstallsEdit) {
            copiesNote += Sha256(whole) + "  " + file.relative + "\n";
            pendingNote += QByteArray(file.relative) + "\n";
        }
        kept << prefix.filePath(file.relative);
    }
    const QString notes = prefix.filePath("share/doc/station/.install-20260101120000000000-0a1b2c3d");
    ASSERT_TRUE(WriteText(notes + ".lock", "") && WriteText(notes + ".pending", pendingNote) &&
                WriteText(notes + ".copies", copiesNote));
    QMap<QString, QByteArray> edits;
    for (const QString& file : kept) edits.insert(file, StampOf(file).Bytes);

    // The next install copies the data file and set0 again, says why it copies set0, and keeps and
    // lists the administrator's files as they are.
    const Ran next = Install(prefix.path());
    EXPECT_EQ(next.Status, 0) << next.Said.toStdString();
    EXPECT_TRUE(
        next.Said.contains("Copied again: 1 files that an earlier install left cut short (each holds the "
                           "start of this version's copy):\n  " +
                           set0 + "\n"))
        << next.Said.toStdString();
    EXPECT_TRUE(
        next.Said.contains("Kept 3 files that changed since they were installed (the new installation's "
                           "version is not put in their place):\n  " +
                           kept.join("\n  ") + "\n"))
        << next.Said.toStdString();
    EXPECT_TRUE(StampOf(out).Bytes == newOut);
    EXPECT_TRUE(StampOf(set0).Bytes == wholeSet0);
    for (const QString& file : kept) EXPECT_EQ(StampOf(file).Bytes, edits[file]) << file.toStdString();
    EXPECT_TRUE(InstallNotes(prefix.path()).isEmpty()) << InstallNotes(prefix.path()).join(' ').toStdString();

    // And so on every later install: the shortened files are edits, never taken for cut copies.
    const Ran again = Install(prefix.path());
    EXPECT_TRUE(again.Status == 0 &&
                again.Said.contains("Kept 3 files that changed since they were installed"))
        << again.Said.toStdString();
    EXPECT_FALSE(again.Said.contains("cut short")) << again.Said.toStdString();
    for (const QString& file : kept) EXPECT_EQ(StampOf(file).Bytes, edits[file]) << file.toStdString();

    // Which unended install may have cut a file short is read from what its copies note holds: one
    // that copied straight into each file's place noted the programs first (it copied them first)
    // or not at all, as above; one that put each file in whole noted them last, of an earlier
    // version, and this version's says so in its first line. set0 cut after such an install
    // stopped is the administrator's.
    const QByteArray set0Copied = Sha256(wholeSet0) + "  share/station/set0\n";
    const QByteArray programs = "-  bin/station\n-  libexec/station/station-simcontroller\n";
    struct Note {
        const char* name;
        QByteArray copies;
        bool cutShort;  // set0 is taken for a copy that install cut short
    } const notesOf[] = {
        {"the programs first: copied straight", programs + set0Copied, true},
        {"the programs last: each file put in whole", set0Copied + programs, false},
        {"each file put in whole, as its first line says",
         "# each file is written beside its place and renamed over it whole\n" + set0Copied + programs, false},
    };
    const QByteArray halfSet0 = wholeSet0.left(wholeSet0.size() / 2);
    for (const Note& note : notesOf) {
        SCOPED_TRACE(note.name);
        ASSERT_TRUE(WriteText(set0, halfSet0));
        ASSERT_TRUE(WriteText(notes + ".lock", "") && WriteText(notes + ".pending", "") &&
                    WriteText(notes + ".copies", note.copies));
        const Ran after = Install(prefix.path());
        EXPECT_EQ(after.Status, 0) << after.Said.toStdString();
        EXPECT_EQ(after.Said.contains("Copied again: 1 files that an earlier install left cut short (each holds the "
                                      "start of this version's copy):\n  " +
                                      set0 + "\n"),
                  note.cutShort)
            << after.Said.toStdString();
        if (!note.cutShort)
            EXPECT_TRUE(after.Said.contains("Kept 4 files that changed since they were installed (the new "
                                            "installation's version is not put in their place):\n") &&
                        after.Said.contains("\n  " + set0 + "\n"))
                << after.Said.toStdString();
        EXPECT_TRUE(StampOf(set0).Bytes == (note.cutShort ? wholeSet0 : halfSet0));
        EXPECT_TRUE(InstallNotes(prefix.path()).isEmpty()) << InstallNotes(prefix.path()).join(' ').toStdString();
    }
    QFile::remove(TestManifest);
}

// An install ended at each moment, one after another over one installation: a copy that fails, a
// full disk, Ctrl+C, SIGKILL of its process group, the machine's stop (its guard ends too). The
// administrator's edits, default files cut at a line's end among them (one after the machine's
// stop), are in their places once the install or its guard has ended, or after the next install,
// which clears every note and temporary copy the stopped one left, copies again only what is not
// whole, and keeps and lists the edits; the uninstall after it removes the rest. `name` is the
// prefix's folder, such as one with "[1]" in it, which a pattern would read otherwise.
void AnInstallStoppedAtEachMoment(const QString& name) {
    const InstallTurn turn;
    QFile::remove(TestManifest);
    const TestPrefix prefix(name);
    ASSERT_EQ(Install(prefix.path()).Status, 0);
    const QString ini = prefix.filePath("share/station/station.ini");
    const QString classes = prefix.filePath("share/station/DBases/Classes.txt");
    const QString out = prefix.filePath("share/station/DBases/Out.Mdb");
    const QString aside = prefix.filePath("share/doc/station/changed-since-installed");
    // The administrator's edits, by path: each is kept, and named among those kept.
    QMap<QString, QByteArray> edits{{classes, FirstLines(StampOf(classes).Bytes, 10)},
                                    {ini, (ReadText(ini) + "[platform]\ncamera=usb\n").toUtf8()}};
    for (auto edit = edits.cbegin(); edit != edits.cend(); ++edit)
        ASSERT_TRUE(WriteText(edit.key(), edit.value()));
    const QByteArray newOut = StampOf(Source() + "/share/station/DBases/Out.Mdb").Bytes;
    ASSERT_GT(newOut.size(), 20 * 1024);
    const QString icons = prefix.filePath("share/icons/hicolor/48x48/apps");
    auto editsInPlace = [&] {
        for (auto edit = edits.cbegin(); edit != edits.cend(); ++edit)
            if (StampOf(edit.key()).Bytes != edit.value()) return false;
        return true;
    };
    // The files named, one a line, after the line that says they are kept: the edits, in any order.
    auto namesTheEdits = [&](const Ran& ran, const QString& kept) {
        const qsizetype at = ran.Said.indexOf(kept.arg(edits.size()) + "\n");
        if (at < 0) return false;
        QStringList named;
        for (const QString& line : ran.Said.mid(at).split('\n').mid(1)) {
            if (!line.startsWith("  ")) break;
            named << line.mid(2);
        }
        named.sort();
        return named == edits.keys();
    };

    auto stopsAsItCopiesTheProgram = [&](int signal, bool guardToo) {
        return Ran{-1, InstallEndedWhileCopying(prefix.path(), [&](pid_t install) {
                       if (guardToo)
                           for (const pid_t guard :
                                ProcessesWith(("-DSTATION_GUARD_ROOT=" + prefix.path()).toUtf8()))
                               if (guard > 1) EXPECT_EQ(kill(guard, SIGKILL), 0);
                       EXPECT_EQ(kill(-install, signal), 0);
                   })};
    };
    struct Moment {
        const char* name;
        std::function<Ran()> stopped;  // the install, ended at that moment
        bool guardEnds;                // its guard outlives it and ends its work
    } const moments[] = {
        {"a copy that fails: the folder of an icon may not be written",
         [&] {
             QFile::remove(icons + "/station.png");
             const QFileDevice::Permissions rights = QFile::permissions(icons);
             QFile::setPermissions(icons, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
             const Ran ran =
                 Install(prefix.path(), QProcessEnvironment::systemEnvironment(), WithoutRootsRights());
             QFile::setPermissions(icons, rights);
             return ran;
         },
         true},
        {"a full disk: the data file is larger than the file-size limit",
         [&] {
             return Install(prefix.path(), QProcessEnvironment::systemEnvironment(), WithFileSizeLimit(20));
         },
         true},
        {"Ctrl+C", [&] { return stopsAsItCopiesTheProgram(SIGINT, false); }, true},
        {"SIGKILL of its process group", [&] { return stopsAsItCopiesTheProgram(SIGKILL, false); }, true},
        {"the machine's stop", [&] { return stopsAsItCopiesTheProgram(SIGKILL, true); }, false},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        // The data file as an older version installed it, so that each install has it to copy.
        ASSERT_TRUE(
            InstalledAs(prefix.path(), "share/station/DBases/Out.Mdb", "an older version's data file\n"));
        const Ran stopped = moment.stopped();
        EXPECT_NE(stopped.Status, 0) << stopped.Said.toStdString();
        EXPECT_TRUE(stopped.Said.contains("Set aside in " + aside)) << stopped.Said.toStdString();
        if (moment.guardEnds) {
            // The guard ends its work: the edits are back in place, and no note or copy is left.
            ASSERT_TRUE(WaitUntil([&] { return InstallNotes(prefix.path()).isEmpty(); }, 20000))
                << InstallNotes(prefix.path()).join(' ').toStdString();
            EXPECT_TRUE(editsInPlace());
            EXPECT_FALSE(QFileInfo::exists(aside));
            EXPECT_EQ(TemporaryCopies(prefix.path()).join('\n').toStdString(), "");
        } else {
            // Its lock and notes are left: the uninstall removes nothing until the next install.
            EXPECT_FALSE(InstallNotes(prefix.path()).isEmpty());
            const std::string left = Everything(prefix.path());
            const Ran notEnded = Uninstall(TestManifest);
            EXPECT_EQ(notEnded.Status, 1) << notEnded.Said.toStdString();
            EXPECT_TRUE(notEnded.Said.contains("an install into " + prefix.path() + " has not ended"))
                << notEnded.Said.toStdString();
            EXPECT_EQ(Everything(prefix.path()), left);
            // The administrator cuts the last line from a file that install was copying: that
            // install put each file in whole, so it is an edit, not a copy it cut short.
            const QString para = prefix.filePath("share/station/para.txt");
            edits.insert(para, FirstLines(StampOf(para).Bytes, 14));
            ASSERT_TRUE(WriteText(para, edits[para]));
        }
        // A data file in its place is whole: the older one, or this version's.
        EXPECT_TRUE(StampOf(out).Bytes == newOut || StampOf(out).Bytes == "an older version's data file\n");

        const Ran next = Install(prefix.path());
        EXPECT_EQ(next.Status, 0) << next.Said.toStdString();
        EXPECT_TRUE(namesTheEdits(next,
                                  "Kept %1 files that changed since they were installed (the new "
                                  "installation's version is not put in their place):"))
            << next.Said.toStdString();
        // Nothing is taken for a cut copy, and a data file put in place whole is not named as one
        // copied again.
        EXPECT_FALSE(next.Said.contains("cut short")) << next.Said.toStdString();
        EXPECT_FALSE(next.Said.contains("copied again")) << next.Said.toStdString();
        EXPECT_TRUE(editsInPlace());
        EXPECT_TRUE(StampOf(out).Bytes == newOut);
        EXPECT_TRUE(InstallNotes(prefix.path()).isEmpty())
            << InstallNotes(prefix.path()).join(' ').toStdString();
        EXPECT_EQ(TemporaryCopies(prefix.path()).join('\n').toStdString(), "");
        EXPECT_FALSE(QFileInfo::exists(aside));
    }

    const Ran uninstall = Uninstall(TestManifest);
    EXPECT_EQ(uninstall.Status, 0) << uninstall.Said.toStdString();
    EXPECT_TRUE(namesTheEdits(uninstall, "Kept %1 files that changed since they were installed:"))
        << uninstall.Said.toStdString();
    EXPECT_TRUE(editsInPlace());
    EXPECT_FALSE(QFileInfo::exists(prefix.filePath("bin/station")));
    QFile::remove(TestManifest);
}
TEST(InstallE2e, AnInstallStoppedAtEachMomentKeepsEveryEdit) { AnInstallStoppedAtEachMoment(""); }
TEST(InstallE2e, AnInstallStoppedAtEachMomentKeepsEveryEditInAPrefixWithBrackets) {
    AnInstallStoppedAtEachMoment("st[1]");
}

// A prefix is a path, never a pattern or code, whatever it holds: "[1]", "*", "?", blanks, "${".
// Beside each stands a prefix that such a pattern or code would name, with a running install's lock and a note of a
// stopped one, which no install or uninstall of the first one touches. In its own prefix an install
// finds another's lock and installs nothing, then clears it once it is free, and keeps the edit;
// the uninstall removes the whole installation and only that: the prefix stays, and so does its
// parent, empty but for it. A prefix given relative to the folder the install is typed in is read
// from that folder, and the uninstall run from another finds it.
TEST(InstallE2e, AnInstallAndTheUninstallReadThePrefixAsAPathWhateverItHolds) {
    const InstallTurn turn;
    QFile::remove(TestManifest);
    QTemporaryDir top;
    struct Case {
        const char* folder;     // the folder of the prefix "st"
        const char* neighbour;  // the folder of another prefix "st", which a pattern or code would name
        bool relative;          // the prefix given relative to `top`, where the install is typed
    } const cases[] = {{"p[1]", "p1", false}, {"p *?", "p xy", false}, {"p[1]", "p1", true},
                       // Read as CMake's code, "${HOME}" would be a variable's empty value.
                       {"p${HOME}", "p", false}};
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + (c.relative ? ", relative" : ""));
        const QString parent = top.filePath(QString("%1/%2").arg(++row).arg(c.folder));
        const QString prefix = parent + "/st";
        const QString notes = prefix + "/share/doc/station/";
        const QString otherNotes =
            top.filePath(QString("%1/%2/st/share/doc/station/").arg(row).arg(c.neighbour));
        const HeldLock othersRuns(otherNotes + ".install-20260101120000000000-1a2b3c4d.lock");
        ASSERT_TRUE(othersRuns.Held());
        ASSERT_TRUE(WriteText(otherNotes + ".install-20260101110000000000-5e6f7a8b.copies", "another's\n"));
        const std::string others = Everything(otherNotes);
        auto install = [&] {
            if (!c.relative) return Install(prefix);
            const QStringList command = InstallCommand(QDir(top.path()).relativeFilePath(prefix));
            return RunToEnd(command[0], command.mid(1), QProcessEnvironment::systemEnvironment(), top.path());
        };

        ASSERT_EQ(install().Status, 0);
        const QString ini = prefix + "/share/station/station.ini";
        const QByteArray installed = StampOf(ini).Bytes;
        const QByteArray edited = installed + "[platform]\ncamera=usb\n";
        ASSERT_TRUE(WriteText(ini, edited));
        {
            const QString lock = notes + ".install-20260101120000000000-9c8d7e6f.lock";
            const HeldLock running(lock);
            ASSERT_TRUE(running.Held());
            const Ran refused = install();
            EXPECT_NE(refused.Status, 0) << refused.Said.toStdString();
            EXPECT_TRUE(refused.Said.simplified().contains("Another install into " + prefix +
                                                           " has not ended (it holds " + lock + ")"))
                << refused.Said.toStdString();
            EXPECT_EQ(StampOf(ini).Bytes, edited);
        }
        const Ran again = install();
        EXPECT_EQ(again.Status, 0) << again.Said.toStdString();
        EXPECT_TRUE(
            again.Said.contains("Kept 1 files that changed since they were installed (the new installation's "
                                "version is not put in their place):\n  " +
                                ini + "\n"))
            << again.Said.toStdString();
        EXPECT_EQ(StampOf(ini).Bytes, edited);
        EXPECT_TRUE(InstallNotes(prefix).isEmpty()) << InstallNotes(prefix).join(' ').toStdString();

        // The administrator takes the edit back: the uninstall removes every file and folder of the
        // installation, and no folder above it.
        ASSERT_TRUE(WriteText(ini, installed));
        const Ran uninstall = Uninstall(TestManifest);
        EXPECT_EQ(uninstall.Status, 0) << uninstall.Said.toStdString();
        EXPECT_TRUE(uninstall.Said.startsWith("Uninstalling the installation under " + prefix + " "))
            << uninstall.Said.toStdString();
        EXPECT_EQ(Everything(prefix), "") << uninstall.Said.toStdString();
        EXPECT_TRUE(QFileInfo(prefix).isDir());
        EXPECT_EQ(Everything(parent), "st");
        EXPECT_EQ(Everything(otherNotes), others);
    }
    QFile::remove(TestManifest);
}

// An install refused before its first copy names its own prefix in the build's manifest: the
// README's uninstall after it removes nothing, and never the installation that the install before
// it made. A prefix with ";" or a lone square bracket (which CMake's lists read), a backslash
// (which its path commands read) or a line break (the manifest's separator) is refused so, with
// nothing written there or anywhere else.
TEST(InstallE2e, AnInstallRefusedBeforeItsFirstCopyLeavesTheEarlierInstallationToItsOwnUninstall) {
    const InstallTurn turn;
    QFile::remove(TestManifest);
    QTemporaryDir top;
    const QString earlier = top.filePath("earlier");
    ASSERT_EQ(Install(earlier).Status, 0);
    const std::string earlierFiles = Everything(earlier);
    const QString ranIn = top.filePath("ran");
    ASSERT_TRUE(WriteText(ranIn + "/share/station/station.log",
                          "2026-12-15T10:00:00.000+00:00 info station starts\n"));
    struct Case {
        QByteArray prefix;
        const char* why;        // what the install says
        int uninstalled;        // the uninstall's status
        const char* uninstall;  // and what it says
    } const cases[] = {
        {QFile::encodeName(top.filePath("s;t")), "holds a \";\"", 1,
         "the install was refused or stopped before it put a file in place"},
        {QFile::encodeName(top.filePath("s\nt")), "The prefix holds a line break", 2, "lists no bin/station"},
        {QFile::encodeName(top.filePath("st[1")), "holds more \"[\" than \"]\", or more \"]\" than \"[\"", 1,
         "none of the"},
        {QFile::encodeName(top.filePath("s]t]")), "holds more \"[\" than \"]\", or more \"]\" than \"[\"", 1,
         "none of the"},
        // CMake's path commands take it for a "/": the install would write under s/t.
        {QFile::encodeName(top.filePath("s\\t")), "holds a \"\\\"", 1, "none of the"},
        // A Latin-1 "St\xE4tion": the installed station, reading its folder as UTF-8, would not find its files.
        {QFile::encodeName(top.filePath("St")) + "\xe4tion", "holds the byte E4 (hex) after", 1, "none of the"},
        {QFile::encodeName(ranIn), "is a program folder that a station has run in", 1, "Nothing was removed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string before = Everything(top.path());
        const Ran refused = InstallAtBytes(c.prefix);
        EXPECT_NE(refused.Status, 0) << refused.Said.toStdString();
        EXPECT_TRUE(refused.Said.simplified().contains(c.why)) << refused.Said.toStdString();
        EXPECT_TRUE(refused.Said.simplified().contains("othing was installed")) << refused.Said.toStdString();
        EXPECT_EQ(Everything(top.path()), before);
        const Ran uninstall = Uninstall(TestManifest);
        EXPECT_EQ(uninstall.Status, c.uninstalled) << uninstall.Said.toStdString();
        EXPECT_TRUE(uninstall.Said.contains(c.uninstall)) << uninstall.Said.toStdString();
        EXPECT_FALSE(uninstall.Said.contains(earlier)) << uninstall.Said.toStdString();
        EXPECT_EQ(Everything(earlier), earlierFiles);
    }
    QFile::remove(TestManifest);
}

// An installation that an earlier version made under a prefix holding a byte that is not UTF-8 (a
// Latin-1 "St\xE4tion"): its station says why it finds no files, and it is removed in a UTF-8
// locale, where grep would take its manifest for binary: the uninstall reads the manifest, the
// record and the names it finds byte for byte.
TEST(InstallE2e, AnInstallationUnderAPrefixThatIsNotUtf8IsUninstalledInAUtf8Locale) {
    const InstallTurn turn;
    QFile::remove(TestManifest);
    QTemporaryDir top;
    const QString plain = top.filePath("plain");
    ASSERT_EQ(Install(plain).Status, 0);
    // The same installation under the Latin-1 name, as such an install left it.
    const QByteArray latin1 = QFile::encodeName(top.filePath("St")) + "\xe4tion";
    ASSERT_EQ(::rename(QFile::encodeName(plain).constData(), latin1.constData()), 0);
    const RemovedAtEnd gone{latin1};
    QFile made(TestManifest);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    const QByteArray manifest = made.readAll().replace(QFile::encodeName(plain), latin1);
    made.close();
    ASSERT_TRUE(manifest.contains(latin1 + "/bin/station\n"));
    ASSERT_TRUE(WriteText(top.filePath("manifest.txt"), manifest));
    // The station there cannot read its own folder's name: it says so, never that its files are
    // missing from "/../share/station", and makes no program folder.
    const Ran started = RunToEnd("bash", {"-c", ShellBytes("p", latin1) + "exec \"$p/bin/station\" --folder \"$0\"",
                                          top.filePath("new")},
                                 Offscreen());
    EXPECT_EQ(started.Status, 1) << started.Said.toStdString();
    EXPECT_TRUE(started.Said.contains("the path of this program, \"" + top.filePath("St") +
                                      "\\xE4tion/bin/station\", holds the byte E4 (hex)"))
        << started.Said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(top.filePath("new")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    env.insert("LANG", "C.UTF-8");
    const Ran uninstall = Uninstall(top.filePath("manifest.txt"), env);
    EXPECT_EQ(uninstall.Status, 0) << uninstall.Said.toStdString();
    EXPECT_TRUE(uninstall.Said.startsWith("Uninstalling the installation under ")) << uninstall.Said.toStdString();
    EXPECT_FALSE(uninstall.Said.contains("binary file")) << uninstall.Said.toStdString();
    // Every file and folder of it is gone; the prefix stays, empty.
    EXPECT_TRUE(NamesIn(latin1).isEmpty()) << NamesIn(latin1).join(' ').toStdString();
    struct stat prefix {};
    EXPECT_EQ(::stat(latin1.constData(), &prefix), 0);
    EXPECT_TRUE(S_ISDIR(prefix.st_mode));
    QFile::remove(TestManifest);
}

// What the install keeps aside is listed, and its empty folders removed, by the folder's path
// whatever its name holds: a name that a pattern would read otherwise lists that folder's files
// alone, and no file goes with a folder. A link is listed as a file, never followed: the empty
// folder it leads to stays, as does the empty folder of a folder whose name a pattern would match.
TEST(InstallScripts, WhatLiesAsideIsListedAndItsEmptyFoldersRemovedByThePathAlone) {
    QTemporaryDir top;
    const QString script = top.filePath("aside.cmake");
    ASSERT_TRUE(WriteText(script, ("include(\"" + Source() +
                                   "/cmake/install_aside.cmake\")\n"
                                   "station_files_aside(\"${FOLDER}\" files)\n"
                                   "list(JOIN files \",\" listed)\n"
                                   "message(\"listed: ${listed}\")\n"
                                   "station_remove_empty_folders(\"${FOLDER}\")\n")
                                      .toUtf8()));
    const QString outside = top.filePath("outside");
    ASSERT_TRUE(QDir().mkpath(outside + "/empty"));
    ASSERT_TRUE(QDir().mkpath(top.filePath("a1/empty")));
    struct Case {
        const char* name;
        bool holdsFiles;  // a file and a link beside an empty folder, or empty folders alone
    } const cases[] = {{"a[1]", true}, {"a*", true},    {"a?", true},   {"a b", true},
                       {"a\\b", true}, {"a]b[c", true}, {"b[1]", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = top.filePath(c.name);
        ASSERT_TRUE(QDir().mkpath(folder + "/e/e2"));
        if (c.holdsFiles) {
            ASSERT_TRUE(WriteText(folder + "/e/f", "an edit"));
            ASSERT_TRUE(QFile::link(outside, folder + "/link"));
        }
        const Ran ran = RunToEnd(STATION_CMAKE, {"-DFOLDER=" + folder, "-P", script});
        EXPECT_EQ(ran.Status, 0) << ran.Said.toStdString();
        EXPECT_TRUE(ran.Said.contains(c.holdsFiles ? "listed: e/f,link\n" : "listed: \n"))
            << ran.Said.toStdString();
        if (c.holdsFiles)
            EXPECT_EQ(Everything(folder), "e\ne/f\nlink");
        else
            EXPECT_FALSE(QFileInfo::exists(folder));
        EXPECT_TRUE(QFileInfo(outside + "/empty").isDir());
        EXPECT_TRUE(QFileInfo(top.filePath("a1/empty")).isDir());
    }
}

// Of two installs into one prefix started together, both still weighing the installed files when
// the other starts (neither holds its lock yet), no two copy together: one that finds the other
// says so and installs nothing. Each waits at a recorded file that is a named pipe until the test
// lets both go at once.
TEST(InstallE2e, OfTwoInstallsStartedTogetherNoTwoCopyTogether) {
    const InstallTurn turn;
    QFile::remove(TestManifest);
    QTemporaryDir prefix;
    ASSERT_EQ(Install(prefix.path()).Status, 0);
    // A default file an earlier version installed, empty, that the installs read as they weigh it.
    const QString pipe = prefix.filePath("share/station/earlier.dat");
    ASSERT_EQ(mkfifo(pipe.toLocal8Bit().constData(), 0644), 0);
    // Whatever the test's end, no install or guard is left waiting at the pipe: each is let go
    // (the installs below are stopped first) and the pipe removed.
    struct LetThemGo {
        QByteArray Path;
        ~LetThemGo() {
            for (int k = 0; k < 40; ++k) {
                const int fd = ::open(Path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
                ::usleep(25000);
            }
            ::unlink(Path.constData());
        }
    } letThemGo{pipe.toLocal8Bit()};
    const QString record = prefix.filePath("share/doc/station/installed-files.sha256");
    ASSERT_TRUE(WriteText(record, StampOf(record).Bytes + Sha256({}) + "  share/station/earlier.dat\n"));

    QProcess installs[2];
    for (QProcess& install : installs) {
        install.setProcessChannelMode(QProcess::MergedChannels);
        const QStringList command = InstallCommand(prefix.path());
        install.start(command[0], command.mid(1));
        ASSERT_TRUE(install.waitForStarted(20000));
    }
    auto waitsAtThePipe = [](const QProcess& p) {
        return ReadText(QString("/proc/%1/wchan").arg(p.processId())) == "wait_for_partner";
    };
    ASSERT_TRUE(WaitUntil([&] { return waitsAtThePipe(installs[0]) && waitsAtThePipe(installs[1]); }, 60000));
    const int writer = ::open(pipe.toLocal8Bit().constData(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ::close(writer);
    QStringList said;
    QList<int> statuses;
    for (QProcess& install : installs) {
        EXPECT_TRUE(install.waitForFinished(120000));
        said << QString::fromLocal8Bit(install.readAll())
                    .remove(QRegularExpression("-- Up-to-date: [^\n]*\n"))
                    .simplified();
        statuses << (install.exitStatus() == QProcess::NormalExit ? install.exitCode() : -1);
    }
    // No two copy together: one installs, or each found the other and both install nothing.
    const std::string both = said.join("\n----\n").toStdString();
    EXPECT_LE(statuses.count(0), 1) << both;
    EXPECT_EQ(said.filter("Another install into " + prefix.path() + " started at the same time and has not ended")
                  .size(),
              2 - statuses.count(0))
        << both;
    ASSERT_TRUE(WaitUntil([&] { return InstallNotes(prefix.path()).isEmpty(); }, 20000))
        << InstallNotes(prefix.path()).join(' ').toStdString();
    EXPECT_EQ(TemporaryCopies(prefix.path()).join('\n').toStdString(), "");
    EXPECT_TRUE(StampOf(prefix.filePath("share/station/station.ini")).Bytes ==
                StampOf(Source() + "/share/station/station.ini").Bytes);
    QFile::remove(TestManifest);
}

// A first install that fails part way leaves a record of what it copied, so that what the
// administrator edits after it is kept by the next install; where no record stands at all, each
// default file that differs from this version's copy is kept and listed. What an install stopped
// early leaves (its notes, a program's copy that the strip had begun) goes, named; a station.ini
// that is a link stays a link.
TEST(InstallE2e, AFirstInstallStoppedPartWayKeepsWhatIsEditedAfterIt) {
    const InstallTurn turn;
    QFile::remove(TestManifest);
    QTemporaryDir prefix;
    const QString ini = prefix.filePath("share/station/station.ini");
    const QString desktop = prefix.filePath("share/applications/station.desktop");
    // The first install fails after share/station and the desktop entry: the folder of an icon may
    // not be written.
    const QString icons = prefix.filePath("share/icons/hicolor/48x48/apps");
    ASSERT_TRUE(QDir().mkpath(icons));
    const QFileDevice::Permissions folderRights = QFile::permissions(icons);
    ASSERT_TRUE(QFile::setPermissions(icons, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const Ran failed = Install(prefix.path(), QProcessEnvironment::systemEnvironment(), WithoutRootsRights());
    ASSERT_TRUE(QFile::setPermissions(icons, folderRights));
    EXPECT_NE(failed.Status, 0) << failed.Said.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return InstallNotes(prefix.path()).isEmpty(); }, 20000))
        << InstallNotes(prefix.path()).join(' ').toStdString();
    ASSERT_TRUE(QFileInfo(ini).isFile()) << failed.Said.toStdString();

    // The administrator edits station.ini. An install stopped by Ctrl+C as it began left its note,
    // and a strip stopped with an install its copy of the program.
    const QByteArray iniText = (ReadText(ini) + "[platform]\ncamera=usb\n").toUtf8();
    ASSERT_TRUE(WriteText(ini, iniText));
    const QString note = prefix.filePath("share/doc/station/.install-20260101120000000000-0a1b2c3d.pending");
    const QString stripped = prefix.filePath("bin/station.temp-stream-a1B2c3");
    ASSERT_TRUE(WriteText(note, ""));
    ASSERT_TRUE(WriteText(stripped, "part of a program"));
    auto keeps = [](const Ran& ran, const QStringList& files) {
        return ran.Status == 0 && ran.Said.contains(QString("Kept %1 files that changed since they were installed "
                                                            "(the new installation's version is not put in their "
                                                            "place):\n  ").arg(files.size()) +
                                                    files.join("\n  ") + "\n");
    };
    const Ran next = Install(prefix.path());
    EXPECT_TRUE(keeps(next, {ini})) << next.Said.toStdString();
    EXPECT_TRUE(StampOf(ini).Bytes == iniText);
    EXPECT_TRUE(next.Said.simplified().contains("Removed 2 files that an earlier install left as it was stopped: " +
                                                note + " " + stripped))
        << next.Said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(note));
    EXPECT_FALSE(QFileInfo::exists(stripped));

    // share/doc/station removed, the record with it, and the desktop entry edited: both differ from
    // this version's copies, and both are kept and listed.
    ASSERT_TRUE(QDir(prefix.filePath("share/doc/station")).removeRecursively());
    const QByteArray desktopText = (ReadText(desktop) + "Keywords=diamond;\n").toUtf8();
    ASSERT_TRUE(WriteText(desktop, desktopText));
    const Ran unrecorded = Install(prefix.path());
    EXPECT_TRUE(keeps(unrecorded, {ini, desktop})) << unrecorded.Said.toStdString();
    EXPECT_TRUE(unrecorded.Said.simplified().contains("2 files that no record of " + prefix.path() +
                                                      " holds differ from this version's copies: " + ini + " " +
                                                      desktop))
        << unrecorded.Said.toStdString();
    EXPECT_TRUE(StampOf(ini).Bytes == iniText);
    EXPECT_TRUE(StampOf(desktop).Bytes == desktopText);

    // station.ini made a link to an unedited copy elsewhere: it stays that link, the copy as it was,
    // and the install says so.
    const QString elsewhere = prefix.filePath("etc/station.ini");
    const QByteArray unedited = StampOf(Source() + "/share/station/station.ini").Bytes;
    ASSERT_TRUE(WriteText(elsewhere, unedited));
    ASSERT_TRUE(QFile::remove(ini));
    ASSERT_TRUE(QFile::link(elsewhere, ini));
    const Ran linked = Install(prefix.path());
    EXPECT_TRUE(keeps(linked, {ini + " (a link to " + elsewhere + ")", desktop})) << linked.Said.toStdString();
    EXPECT_EQ(QFileInfo(ini).symLinkTarget(), elsewhere);
    EXPECT_TRUE(StampOf(elsewhere).Bytes == unedited);
    QFile::remove(TestManifest);
}

// After an install the machine's stop cut short, what the administrator writes or edits before
// the next install is never taken for that install's copy: a file written in the place of one it
// set aside is weighed against the one aside (nothing is installed until one of them is chosen),
// and a file it had not copied yet that was edited is kept as an edit.
TEST(InstallE2e, WhatTheAdministratorChangesAfterAStoppedInstallIsNeverTakenForItsCopy) {
    const InstallTurn turn;
    QFile::remove(TestManifest);
    QTemporaryDir prefix;
    ASSERT_EQ(Install(prefix.path()).Status, 0);
    const QString aside = prefix.filePath("share/doc/station/changed-since-installed");
    const QString ini = prefix.filePath("share/station/station.ini");
    const QString icon = prefix.filePath("share/icons/hicolor/scalable/apps/station.svg");
    const QByteArray firstEdit = (ReadText(ini) + "[platform]\ncamera=usb\n").toUtf8();
    ASSERT_TRUE(WriteText(ini, firstEdit));

    // An install by a user who may not write the installation's notes says so, not CMake's error.
    const QString notes = prefix.filePath("share/doc/station");
    const QFileDevice::Permissions notesRights = QFile::permissions(notes);
    ASSERT_TRUE(QFile::setPermissions(notes, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const Ran refused = Install(prefix.path(), QProcessEnvironment::systemEnvironment(), WithoutRootsRights());
    ASSERT_TRUE(QFile::setPermissions(notes, notesRights));
    EXPECT_NE(refused.Status, 0) << refused.Said.toStdString();
    EXPECT_TRUE(refused.Said.simplified().contains("so nothing was installed. Install with the rights to write under " +
                                                   prefix.path()))
        << refused.Said.toStdString();
    EXPECT_FALSE(refused.Said.contains("failed to open for writing")) << refused.Said.toStdString();
    EXPECT_EQ(StampOf(ini).Bytes, firstEdit);

    // A file an earlier version installed, which this one does not copy.
    const QString legacy = prefix.filePath("share/station/legacy.cfg");
    ASSERT_TRUE(WriteText(legacy, "an earlier version's\n"));
    const QString record = prefix.filePath("share/doc/station/installed-files.sha256");
    ASSERT_TRUE(WriteText(record, (ReadText(record) +
                                   QCryptographicHash::hash("an earlier version's\n", QCryptographicHash::Sha256).toHex() +
                                   "  share/station/legacy.cfg\n")
                                      .toUtf8()));
    // The machine stops as the install copies the station program, the last it copies: station.ini
    // lies aside, and its place holds that install's copy.
    const QByteArray program = StampOf(prefix.filePath("bin/station")).Bytes;
    const QString cut = InstallEndedWhileCopying(prefix.path(), [&](pid_t install) {
        for (const pid_t guard : ProcessesWith(("-DSTATION_GUARD_ROOT=" + prefix.path()).toUtf8()))
            if (guard > 1) EXPECT_EQ(kill(guard, SIGKILL), 0);
        EXPECT_EQ(kill(-install, SIGKILL), 0);
    });
    EXPECT_TRUE(cut.contains("Set aside in")) << cut.toStdString();
    ASSERT_TRUE(StampOf(ini).Bytes == StampOf(Source() + "/share/station/station.ini").Bytes);
    // The administrator writes station.ini anew and edits the icon.
    const QByteArray secondEdit = "[platform]\ncontroller=serial\n";
    ASSERT_TRUE(WriteText(ini, secondEdit));
    const QByteArray iconEdit = (ReadText(icon) + "<!-- the administrator's -->\n").toUtf8();
    ASSERT_TRUE(WriteText(icon, iconEdit));
    ASSERT_TRUE(WriteText(legacy, "an earlier version's\nand the administrator's\n"));

    // The next install names both station.ini files and installs nothing (it takes up the stopped
    // install's notes and removes its temporary copies).
    auto withoutNotes = [&] {
        return QString::fromStdString(Everything(prefix.path()))
            .remove(QRegularExpression("\\n[^\\n]*/\\.[^/\\n]*install-[^\\n]*"));
    };
    const QString before = withoutNotes();
    const Ran unsure = Install(prefix.path());
    EXPECT_NE(unsure.Status, 0) << unsure.Said.toStdString();
    // What it copies again is at most the program it was copying (as far as the stop let it), no
    // edit.
    EXPECT_FALSE(unsure.Said.contains(legacy)) << unsure.Said.toStdString();
    EXPECT_TRUE(unsure.Said.simplified().contains(aside + "/share/station/station.ini (in its place: " + ini + ")"))
        << unsure.Said.toStdString();
    EXPECT_EQ(StampOf(ini).Bytes, secondEdit);
    EXPECT_EQ(StampOf(aside + "/share/station/station.ini").Bytes, firstEdit);
    EXPECT_EQ(StampOf(icon).Bytes, iconEdit);
    EXPECT_EQ(withoutNotes(), before);

    // The administrator keeps the new one: the install keeps it and the icon's edit, and lists both.
    ASSERT_TRUE(QFile::remove(aside + "/share/station/station.ini"));
    const Ran chosen = Install(prefix.path());
    EXPECT_EQ(chosen.Status, 0) << chosen.Said.toStdString();
    EXPECT_TRUE(chosen.Said.contains("Kept 3 files that changed since they were installed")) << chosen.Said.toStdString();
    EXPECT_TRUE(chosen.Said.contains(ini) && chosen.Said.contains(icon)) << chosen.Said.toStdString();
    EXPECT_EQ(StampOf(ini).Bytes, secondEdit);
    EXPECT_EQ(StampOf(icon).Bytes, iconEdit);
    EXPECT_EQ(ReadText(legacy), "an earlier version's\nand the administrator's\n");
    EXPECT_TRUE(StampOf(prefix.filePath("bin/station")).Bytes == program);
    EXPECT_TRUE(InstallNotes(prefix.path()).isEmpty());

    // The file that this version no longer installs is still the installation's: the uninstall
    // keeps and names it with the other changed files.
    const Ran uninstall = Uninstall(TestManifest);
    EXPECT_EQ(uninstall.Status, 0) << uninstall.Said.toStdString();
    EXPECT_TRUE(uninstall.Said.contains("Kept 3 files that changed since they were installed:\n")) << uninstall.Said.toStdString();
    EXPECT_TRUE(uninstall.Said.contains("\n  " + legacy + "\n")) << uninstall.Said.toStdString();
    EXPECT_EQ(ReadText(legacy), "an earlier version's\nand the administrator's\n");
    QFile::remove(TestManifest);
}

TEST(InstallE2e, AnInstallWithAProgramNotBuiltCopiesNothingAndRunShBuildsEveryInstalledProgram) {
    // The install's first step, as `cmake --install` runs it, with the simulated controller not
    // built: it names the program and how to build it, and nothing is copied.
    QTemporaryDir prefix, build;
    const QString missing = prefix.filePath("build/station-simcontroller");
    const Ran check = RunToEnd(
        STATION_CMAKE,
        {"-DCMAKE_INSTALL_PREFIX=" + prefix.filePath("usr"),
         "-DSTATION_INSTALL_PROGRAMS=" STATION_BINARY ";" + missing, "-DSTATION_INSTALL_DATADIR=share",
         "-DSTATION_INSTALL_BUILD_DIR=" + build.path(), "-P", Source() + "/cmake/install_check.cmake"});
    EXPECT_NE(check.Status, 0) << check.Said.toStdString();
    EXPECT_TRUE(check.Said.simplified().contains(missing + " is not built, so nothing was installed")) << check.Said.toStdString();
    EXPECT_TRUE(check.Said.simplified().contains("scripts/build.sh station station-simcontroller")) << check.Said.toStdString();
    EXPECT_EQ(Everything(prefix.path()), "");
    // That step comes before the copies, and no other rule copies a file.
    const QString rules = ReadText(STATION_BUILD_DIR "/cmake_install.cmake");
    const qsizetype first = rules.indexOf("install_check.cmake");
    ASSERT_GE(first, 0);
    EXPECT_LT(first, rules.indexOf("install_copy.cmake"));
    EXPECT_FALSE(rules.contains("file(INSTALL"));

    // The README installs after ./run.sh as after ./test.sh: run.sh builds every program that
    // the install copies.
    const QString lists = ReadText(Source() + "/CMakeLists.txt");
    const QString runSh = ReadText(Source() + "/run.sh");
    const QRegularExpressionMatch built = QRegularExpression("\\nscripts/build.sh ([^\\n]*)\\n").match(runSh);
    ASSERT_TRUE(built.hasMatch()) << runSh.toStdString();
    const QStringList builtTargets = built.captured(1).split(' ', Qt::SkipEmptyParts);
    QStringList installed;
    auto it = QRegularExpression("=-\\$<TARGET_FILE:([\\w-]+)>").globalMatch(lists);
    while (it.hasNext()) installed << it.next().captured(1);
    EXPECT_EQ(installed, (QStringList{"station", "station-simcontroller"}));
    for (const QString& target : installed) EXPECT_TRUE(builtTargets.contains(target)) << target.toStdString();
}
