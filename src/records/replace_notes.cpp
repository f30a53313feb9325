#include "records/replace_notes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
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
    if (f.size() == 3 && f[0] == "file") {
        l.Path = Decoded(f[2]);
    } else if (f.size() >= 5 && f[0] == "replacing") {
        l.Replacing = true;
        l.Number = f[2].toLongLong(&ok);
        l.Sum = f[3];
        l.Path = Decoded(f[4]);
        if (f.size() >= 6) l.Host = Decoded(f[5]);
        for (qsizetype i = 6; i < f.size(); ++i) {
            const qsizetype eq = f[i].indexOf('=');
            const QByteArray key = f[i].left(eq), value = eq < 0 ? QByteArray() : f[i].mid(eq + 1);
            if (key == "was") l.Was = value;
            if (key == "kept") l.KeptAs = Decoded(value);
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
    if (!l.Replacing) return "file " + Encoded(l.Mark) + ' ' + Encoded(l.Path) + '\n';
    QByteArray text = "replacing " + Encoded(l.Mark) + ' ' + QByteArray::number(l.Number) + ' ' + l.Sum + ' ' +
                      Encoded(l.Path) + ' ' + Encoded(l.Host);
    if (!more) return text + '\n' + (l.Was.isEmpty() ? QByteArray() : WasLineOf(l));
    if (!l.Was.isEmpty()) text += " was=" + l.Was;
    if (l.Found != TornHeld::NotFound) {
        text += QByteArray(" found=") + FoundWord(l.Found);
        if (!l.KeptAs.isEmpty()) text += " kept=" + Encoded(l.KeptAs);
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

// Puts the lines in place whole: written aside, synced, renamed over the file, its folder synced.
// With `removeEmpty`, no lines remove the file.
bool WriteLinesOf(const QString& path, const QList<MemoryLine>& lines, bool more, bool removeEmpty,
                  QString& why) {
    if (removeEmpty && lines.isEmpty()) {
        if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
            why = ErrnoText();
            return false;
        }
        SyncFolderOf(path);
        return true;
    }
    QByteArray bytes;
    for (const MemoryLine& l : lines) bytes += TextOf(l, more);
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

QString NotesPathOf(const QString& base) { return base + QStringLiteral(".replacing"); }

// The lines remembered; false (with why) when a file that stands cannot be read, so that it is
// never written anew without them.
bool ReadMemory(const Station& st, QList<MemoryLine>& lines, QString& why) {
    return ReadLinesOf(MemoryPath(st), lines, why);
}

bool WriteMemory(const Station& st, const QList<MemoryLine>& lines, QString& why) {
    return WriteLinesOf(MemoryPath(st), lines, false, false, why);
}

// Notes, synced, in "data_files.txt" that record `number` of the data file at `place` is replaced
// by `record`. False with why.
bool NoteInMemory(const Station& st, const MemoryLine& line, QString& why) {
    QList<MemoryLine> lines;
    if (!ReadMemory(st, lines, why)) return false;
    lines << line;
    return WriteMemory(st, lines, why);
}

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
                                    [&](const MemoryLine& l) { return !l.Replacing && l.Path == path; });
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

bool WrittenBefore(const Station& st, const QString& path) {
    QList<MemoryLine> lines;
    QString why;
    ReadMemory(st, lines, why);
    return std::any_of(lines.cbegin(), lines.cend(),
                       [&](const MemoryLine& l) { return !l.Replacing && l.Path == path; });
}

QByteArray RecordSum(const QByteArray& record) {
    return QCryptographicHash::hash(record, QCryptographicHash::Sha256).toHex();
}

bool ReadNotesBeside(const QString& base, QList<MemoryLine>& lines, QString& why) {
    if (!ReadLinesOf(NotesPathOf(base), lines, why)) return false;
    lines.removeIf([](const MemoryLine& l) { return !l.Replacing; });
    return true;
}

bool WriteNotesBeside(const QString& base, const QList<MemoryLine>& lines, QString& why) {
    return WriteLinesOf(NotesPathOf(base), lines, true, true, why);
}

QList<MemoryLine> RememberedReplaces(const Station& st, const DataFilePlace& place) {
    QList<MemoryLine> lines;
    QString why;
    ReadMemory(st, lines, why);
    lines.removeIf([&](const MemoryLine& l) {
        const std::optional<DataFilePlace> named = l.Place();
        return !l.Replacing || !named || !place.Owns(*named);
    });
    return lines;
}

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

bool ReplaceDone(const MemoryLine& note, const RecordFile& data) {
    if (note.Number < 1 || note.Number > data.Count()) return true;
    QByteArray now;
    if (!data.ReadMany(note.Number, 1, now)) return false;
    const QByteArray sum = RecordSum(now);
    return sum == note.Sum || (!note.Was.isEmpty() && sum == note.Was);
}

ReplaceNote::ReplaceNote(const Station& st, const DataFilePlace& place, const QString& backupFolder,
                         int lockWaitMs)
    : st_(st), place_(place), folder_(backupFolder), waitMs_(lockWaitMs) {}

ReplaceNote::~ReplaceNote() {
    if (fd_ >= 0) ::close(fd_);
}

bool ReplaceNote::HoldBeside(QString& why) {
    base_ = CurrentBackupBase(folder_, place_);
    if (base_.isEmpty()) return false;
    const QString owner = base_ + QStringLiteral(".owner");
    fd_ = textfile::OpenRegularFile(owner, O_RDWR, &why);
    if (fd_ < 0) return false;
    if (!LockWholeFile(fd_, waitMs_)) {
        why = QStringLiteral("its owner file could not be locked: ") + ErrnoText();
        return false;
    }
    // Read again under the lock: the owner file may have changed since it was found.
    const std::optional<DataFilePlace> named = DataFilePlace::FromOwnerText(OwnerFileText(fd_));
    if (!named || !place_.Owns(*named) || !named->Left.isEmpty()) {
        why = QStringLiteral("its owner file no longer names the data file");
        return false;
    }
    return true;
}

bool ReplaceNote::Note(int64_t number, const QByteArray& was, const QByteArray& record, QString& why) {
    if (place_.Mark.isEmpty()) {
        why = QStringLiteral("the data file's device and inode cannot be looked at");
        return false;
    }
    line_ = {};
    line_.Replacing = true;
    line_.Mark = place_.Mark;
    line_.Path = place_.At.Folder;
    line_.Host = place_.At.Host;
    line_.Number = number;
    line_.Sum = RecordSum(record);
    line_.Was = RecordSum(was);
    QString besideWhy;
    if (HoldBeside(besideWhy)) {
        QList<MemoryLine> lines;
        if (ReadNotesBeside(base_, lines, besideWhy)) {
            lines << line_;
            if (WriteNotesBeside(base_, lines, besideWhy)) return true;
        }
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // No copy to note it beside: the program folder keeps it, in the form earlier versions read
    // (the sum of what the record had on a line of its own).
    const QString beside = base_;
    base_.clear();
    if (NoteInMemory(st_, line_, why)) return true;
    why = QStringLiteral("in \"") + QDir::toNativeSeparators(MemoryPath(st_)) + QStringLiteral("\" (") + why +
          QStringLiteral(")");
    if (!beside.isEmpty())
        why = QStringLiteral("beside its backup \"") + QDir::toNativeSeparators(beside + QStringLiteral(".dpf")) +
              QStringLiteral("\" (") + besideWhy + QStringLiteral("), nor ") + why;
    return false;
}

void ReplaceNote::DropBeside(bool onlyThis) {
    QList<MemoryLine> lines;
    QString why;
    if (!ReadNotesBeside(base_, lines, why)) return;
    const qsizetype before = lines.size();
    if (onlyThis) {
        const auto at = std::find_if(lines.cbegin(), lines.cend(), [&](const MemoryLine& l) {
            return l.SameReplace(line_) && l.Found == TornHeld::NotFound;
        });
        if (at != lines.cend()) lines.erase(at);
    } else {
        lines.removeIf([&](const MemoryLine& l) {
            return l.Number == line_.Number && l.Found == TornHeld::NotFound;
        });
    }
    if (lines.size() != before && !WriteNotesBeside(base_, lines, why))
        qCWarning(RecordsLog).noquote() << "the notes of records replaced could not be dropped beside"
                                        << QDir::toNativeSeparators(base_ + QStringLiteral(".dpf")) + ":" << why;
}

void ReplaceNote::WrittenWhole() {
    if (fd_ >= 0) DropBeside(false);
    // Notes of the record an earlier version left in the program folder are done with too.
    const int64_t number = line_.Number;
    DropFromMemory(st_, place_, [number](const MemoryLine& l) { return l.Number == number; });
}

void ReplaceNote::PutBack() {
    if (fd_ >= 0) {
        DropBeside(true);
        return;
    }
    const QByteArray sum = line_.Sum;
    const int64_t number = line_.Number;
    bool dropped = false;
    DropFromMemory(st_, place_, [&](const MemoryLine& l) {
        if (dropped || l.Number != number || l.Sum != sum) return false;
        return dropped = true;
    });
}

}  // namespace records
