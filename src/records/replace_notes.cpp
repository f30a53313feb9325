#include "records/replace_notes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "base/record_file.h"
#include "base/text_files.h"
#include "core/station.h"
#include "platform/platform_services.h"
#include "records/backup_files.h"
#include "records/backup_places.h"

namespace records {

namespace {

// The longest line read; a longer one is no line of ours and is passed over.
constexpr qsizetype MaxLineBytes = 1024 * 1024;

QString Decoded(const QByteArray& b) { return QString::fromUtf8(QByteArray::fromPercentEncoding(b)); }
QByteArray Encoded(const QString& s) { return s.toUtf8().toPercentEncoding(); }

const char* FoundWord(TornHeld held) {
    switch (held) {
    case TornHeld::None: return "none";
    case TornHeld::AsItWas: return "as-it-was";
    case TornHeld::EarlierForm: return "earlier";
    case TornHeld::NotFound: break;
    }
    return "";
}

std::optional<MemoryLine> LineOf(const QByteArray& line) {
    const QList<QByteArray> f = line.split(' ');
    MemoryLine l;
    bool ok = true;
    if (f.size() == 2 && f[0] == "backup") {
        l.BackupFolder = true;
        l.Path = Decoded(f[1]);
        return l.Path.isEmpty() ? std::nullopt : std::optional(l);
    }
    if (f.size() == 3 && f[0] == "file") {
        l.Path = Decoded(f[2]);
    } else if (f.size() >= 5 && (f[0] == "replacing" || f[0] == "replaced")) {
        l.Replacing = true;
        l.Done = f[0] == "replaced";
        l.Number = f[2].toLongLong(&ok);
        l.Sum = f[3];
        l.Path = Decoded(f[4]);
        if (f.size() >= 6) l.Host = Decoded(f[5]);
        for (qsizetype i = 6; i < f.size(); ++i) {
            const qsizetype eq = f[i].indexOf('=');
            const QByteArray key = f[i].left(eq), value = eq < 0 ? QByteArray() : f[i].mid(eq + 1);
            if (key == "was") l.Was = value;
            if (key == "kept") l.KeptAs = Decoded(value);
            if (key == "torn") l.Torn = value;
            if (key == "by") l.FoundBy = Decoded(value);
            if (key == "told") l.Told = value == "1";
            if (key == "found")
                l.Found = value == "none"        ? TornHeld::None
                          : value == "as-it-was" ? TornHeld::AsItWas
                          : value == "earlier"   ? TornHeld::EarlierForm
                                                 : TornHeld::NotFound;
        }
    } else {
        return std::nullopt;
    }
    l.Mark = Decoded(f[1]);
    if (!ok || l.Mark.isEmpty() || l.Path.isEmpty()) return std::nullopt;
    return l;
}

// "was MARK NUMBER SUM WAS": in "data_files.txt", the sum of the bytes a record had before the
// replace its "replacing" line names, on a line of its own that earlier versions pass over, so
// that they still read the replacing line they know.
QByteArray WasLineOf(const MemoryLine& l) {
    return "was " + Encoded(l.Mark) + ' ' + QByteArray::number(l.Number) + ' ' + l.Sum + ' ' + l.Was + '\n';
}

// The sums the "was" lines of a file give, put on the replacing lines they name; a "was" line
// naming none is passed over.
void TakeWasLines(QList<MemoryLine>& lines, const QList<QByteArray>& wasLines) {
    for (const QByteArray& w : wasLines) {
        const QList<QByteArray> f = w.split(' ');
        if (f.size() != 5) continue;
        bool ok = false;
        const int64_t number = f[2].toLongLong(&ok);
        if (!ok) continue;
        for (MemoryLine& l : lines)
            if (l.Replacing && l.Was.isEmpty() && l.Number == number && l.Sum == f[3] && l.Mark == Decoded(f[1]))
                l.Was = f[4];
    }
}

// A line as a file holds it; `more` adds what a note beside a copy says beyond the earlier form,
// which "data_files.txt" keeps on a line of its own (WasLineOf).
QByteArray TextOf(const MemoryLine& l, bool more) {
    if (l.BackupFolder) return "backup " + Encoded(l.Path) + '\n';
    if (!l.Replacing) return "file " + Encoded(l.Mark) + ' ' + Encoded(l.Path) + '\n';
    QByteArray text = QByteArray(l.Done ? "replaced " : "replacing ") + Encoded(l.Mark) + ' ' +
                      QByteArray::number(l.Number) + ' ' + l.Sum + ' ' + Encoded(l.Path) + ' ' + Encoded(l.Host);
    if (!more) return text + '\n' + (l.Was.isEmpty() ? QByteArray() : WasLineOf(l));
    if (!l.Was.isEmpty()) text += " was=" + l.Was;
    if (l.Found != TornHeld::NotFound) {
        text += QByteArray(" found=") + FoundWord(l.Found);
        if (!l.KeptAs.isEmpty()) text += " kept=" + Encoded(l.KeptAs);
        if (!l.Torn.isEmpty()) text += " torn=" + l.Torn;
        if (!l.FoundBy.isEmpty()) text += " by=" + Encoded(l.FoundBy);
        if (l.Told) text += " told=1";
    }
    return text + '\n';
}

// The lines of the file at `path`, read a line at a time, whatever its length; true with none
// where nothing stands there, false with why when what stands cannot be read.
bool ReadLinesOf(const QString& path, QList<MemoryLine>& lines, QString& why) {
    lines.clear();
    const int fd = textfile::OpenRegularFile(path, O_RDONLY, &why);
    if (fd < 0) {
        struct stat sb {};
        return ::lstat(QFile::encodeName(path).constData(), &sb) != 0 && errno == ENOENT;
    }
    QByteArray block(64 * 1024, '\0'), line;
    QList<QByteArray> wasLines;
    bool tooLong = false, ok = true;
    auto take = [&] {
        if (!tooLong && line.startsWith("was "))
            wasLines << line;
        else if (!tooLong)
            if (const std::optional<MemoryLine> l = LineOf(line)) lines << *l;
        line.clear();
        tooLong = false;
    };
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), size_t(block.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            why = ErrnoText();
            ok = false;
            break;
        }
        if (got == 0) break;
        for (qsizetype at = 0; at < got;) {
            const char* from = block.constData() + at;
            const auto* end = static_cast<const char*>(std::memchr(from, '\n', size_t(got - at)));
            const qsizetype n = end ? end - from : got - at;
            if (!tooLong && line.size() + n <= MaxLineBytes)
                line.append(from, n);
            else
                tooLong = true, line.clear();
            at += n + (end ? 1 : 0);
            if (end) take();
        }
    }
    ::close(fd);
    if (ok && !line.isEmpty()) take();
    TakeWasLines(lines, wasLines);
    return ok;
}

