#include "records/replace_notes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/record_file.h"
#include "base/text_files.h"
#include "core/station.h"
#include "records/backup_files.h"
#include "platform/platform_services.h"

namespace records {

QString MemoryPath(const Station& st) { return st.FilePath(QStringLiteral("data_files.txt")); }

namespace {

// The lines remembered; false (with why) when a file that stands cannot be read, so that it is
// never written anew without them.
bool ReadMemory(const Station& st, QList<MemoryLine>& lines, QString& why) {
    lines.clear();
    QByteArray bytes;
    if (!textfile::ReadRegularFile(MemoryPath(st), bytes, textfile::MaxTextFileBytes, &why)) {
        struct stat sb {};
        return ::lstat(QFile::encodeName(MemoryPath(st)).constData(), &sb) != 0 && errno == ENOENT;
    }
    auto text = [](const QByteArray& b) { return QString::fromUtf8(QByteArray::fromPercentEncoding(b)); };
    for (const QByteArray& line : bytes.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        MemoryLine l;
        bool ok = true;
        if (f.size() == 3 && f[0] == "file") {
            l.Path = text(f[2]);
        } else if ((f.size() == 5 || f.size() == 6) && f[0] == "replacing") {
            l.Replacing = true;
            l.Number = f[2].toLongLong(&ok);
            l.Sum = f[3];
            l.Path = text(f[4]);
            if (f.size() == 6) l.Host = text(f[5]);
        } else {
            continue;
        }
        l.Mark = text(f[1]);
        if (ok && !l.Mark.isEmpty() && !l.Path.isEmpty()) lines << l;
    }
    return true;
}

// Puts the lines in place whole: written aside, synced, renamed over the file, its folder synced.
bool WriteMemory(const Station& st, const QList<MemoryLine>& lines, QString& why) {
    QByteArray bytes;
    auto text = [](const QString& s) { return s.toUtf8().toPercentEncoding(); };
    for (const MemoryLine& l : lines)
        bytes += l.Replacing ? "replacing " + text(l.Mark) + ' ' + QByteArray::number(l.Number) + ' ' +
                                   l.Sum + ' ' + text(l.Path) + ' ' + text(l.Host) + '\n'
                             : "file " + text(l.Mark) + ' ' + text(l.Path) + '\n';
    const QString path = MemoryPath(st);
    QString aside;
    const int fd = CreateAside(path, aside, why);
    if (fd < 0) return false;
    bool ok = textfile::WriteAll(fd, bytes, why);
    if (ok && ::fsync(fd) != 0) {
        why = ErrnoText();
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        why = ErrnoText();
        ok = false;
    }
    if (ok && std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData()) != 0) {
        why = ErrnoText();
        ok = false;
    }
    if (!ok) {
        QFile::remove(aside);
        return false;
    }
    SyncFolderOf(path);
    return true;
}

QByteArray RecordSum(const QByteArray& record) {
    return QCryptographicHash::hash(record, QCryptographicHash::Sha256).toHex();
}

}  // namespace

void RememberWrittenDataFile(const Station& st, const QString& path, const QString& mark) {
    QList<MemoryLine> lines;
    QString why;
    if (mark.isEmpty() || !ReadMemory(st, lines, why)) return;
    const auto named = std::find_if(lines.begin(), lines.end(),
                                    [&](const MemoryLine& l) { return !l.Replacing && l.Path == path; });
    if (named != lines.end() && named->Mark == mark) return;
    if (named != lines.end())
        named->Mark = mark;
    else
        lines << MemoryLine{false, mark, path, 0, {}, {}};
    if (!WriteMemory(st, lines, why))
        qCWarning(RecordsLog).noquote() << "the data file" << QDir::toNativeSeparators(path)
                                        << "could not be noted as written in" << MemoryPath(st) + ":" << why;
}

bool WrittenBefore(const Station& st, const QString& path) {
    QList<MemoryLine> lines;
    QString why;
    ReadMemory(st, lines, why);
    return std::any_of(lines.cbegin(), lines.cend(),
                       [&](const MemoryLine& l) { return !l.Replacing && l.Path == path; });
}

bool NoteReplacing(const Station& st, const DataFilePlace& place, int64_t number, const QByteArray& record,
                   QString& why) {
    QList<MemoryLine> lines;
    if (place.Mark.isEmpty()) {
        why = QStringLiteral("the data file's device and inode cannot be looked at");
        return false;
    }
    if (!ReadMemory(st, lines, why)) return false;
    lines << MemoryLine{true, place.Mark, place.At.Folder, number, RecordSum(record), place.At.Host};
    return WriteMemory(st, lines, why);
}

void DropReplacing(const Station& st, const DataFilePlace& place, int64_t number, const QByteArray& record) {
    QList<MemoryLine> lines;
    QString why;
    if (!ReadMemory(st, lines, why)) return;
    const QByteArray sum = record.isEmpty() ? QByteArray() : RecordSum(record);
    bool dropped = false;
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const MemoryLine& l = lines[i];
        const std::optional<DataFilePlace> named = l.Place();
        if (!l.Replacing || (number != 0 && l.Number != number) || (!sum.isEmpty() && l.Sum != sum) ||
            !named || !place.Owns(*named))
            continue;
        lines.removeAt(i);
        dropped = true;
        if (!sum.isEmpty()) break;
    }
    if (dropped && !WriteMemory(st, lines, why))
        qCWarning(RecordsLog).noquote()
            << "the notes of records replaced could not be dropped from" << MemoryPath(st) + ":" << why;
}

QSet<int64_t> RecordsNotWrittenWhole(const Station& st, const DataFilePlace& place, const RecordFile& data) {
    QSet<int64_t> numbers;
    QList<MemoryLine> lines;
    QString why;
    ReadMemory(st, lines, why);
    for (const MemoryLine& l : lines) {
        const std::optional<DataFilePlace> named = l.Place();
        if (!l.Replacing || !named || !place.Owns(*named) || l.Number < 1 || l.Number > data.Count())
            continue;
        QByteArray now;
        if (!data.ReadMany(l.Number, 1, now) || RecordSum(now) != l.Sum) numbers << l.Number;
    }
    return numbers;
}

}  // namespace records
