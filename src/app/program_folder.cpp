#include "app/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <unistd.h>

#include "base/text_files.h"

namespace {

// Where the default files may be: share/station of the installation (bin/../share/station), or
// the link the build makes beside its programs.
QStringList ShareFolderCandidates() {
    const QString programs = QCoreApplication::applicationDirPath();
    return {QDir::cleanPath(programs + "/../share/station"), QDir::cleanPath(programs + "/share/station")};
}

// A name as bytes, each byte that is not UTF-8 shown as its code ("G\xE4").
QString BytesShown(QByteArray bytes) {
    QString shown;
    for (qsizetype bad; (bad = textfile::FirstNonUtf8Byte(bytes)) >= 0; bytes.remove(0, bad + 1))
        shown += QString::fromUtf8(bytes.left(bad)) + "\\x" +
                 QString::number(uchar(bytes[bad]), 16).rightJustified(2, QLatin1Char('0')).toUpper();
    return shown + QString::fromUtf8(bytes);
}

// "the byte E4 (hex) after "/home/G"" of a name that holds one; empty for a name that is UTF-8.
QString NonUtf8Byte(const QByteArray& name) {
    const qsizetype bad = textfile::FirstNonUtf8Byte(name);
    if (bad < 0) return {};
    return QString("the byte %1 (hex)%2")
        .arg(QString::number(uchar(name[bad]), 16).toUpper(),
             bad == 0 ? QString() : " after \"" + QString::fromUtf8(name.left(bad)) + "\"");
}

// The station's own program, when its path holds a byte that is not UTF-8: Qt then gives it no
// folder, and no default files are found beside it.
QString ProgramPathNotUtf8() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path);
    if (n <= 0 || n >= ssize_t(sizeof path)) return {};
    const QByteArray program(path, qsizetype(n));
    const QString byte = NonUtf8Byte(program);
    if (byte.isEmpty()) return {};
    return "The station's default files are not found: the path of this program, \"" + BytesShown(program) +
           "\", holds " + byte +
           ", which is no UTF-8 text, and the station reads the folders beside it by their UTF-8 names. Install "
           "the station into a folder whose name is UTF-8 (cmake --install refuses any other).";
}

}  // namespace

QString NameNotUtf8(int argc, char** argv) {
    const QByteArray folderOption("--folder");
    bool folderGiven = false;
    QByteArray folder;  // the folder of --folder (the last one given), as bytes
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        const bool folderValue = i > 1 && QByteArray(argv[i - 1]) == folderOption;
        const bool folderJoined = argument.startsWith(folderOption + "=");
        if (folderValue || folderJoined) {
            folderGiven = true;
            folder = folderJoined ? argument.mid(folderOption.size() + 1) : argument;
        }
        const QString byte = NonUtf8Byte(argument);
        if (byte.isEmpty()) continue;
        const QString named = folderValue    ? "the program folder \"" + BytesShown(argument) + "\""
                              : folderJoined ? "the program folder \"" + BytesShown(folder) + "\""
                                             : "the argument \"" + BytesShown(argument) + "\"";
        return "The station cannot start: " + named + " holds " + byte +
               ", which is no UTF-8 text; the station reads its command line as UTF-8 and would take another "
               "name for it, so nothing was made. Name the folder in UTF-8: rename it (such as with "
               "convmv -f latin1 -t utf8), or give another.";
    }
    // A relative folder lies in the current folder, whose path the station reads as UTF-8 too.
    auto inCurrentFolder = [](const QByteArray& path) {
        if (path.isEmpty() || path.startsWith('/')) return QString();
        char current[4096];
        if (!::getcwd(current, sizeof current)) return QString();
        const QString byte = NonUtf8Byte(QByteArray(current));
        if (byte.isEmpty()) return QString();
        return " lies in the current folder \"" + BytesShown(QByteArray(current)) + "\", whose path holds " +
               byte +
               ", which is no UTF-8 text; the station reads that path as UTF-8 and would take another name "
               "for it, so nothing was made. Give the program folder by a whole path that is UTF-8 (--folder "
               "/PATH), or start the station in another folder.";
    };
    if (folderGiven) {
        const QString why = inCurrentFolder(folder);
        if (why.isEmpty()) return {};
        return "The station cannot start: the program folder \"" + BytesShown(folder) + "\"" + why;
    }
    // The default folder: under XDG_DATA_HOME where the station takes it from there, else under HOME.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const bool underDataHome =
        !dataHome.isEmpty() &&
        QDir::cleanPath(DefaultProgramFolder()) == QDir::cleanPath(QString::fromUtf8(dataHome) + "/station");
    const char* variable = underDataHome ? "XDG_DATA_HOME" : "HOME";
    const QByteArray value = underDataHome ? dataHome : qgetenv("HOME");
    const QString lies = QString("The station cannot start: the default program folder lies under %1, \"%2\"")
                             .arg(QString::fromLatin1(variable), BytesShown(value));
    if (const QString byte = NonUtf8Byte(value); !byte.isEmpty())
        return lies + ": it holds " + byte +
               ", which is no UTF-8 text; the station reads that path as UTF-8 and would take another name "
               "for it, so nothing was made. Give a folder whose name is UTF-8 with --folder DIR.";
    const QString why = inCurrentFolder(value);
    return why.isEmpty() ? QString() : lies + ", which" + why;
}

bool SeedProgramFolder(const QString& folder, const QString& shareFolder, QString* error) {
    if (shareFolder.isEmpty() || !QFileInfo(shareFolder).isDir()) {
        if (error) {
            *error = ProgramPathNotUtf8();
            if (error->isEmpty())
                *error = "The station's default files are not found: there is no share/station folder in " +
                         ShareFolderCandidates().join(" or ") +
                         ". Install the station with its files (cmake --install), or run it from its build folder.";
        }
        return false;
    }
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder)) {
        if (error) *error = "Cannot create the program folder " + folder;
        return false;
    }
    QDir share(shareFolder);
    QDirIterator it(shareFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString rel = share.relativeFilePath(src);
        const QString dst = dir.filePath(rel);
        // Whatever stands in a default file's place is the folder's own, a link too (also one that
        // leads nowhere or round in a loop): its readers say what is wrong with it.
        const QFileInfo target(dst);
        if (target.exists() || target.isSymLink()) continue;
        QDir().mkpath(target.absolutePath());
        QFile source(src);
        if (!source.copy(dst)) {
            if (error)
                *error = QString("Cannot copy the default file %1 into the program folder as %2: %3")
                             .arg(QDir::toNativeSeparators(src), QDir::toNativeSeparators(dst),
                                  source.errorString());
            return false;
        }
        QFile::setPermissions(dst, QFile::permissions(dst) | QFileDevice::WriteOwner);
    }
    return true;
}

QString DefaultProgramFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::homePath() + "/.local/share";
    return base + "/station";
}

QIcon StationIcon() {
    const QString programs = QCoreApplication::applicationDirPath();
    QIcon icon;
    for (const int size : {48, 256}) {
        for (const QString& path :
             {QString("%1/../share/icons/hicolor/%2x%2/apps/station.png").arg(programs).arg(size),
              QString("%1/../dist/station-%2.png").arg(programs).arg(size)}) {
            if (!QFileInfo(path).isFile()) continue;
            icon.addFile(QDir::cleanPath(path), QSize(size, size));
            break;
        }
    }
    return icon;
}

QString ShareFolder() {
    for (const QString& candidate : ShareFolderCandidates())
        if (QFileInfo(candidate + "/station.ini").isFile()) return candidate;
    return {};
}