// The folder that holds `path`, synced; false (errno kept) when it could not be.
bool FolderSynced(const QString& path) {
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    const int e = errno;
    ::close(fd);
    errno = e;
    return ok;
}

// Puts the lines in place whole: written aside, synced, renamed over the file, its folder synced.
// With `removeEmpty`, no lines remove the file. With `guards` (the notes of replaces beside a data
// file, which what they guard follows), a failed sync of the folder fails the write too.
bool WriteLinesOf(const QString& path, const QList<MemoryLine>& lines, bool more, bool removeEmpty,
                  QString& why, bool guards = false) {
    const auto folderSynced = [&] {
        if (!guards) {
            SyncFolderOf(path);
            return true;
        }
        if (FolderSynced(path)) return true;
        why = ErrnoText();
        return false;
    };
    if (removeEmpty && lines.isEmpty()) {
        if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
            why = ErrnoText();
            return false;
        }
        return folderSynced();
    }
    QByteArray bytes;
    for (const MemoryLine& l : lines) bytes += TextOf(l, more);
    QString aside;
    const int fd = CreateAside(path, aside, why);
    if (fd < 0) return false;
    bool ok = textfile::WriteAll(fd, bytes, why);
    // On the disk before it takes the name: a power cut never leaves the name on a file that
    // lacks the lines.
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
    return folderSynced();
}

QString NotesPathOf(const QString& base) { return base + QStringLiteral(".replacing"); }

// The lines remembered; false (with why) when a file that stands cannot be read, so that it is
// never written anew without them.
bool ReadMemory(const Station& st, QList<MemoryLine>& lines, QString& why) {
    return ReadLinesOf(MemoryPath(st), lines, why);
}

bool WriteMemory(const Station& st, const QList<MemoryLine>& lines, QString& why) {
    return WriteLinesOf(MemoryPath(st), lines, false, false, why);
}

// A "file" line.
bool NamesDataFile(const MemoryLine& l) { return !l.Replacing && !l.BackupFolder; }

// Drops from "data_files.txt" the replacing lines of the data file at `place` that `drop` picks.
void DropFromMemory(const Station& st, const DataFilePlace& place,
                    const std::function<bool(const MemoryLine&)>& drop) {
    QList<MemoryLine> lines;
    QString why;
    if (!ReadMemory(st, lines, why)) return;
    const qsizetype before = lines.size();
    lines.removeIf([&](const MemoryLine& l) {
        const std::optional<DataFilePlace> named = l.Place();
        return l.Replacing && named && place.Owns(*named) && drop(l);
    });
    if (lines.size() != before && !WriteMemory(st, lines, why))
        qCWarning(RecordsLog).noquote()
            << "the notes of records replaced could not be dropped from" << MemoryPath(st) + ":" << why;
}

// Drops these lines from "data_files.txt" (once they stand beside the data file).
void ForgetRememberedReplaces(const Station& st, const QList<MemoryLine>& lines) {
    if (lines.isEmpty()) return;
    QList<MemoryLine> all;
    QString why;
    if (!ReadMemory(st, all, why)) return;
    const qsizetype before = all.size();
    all.removeIf([&](const MemoryLine& l) {
        return std::any_of(lines.cbegin(), lines.cend(), [&](const MemoryLine& d) { return d.SameReplace(l); });
    });
    if (all.size() != before && !WriteMemory(st, all, why))
        qCWarning(RecordsLog).noquote()
            << "the notes of records replaced could not be dropped from" << MemoryPath(st) + ":" << why;
}

// The notes beside a data file; false with why when the file that stands there cannot be read.
bool ReadNotesOf(const QString& path, QList<MemoryLine>& lines, QString& why) {
    if (!ReadLinesOf(path, lines, why)) return false;
    lines.removeIf([](const MemoryLine& l) { return !l.Replacing; });
    return true;
}

// The replaces written whole, added at the end of "<data file>.replaced" and synced (its folder
// too where the file is new). A line a write cut short before is ended first, so that it never
// runs into the next. False with why.
bool AddReplaced(const QString& path, const QList<MemoryLine>& lines, QString& why) {
    if (lines.isEmpty()) return true;
    struct stat sb {};
    const bool stood = ::lstat(QFile::encodeName(path).constData(), &sb) == 0;
    const int fd = textfile::OpenRegularFile(path, O_RDWR | O_APPEND | O_CREAT, &why);
    if (fd < 0) return false;
    QByteArray bytes;
    if (::fstat(fd, &sb) == 0 && sb.st_size > 0) {
        char last = '\n';
        if (::pread(fd, &last, 1, sb.st_size - 1) == 1 && last != '\n') bytes += '\n';
    }
    for (MemoryLine l : lines) {
        l.Done = true;
        l.Found = TornHeld::NotFound;
        bytes += TextOf(l, true);
    }
    bool ok = textfile::WriteAll(fd, bytes, why);
    if (ok && ::fdatasync(fd) != 0) {
        why = ErrnoText();
        ok = false;
    }
    ::close(fd);
    if (ok && !stood && !FolderSynced(path)) {
        why = ErrnoText();
        ok = false;
    }
    return ok;
}

// The sum of record `number` of `data` (under its lock); empty when it cannot be read.
QByteArray RecordSumAt(const RecordFile& data, int64_t number) {
    QByteArray now;
    if (number < 1 || number > data.Count() || !data.ReadMany(number, 1, now)) return {};
    return RecordSum(now);
}

// Whether a note a backup found still names its record as it found it: the record holds what it
// held then (an earlier version's note, which does not say, while it is not written whole).
bool StillTorn(const MemoryLine& l, const RecordFile& data) {
    if (l.Torn.isEmpty()) return ReplaceStands(l, data) == ReplaceIs::NotWhole;
    return RecordSumAt(data, l.Number) == l.Torn;
}

}  // namespace

std::optional<DataFilePlace> MemoryLine::Place() const {
    return DataFilePlace::FromOwnerText(
        (Mark + QStringLiteral("\npath=") + Path + QStringLiteral("\nhost=") + Host).toUtf8());
}

QString MemoryPath(const Station& st) { return st.FilePath(QStringLiteral("data_files.txt")); }

void RememberWrittenDataFile(const Station& st, const QString& path, const QString& mark) {
    QList<MemoryLine> lines;
    QString why;
    if (mark.isEmpty() || !ReadMemory(st, lines, why)) return;
    const auto named = std::find_if(lines.begin(), lines.end(),
                                    [&](const MemoryLine& l) { return NamesDataFile(l) && l.Path == path; });
    if (named != lines.end() && named->Mark == mark) return;
    if (named != lines.end()) {
        named->Mark = mark;
    } else {
        MemoryLine l;
        l.Mark = mark;
        l.Path = path;
        lines << l;
    }
    if (!WriteMemory(st, lines, why))
        qCWarning(RecordsLog).noquote() << "the data file" << QDir::toNativeSeparators(path)
                                        << "could not be noted as written in" << MemoryPath(st) + ":" << why;
}

namespace {

// Whether "data_files.txt" holds a line that `holds` picks.
bool MemoryHolds(const Station& st, const std::function<bool(const MemoryLine&)>& holds) {
    QList<MemoryLine> lines;
    QString why;
    ReadMemory(st, lines, why);
    return std::any_of(lines.cbegin(), lines.cend(), holds);
}

QString FolderAsNoted(const QString& folder) { return QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); }

}  // namespace

bool WrittenBefore(const Station& st, const QString& path) {
    return MemoryHolds(st, [&](const MemoryLine& l) { return NamesDataFile(l) && l.Path == path; });
}

void RememberBackupFolder(const Station& st, const QString& folder) {
    QList<MemoryLine> lines;
    QString why;
    const QString path = FolderAsNoted(folder);
    if (!ReadMemory(st, lines, why) ||
        std::any_of(lines.cbegin(), lines.cend(), [&](const MemoryLine& l) { return l.BackupFolder && l.Path == path; }))
        return;
    MemoryLine l;
    l.BackupFolder = true;
    l.Path = path;
    lines << l;
    if (!WriteMemory(st, lines, why))
        qCWarning(RecordsLog).noquote() << "the backup folder" << QDir::toNativeSeparators(path)
                                        << "could not be noted as used in" << MemoryPath(st) + ":" << why;
}

bool BackupFolderUsedBefore(const Station& st, const QString& folder) {
    const QString path = FolderAsNoted(folder);
    return MemoryHolds(st, [&](const MemoryLine& l) { return l.BackupFolder && l.Path == path; });
}

QByteArray RecordSum(const QByteArray& record) {
    return QCryptographicHash::hash(record, QCryptographicHash::Sha256).toHex();
}

QString ReplacingNotesPath(const QString& dataPath) {
    const QFileInfo fi(dataPath);
    const QString real = fi.canonicalFilePath();
    return (real.isEmpty() ? fi.absoluteFilePath() : real) + QStringLiteral(".replacing");
}

QString ReplacedNotesPath(const QString& dataPath) {
    return ReplacingNotesPath(dataPath).chopped(3) + QStringLiteral("ed");
}

bool ReadNotesBeside(const QString& base, QList<MemoryLine>& lines, QString& why) {
    return ReadNotesOf(NotesPathOf(base), lines, why);
}

ReplaceIs ReplaceStands(const MemoryLine& note, const RecordFile& data) {
    if (note.Number < 1 || note.Number > data.Count()) return ReplaceIs::Gone;
    const QByteArray sum = RecordSumAt(data, note.Number);
    if (sum.isEmpty()) return ReplaceIs::Unreadable;
    if (sum == note.Sum) return ReplaceIs::WrittenWhole;
    if (!note.Was.isEmpty() && sum == note.Was) return ReplaceIs::AsItWas;
    return ReplaceIs::NotWhole;
}

ReplaceNote::ReplaceNote(const Station& st, const QString& dataPath, const DataFilePlace& place)
    : st_(st), dataPath_(dataPath), place_(place) {}

bool ReplaceNote::Note(int64_t number, const QByteArray& was, const QByteArray& record, QString& why) {
    const QString path = ReplacingNotesPath(dataPath_);
    const auto fail = [&](const QString& cause) {
        why = QStringLiteral("in \"") + QDir::toNativeSeparators(path) + QStringLiteral("\" (") + cause +
              QStringLiteral(")");
        return false;
    };
    if (place_.Mark.isEmpty()) return fail(QStringLiteral("the data file's device and inode cannot be looked at"));
    line_ = {};
    line_.Replacing = true;
    line_.Mark = place_.Mark;
    line_.Path = place_.At.Folder;
    line_.Host = place_.At.Host;
    line_.Number = number;
    line_.Sum = RecordSum(record);
    line_.Was = RecordSum(was);
    QList<MemoryLine> lines;
    QString cause;
    if (!ReadNotesOf(path, lines, cause)) return fail(cause);
    lines << line_;
    if (!WriteLinesOf(path, lines, true, true, cause, true)) return fail(cause);
    return true;
}

void ReplaceNote::WrittenWhole() {
    const QString path = ReplacingNotesPath(dataPath_);
    QString why;
    QList<MemoryLine> lines;
    // Among the replaces written whole first: the note goes only once that stands.
    if (!AddReplaced(ReplacedNotesPath(dataPath_), {line_}, why) || !ReadNotesOf(path, lines, why)) {
        qCWarning(RecordsLog).noquote() << "the note of the replace of record" << line_.Number << "stays in"
                                        << QDir::toNativeSeparators(path) + ":" << why;
        return;
    }
    const qsizetype before = lines.size();
    lines.removeIf([&](const MemoryLine& l) { return l.Number == line_.Number && l.Found == TornHeld::NotFound; });
    if (lines.size() != before && !WriteLinesOf(path, lines, true, true, why, true))
        qCWarning(RecordsLog).noquote() << "the notes of records replaced could not be dropped from"
                                        << QDir::toNativeSeparators(path) + ":" << why;
    // Notes of the record an earlier version left in the program folder are done with too.
    const int64_t number = line_.Number;
    DropFromMemory(st_, place_, [number](const MemoryLine& l) { return l.Number == number; });
}

void ReplaceNote::PutBack() {
    const QString path = ReplacingNotesPath(dataPath_);
    QList<MemoryLine> lines;
    QString why;
    if (!ReadNotesOf(path, lines, why)) return;
    const auto at = std::find_if(lines.cbegin(), lines.cend(), [&](const MemoryLine& l) {
        return l.SameReplace(line_) && l.Found == TornHeld::NotFound;
    });
    if (at == lines.cend()) return;
    lines.erase(at);
    if (!WriteLinesOf(path, lines, true, true, why, true))
        qCWarning(RecordsLog).noquote() << "the note of a replace put back could not be dropped from"
                                        << QDir::toNativeSeparators(path) + ":" << why;
}

BackupNotes::BackupNotes(Station& st, const QString& dataPath, const DataFilePlace& place)
    : st_(st),
      dataPath_(dataPath),
      place_(place),
      here_(StationPlace::Of(st.ProgramFolder(), st.seams.MachineIdFiles).Text()) {}

BackupNotes::~BackupNotes() {
    for (const Orphan& o : orphans_) ::close(o.Fd);
}

bool BackupNotes::Read(QString& why) {
    QString cause;
    if (!ReadNotesOf(ReplacingNotesPath(dataPath_), beside_, cause)) {
        why = QStringLiteral("the notes of its replaces in \"") +
              QDir::toNativeSeparators(ReplacingNotesPath(dataPath_)) + QStringLiteral("\" cannot be read (") +
              cause + QStringLiteral(")");
        return false;
    }
    QList<MemoryLine> all;
    ReadMemory(st_, all, cause);
    for (const MemoryLine& l : all) {
        const std::optional<DataFilePlace> named = l.Place();
        if (l.Replacing && named && place_.Owns(*named)) remembered_ << l;
    }
    return true;
}

void BackupNotes::TakeOrphans(const QString& folder, int waitMs) {
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.replacing")}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = dir.filePath(name), base = path.chopped(10);
        // Beside copies whose owner file is gone; not a data file's own notes ("<file>.replacing").
        struct stat sb {};
        const auto missing = [&sb](const QString& p) {
            return ::lstat(QFile::encodeName(p).constData(), &sb) != 0 && errno == ENOENT;
        };
        if (!missing(base + QStringLiteral(".owner")) || !missing(base)) continue;
        // Locked, and still the file of that name once held: another data file's backup may be
        // taking its own notes out of it this moment.
        const int fd = textfile::OpenRegularFile(path, O_RDWR);
        if (fd < 0) continue;
        struct stat held {};
        if (!LockWholeFile(fd, waitMs) || ::fstat(fd, &held) != 0 ||
            ::stat(QFile::encodeName(path).constData(), &sb) != 0 || held.st_ino != sb.st_ino ||
            held.st_dev != sb.st_dev) {
            ::close(fd);
            continue;
        }
        QList<MemoryLine> lines;
        QString why;
        ReadNotesOf(path, lines, why);
        lines.removeIf([&](const MemoryLine& l) {
            const std::optional<DataFilePlace> named = l.Place();
            return !named || !place_.Owns(*named);
        });
        if (lines.isEmpty()) {
            ::close(fd);
            continue;
        }
        orphans_ << Orphan{fd, path, lines};
    }
}

bool BackupNotes::TakeBeside(const QString& base, QString& why) {
    QList<MemoryLine> lines;
    if (!ReadNotesBeside(base, lines, why)) return false;
    if (QFileInfo::exists(NotesPathOf(base))) {
        carried_ += lines;
        carriedFrom_ << base;
    }
    return true;
}

void BackupNotes::NoteFound(MemoryLine& l, TornHeld held, const QString& keptAs, const RecordFile& data) const {
    l.Found = held;
    l.KeptAs = keptAs;
    l.Torn = RecordSumAt(data, l.Number);
    l.FoundBy = here_;
    l.Told = false;
}

bool BackupNotes::TellsIt(const MemoryLine& l) const {
    if (l.Found == TornHeld::NotFound || l.Told) return false;
    if (l.FoundBy.isEmpty()) return true;
    const std::optional<StationPlace> by = StationPlace::FromText(l.FoundBy);
    const std::optional<StationPlace> here = StationPlace::FromText(here_);
    return by && here && here->TakesAsItsOwn(*by);
}

QList<BackupNotes::OpenNote> BackupNotes::Open(const RecordFile& data) const {
    QList<MemoryLine> all = beside_ + carried_ + remembered_;
    for (const Orphan& o : orphans_) all += o.Ours;
    QList<OpenNote> open;
    for (const MemoryLine& l : all) {
        // The same replace in two places (an earlier form that could not be dropped once it stood
        // beside the data file): the first, beside the data file, is as the backups left it.
        const bool twice = std::any_of(open.cbegin(), open.cend(), [&](const OpenNote& o) { return o.Line.SameReplace(l); });
        if (twice) continue;
        if (l.Found == TornHeld::NotFound) {
            const ReplaceIs is = ReplaceStands(l, data);
            if (is == ReplaceIs::NotWhole || is == ReplaceIs::Unreadable) open << OpenNote{l, true};
        } else if (const bool torn = StillTorn(l, data); torn || TellsIt(l)) {
            open << OpenNote{l, torn};
        }
    }
    return open;
}

QList<MemoryLine> BackupNotes::NotedReplaces() const {
    QList<MemoryLine> noted, whole;
    QString why;
    ReadNotesOf(ReplacedNotesPath(dataPath_), whole, why);
    QList<MemoryLine> all = beside_ + carried_ + remembered_;
    for (const Orphan& o : orphans_) all += o.Ours;
    for (const MemoryLine& l : whole + all) {
        if (std::none_of(noted.cbegin(), noted.cend(), [&](const MemoryLine& n) { return n.SameReplace(l); }))
            noted << l;
    }
    return noted;
}

bool BackupNotes::Keep(const QList<MemoryLine>& standing, const RecordFile& data) {
    QList<MemoryLine> all = beside_ + carried_ + remembered_;
    for (const Orphan& o : orphans_) all += o.Ours;
    // The replaces a stopped run (or an earlier version) wrote whole, whose note stood: among those
    // written whole, once each.
    QList<MemoryLine> whole, known;
    QString why;
    ReadNotesOf(ReplacedNotesPath(dataPath_), known, why);
    for (const MemoryLine& l : all) {
        if (l.Found != TornHeld::NotFound || ReplaceStands(l, data) != ReplaceIs::WrittenWhole) continue;
        const auto same = [&](const MemoryLine& k) { return k.SameReplace(l); };
        if (std::none_of(known.cbegin(), known.cend(), same) && std::none_of(whole.cbegin(), whole.cend(), same))
            whole << l;
    }
    const QString path = ReplacingNotesPath(dataPath_);
    if (!AddReplaced(ReplacedNotesPath(dataPath_), whole, why)) {
        qCWarning(RecordsLog).noquote() << "the replaces written whole could not be noted in"
                                        << QDir::toNativeSeparators(ReplacedNotesPath(dataPath_)) + ":" << why;
        return false;
    }
    const bool same = standing.size() == beside_.size() &&
                      std::equal(standing.cbegin(), standing.cend(), beside_.cbegin(),
                                 [](const MemoryLine& a, const MemoryLine& b) { return TextOf(a, true) == TextOf(b, true); });
    if (!same && !WriteLinesOf(path, standing, true, true, why, true)) {
        qCWarning(RecordsLog).noquote() << "the notes of replaces could not be written in"
                                        << QDir::toNativeSeparators(path) + ":" << why;
        return false;
    }
    // They stand beside the data file: the earlier forms go.
    ForgetRememberedReplaces(st_, remembered_);
    for (const QString& base : carriedFrom_)
        if (!WriteLinesOf(NotesPathOf(base), {}, true, true, why))
            qCWarning(RecordsLog).noquote() << "the notes of replaces beside" << QDir::toNativeSeparators(base)
                                            << "could not be dropped:" << why;
    for (const Orphan& o : orphans_) {
        QList<MemoryLine> lines;
        if (!ReadNotesOf(o.Path, lines, why)) continue;
        lines.removeIf([&](const MemoryLine& l) {
            return std::any_of(o.Ours.cbegin(), o.Ours.cend(), [&](const MemoryLine& d) { return d.SameReplace(l); });
        });
        if (!WriteLinesOf(o.Path, lines, true, true, why))
            qCWarning(RecordsLog).noquote() << "the notes of replaces in" << QDir::toNativeSeparators(o.Path)
                                            << "could not be dropped:" << why;
    }
    return true;
}

void MarkToldNotes(const Station& st, const QString& dataPath, const QList<MemoryLine>& told) {
    if (told.isEmpty()) return;
    const int fd = textfile::OpenRegularFile(dataPath, O_RDWR);
    if (fd < 0) return;
    const QString path = ReplacingNotesPath(dataPath);
    QList<MemoryLine> lines;
    QString why;
    if (LockWholeFile(fd, st.records.LockWaitMs) && ReadNotesOf(path, lines, why)) {
        bool changed = false;
        for (MemoryLine& l : lines) {
            if (l.Found == TornHeld::NotFound || l.Told) continue;
            const bool wasTold = std::any_of(told.cbegin(), told.cend(), [&](const MemoryLine& t) {
                return t.SameReplace(l) && t.Found == l.Found && t.FoundBy == l.FoundBy;
            });
            if (wasTold) l.Told = changed = true;
        }
        if (changed && !WriteLinesOf(path, lines, true, true, why, true))
            qCWarning(RecordsLog).noquote() << "the notes of replaces told could not be marked so in"
                                            << QDir::toNativeSeparators(path) + ":" << why;
    }
    ::close(fd);
}

}  // namespace records
