// The stone's row in the results database, written by the save from the Entry Window's boxes.
// The row is noted in "pending_rows.txt" of the program folder before the stone's record goes
// into the data file, with the record it belongs to, and the note goes once the row is in. A
// noted row is written at the next save or start when its record is in the data file (a locked
// or unreachable database, a station ended between the data file and the database), and dropped
// when the record never got there; so a station ended at any point leaves the data file and the
// database agreeing. When "pending_rows.txt" cannot take a note (a folder or a pipe in its place,
// no right to write it, a full disk), the note goes into a file of its own beside it, which is
// settled with it; when no file takes it, the operator is told that this stone's row is not
// written later. A note names the station whose row it is, and only a station of that name writes
// it: notes of another station stay as they are for that one (and the operator is told once a
// run); a note made before its station had a name names the place that made it (the machine, the
// program folder, its device and inode), and only that place writes it to a shared table; notes
// that name neither (written before notes named theirs) are written by the station whose program
// folder holds them. A note that cannot be read is never dropped: its line (or the whole file, when
// that cannot be read) is set aside beside the notes, with the time in its name, and the operator
// is told. A notes file of any size is settled: only a line is bounded.
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSaveFile>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "base/record_file.h"
#include "base/result_record.h"
#include "platform/platform_services.h"
#include "records/auto_form7.h"
#include "records/data_file_keys.h"
#include "records/database_services.h"
#include "records/entry_window.h"
#include "records/records_internal.h"
#include "records/records_services.h"
#include "records/row_notes.h"
#include "records/values_connection.h"

namespace {

using records::RowNote;

// No note is longer than this; a longer line is read in pieces of this size and set aside as one
// that cannot be read.
constexpr qsizetype MaxNoteLineBytes = 1024 * 1024;
// The notes are read from the file in blocks of this size.
constexpr qsizetype NoteBlockBytes = 64 * 1024;
// The notes are read a line at a time and their rows handed to the database in batches of at
// most this many rows and bytes of notes, so that settling a large notes file costs the station
// little memory more than one batch.
constexpr int BatchRows = 256;
constexpr qint64 BatchBytes = 4 * 1024 * 1024;
const QString NotesName = QStringLiteral("pending_rows.txt");
// Notes that "pending_rows.txt" could not take stand in files beside it with these names and the
// time; they are settled with it. Lines that cannot be read go aside under the second, for good.
const QString KeptPrefix = QStringLiteral("pending_rows-kept-");
const QString UnreadablePrefix = QStringLiteral("pending_rows-unreadable-");
// The notes that a copied program folder holds of the station it is a copy of go aside, once, under
// this name with the time; they are not settled.
const QString CopiedPrefix = QStringLiteral("pending_rows-copied-");
const QString NotesTitle = QStringLiteral("Results database");

QString PendingPath(const Station& st) { return st.FilePath(NotesName); }

QString ErrnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

// Opens a notes file without blocking (a named pipe in its place holds nothing up) and keeps the
// descriptor only for a regular file, then makes it blocking again; -1 with why otherwise.
int OpenNotes(const QString& path, int flags, struct stat& sb, QString& why) {
    // A new notes file takes the rights the user's umask leaves, as the station's other files do
    // (so a group sharing the program folder writes the notes one of them began).
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int e = errno;
        why = e == ENOENT   ? QStringLiteral("the file is missing")
              : e == EISDIR ? QStringLiteral("it is a folder, not a file")
              : e == ENXIO  ? QStringLiteral("it is a named pipe, not a file")
              : e == ELOOP  ? QStringLiteral("it is a link that leads round in a loop")
                            : ErrnoText(e);
        return -1;
    }
    sb = {};
    if (::fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
        ::close(fd);
        why = S_ISDIR(sb.st_mode)    ? QStringLiteral("it is a folder, not a file")
              : S_ISFIFO(sb.st_mode) ? QStringLiteral("it is a named pipe, not a file")
                                     : QStringLiteral("it is not a regular file");
        return -1;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

// Appends a note's line to a notes file (made when missing), after a line end where the last line
// was cut short (a station ended while writing it). A write that fails takes back what it wrote,
// so no cut line stays behind. False with why.
bool AppendNote(const QString& path, const QByteArray& line, QString& why) {
    struct stat sb {};
    const int fd = OpenNotes(path, O_RDWR | O_APPEND | O_CREAT, sb, why);
    if (fd < 0) return false;
    QByteArray bytes = line;
    char last = '\n';
    if (sb.st_size > 0 && (::pread(fd, &last, 1, sb.st_size - 1) != 1 || last != '\n')) bytes.prepend('\n');
    qsizetype done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            why = ErrnoText(w < 0 ? errno : EIO);
            ok = false;
        } else {
            done += w;
        }
    }
    if (!ok && done > 0 && ::ftruncate(fd, sb.st_size) != 0)
        qCWarning(RecordsLog).noquote() << "a cut note could not be taken back from" << path + ":"
                                        << ErrnoText(errno);
    if (::close(fd) != 0 && ok) {
        why = ErrnoText(errno);
        ok = false;
    }
    // A file that holds no note is none.
    if (!ok && sb.st_size == 0) ::unlink(QFile::encodeName(path).constData());
    return ok;
}

// A notes file read a line at a time through one block of its own, so that a file of any size
// never stands in memory whole and a line costs no more than its own bytes.
class NoteReader {
public:
    enum class Got { Line, LongPiece, End, Failed };

    NoteReader() = default;
    NoteReader(const NoteReader&) = delete;
    NoteReader& operator=(const NoteReader&) = delete;
    ~NoteReader() {
        if (fd_ >= 0) ::close(fd_);
    }

    // False with why when no regular file can be read there; missing then tells whether nothing
    // at all stands there.
    bool Open(const QString& path, QString& why, bool& missing) {
        struct stat sb {};
        fd_ = OpenNotes(path, O_RDONLY, sb, why);
        missing = false;
        if (fd_ < 0) {
            const QFileInfo fi(path);
            missing = !fi.exists() && !fi.isSymLink();
            return false;
        }
        block_.resize(NoteBlockBytes);
        return true;
    }
    // The next line with its line end (the last line gets one where it lacks it), or, of a line
    // longer than any note, the next piece of at most MaxNoteLineBytes (the line's last piece
    // ends with its line end).
    Got Next(QByteArray& piece) {
        piece = QByteArray();
        for (;;) {
            if (at_ < end_) {
                const char* from = block_.constData() + at_;
                const auto* lineEnd = static_cast<const char*>(std::memchr(from, '\n', size_t(end_ - at_)));
                qsizetype take = lineEnd ? lineEnd - from + 1 : end_ - at_;
                const bool full = take >= MaxNoteLineBytes - piece.size();
                if (full) take = MaxNoteLineBytes - piece.size();
                piece.append(from, take);
                at_ += take;
                if (piece.endsWith('\n') || full) return Ended(piece);
            }
            if (atEnd_) {
                // A line without its line end gets one; a long one too, in a piece of its own.
                if (piece.isEmpty() && !long_) return Got::End;
                piece += '\n';
                return Ended(piece);
            }
            const ssize_t got = ::read(fd_, block_.data(), size_t(block_.size()));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                error_ = ErrnoText(errno);
                return Got::Failed;
            }
            atEnd_ = got == 0;
            at_ = 0;
            end_ = got;
        }
    }
    QString Error() const { return error_; }

private:
    Got Ended(const QByteArray& piece) {
        const bool wasLong = long_;
        long_ = !piece.endsWith('\n');
        return wasLong || long_ ? Got::LongPiece : Got::Line;
    }

    int fd_ = -1;
    QByteArray block_;
    qsizetype at_ = 0, end_ = 0;
    bool atEnd_ = false;
    bool long_ = false;
    QString error_;
};

// A file that is none of ours or a line the notes' reader refuses stays where it is: the next
// save or start tries again. The operator hears of it once a run.
void TellNotesKept(Station& st, const QString& what) {
    qCWarning(RecordsLog).noquote() << what;
    if (st.records.RowNotesKeptReported) return;
    st.records.RowNotesKeptReported = true;
    st.Ask().Message(what, NotesTitle, PromptIcon::Warning);
}

// A name beside the notes that begins with `prefix`, with the time in it, where no file stands;
// empty, with why, when every such name is taken.
QString FreeName(const Station& st, const QString& prefix, QString& why) {
    const QString path = records::FreeDatedPath(st.FilePath(prefix), QStringLiteral(".txt"));
    if (path.isEmpty()) why = QStringLiteral("every name for it is taken");
    return path;
}

void TellSetAside(Station& st, const QString& text) {
    qCWarning(RecordsLog).noquote() << text;
    st.Ask().Message(text, NotesTitle, PromptIcon::Warning);
}

// A notes file that cannot be read at all goes aside whole, so that the next note starts a new
// file and nothing of the old one is lost.
void SetNotesFileAside(Station& st, const QString& path, const QString& readWhy) {
    const QString name = QFileInfo(path).fileName();
    const QString what = QString(
                             "\"%1\" (rows of saved stones that the results database may lack) could not "
                             "be read: %2.")
                             .arg(name, readWhy);
    if (!QFileInfo(path).isFile())
        return TellNotesKept(st,
                             what + QStringLiteral(" It is no file of the station's and stays as it is; no "
                                                   "row it holds was written."));
    QString why;
    QString aside = FreeName(st, UnreadablePrefix, why);
    // QFile never renames over a file that stands.
    if (QFile notes(path); !aside.isEmpty() && !notes.rename(aside)) {
        why = notes.errorString();
        aside.clear();
    }
    if (aside.isEmpty())
        return TellNotesKept(st,
                             what + QString(" It could not be set aside (%1) and stays as it is; no row it "
                                            "holds was written.")
                                        .arg(why));
    TellSetAside(st,
                 what + QString(" It was set aside as \"%1\" beside it; the rows it holds were not written.")
                            .arg(QFileInfo(aside).fileName()));
}

enum class RecordState { Written, NotWritten, Unknown };

// What a note's data file says of its record: when it does not hold it, why the note goes; when
// it cannot tell, which data file could not be read.
struct Judged {
    RecordState State = RecordState::Unknown;
    QString Why;
    QString Unread;

    static Judged Written() { return {RecordState::Written, {}, {}}; }
    static Judged Dropped(const QString& why) { return {RecordState::NotWritten, why, {}}; }
    static Judged CannotTell(const QString& unread) { return {RecordState::Unknown, {}, unread}; }
};

// The name this station's rows carry, as the results database's settings give it (station.ini,
// else the name kept in the program folder, made there now when the folder is a copy); empty while
// it has none.
QString OwnStationName(Station& st) { return ValuesLinkConfig(st).StationName; }

// "1 saved stone" or "n saved stones".
QString SavedStones(int n) {
    return n == 1 ? QStringLiteral("1 saved stone") : QString("%1 saved stones").arg(n);
}

// The stones of a number of noted rows: a row's key counts once however many notes hold it (one
// note copied many times is one stone). Kept as 8 bytes a stone, so that counting the notes of a
// file of any size costs little.
class StoneCount {
public:
    void Add(const QVariantList& row) { keys_.insert(qHash(ValuesRowKey(row))); }
    int Count() const { return static_cast<int>(keys_.size()); }

private:
    QSet<size_t> keys_;
};

// The notes (lines that are not blank, but for `skip`) of a notes file from its byte `from` on; 0
// when it cannot be read.
int CountNotes(const QString& path, qint64 from, const QByteArray& skip) {
    struct stat sb {};
    QString why;
    const int fd = OpenNotes(path, O_RDONLY, sb, why);
    if (fd < 0) return 0;
    int count = 0;
    QByteArray line, block(NoteBlockBytes, Qt::Uninitialized);
    bool blank = true;
    const auto ended = [&] {
        if (!blank && line != skip) ++count;
        line.clear();
        blank = true;
    };
    for (qint64 at = from;;) {
        const ssize_t got = ::pread(fd, block.data(), size_t(block.size()), at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        at += got;
        for (ssize_t i = 0; i < got; ++i) {
            const char c = block[qsizetype(i)];
            if (line.size() <= MaxNoteLineBytes) line += c;
            if (c == '\n') {
                ended();
            } else if (c != ' ' && c != '\r' && c != '\t') {
                blank = false;
            }
        }
    }
    if (!line.isEmpty()) {
        line += '\n';
        ended();
    }
    ::close(fd);
    return count;
}

// Settles notes files: a line that cannot be read is set aside, a row whose record is in its data
// file is written when the database lacks it, a row whose record never reached the data file (or
// was replaced since by a later save of the stone) is dropped, and one whose data file cannot be
// read now stays noted, as does one of another station. Each file is read a line at a time and
// written anew with the lines it keeps (or goes, when it keeps none); the rows go to the database
// in batches. Finish tells the operator how many rows were written, or why none could be.
class Settlement {
public:
    // `written`: the note of the row just written, dropped wherever it stands.
    Settlement(Station& st, QByteArray written)
        : st_(st),
          written_(std::move(written)),
          station_(OwnStationName(st)),
          copyOf_(ValuesLinkConfig(st).CopyOf),
          shared_(ValuesLinkConfig(st).Postgres),
          place_(ValuesLinkPlace(st)) {
        clock_.start();
    }

    // The notes files to be settled, in order (the status line's count of the notes).
    void Expect(const QStringList& paths) { paths_ = paths; }
    void Settle(const QString& path);
    void Finish();

private:
    struct Due {
        QByteArray Line;
        QVariantList Row;
    };
    // One notes file being settled: what it keeps, and the file beside it for what cannot be read.
    struct Source {
        explicit Source(const QString& path) : Out(path) {}
        QSaveFile Out;
        bool Keeps = false;
        QFile Aside;
        int Unread = 0;
        QFile Copied;  // the notes of the station this folder is a copy of
        QMap<QString, int> CopiedBy;
        int CopiedHeld = 0;  // of those, notes that the folder they were made in holds still
        QString Failure;  // why the file stays as it was
    };

    // Whose a note made before its station had a name is, by the place it names: this station's
    // (Own), that place's, whose program folder stands there and still holds the note (Another),
    // or not known (Unsure: the folder is gone, or holds no such note now, or stands on another
    // computer; `why` says which).
    enum class PlaceIs { Own, Another, Unsure };
    PlaceIs JudgePlace(const QString& place, const QByteArray& line, QString& why);
    // Whether the operator has this station write the notes of a place it cannot tell is its own
    // (asked once a run for each place).
    bool TakenOver(const QString& place, const QString& why);
    Judged RecordIn(const QString& path, const RowNote& n);
    Judged StateOf(const RowNote& n);
    void Keep(Source& s, const QByteArray& line);
    void SetAside(Source& s, const QByteArray& bytes);
    void PutAside(Source& s, QFile& into, const QString& prefix, const QString& what, const QByteArray& bytes);
    void Flush(Source& s);
    void Tick();

    Station& st_;
    const QByteArray written_;
    const QString station_;  // this station's name (empty: none)
    // The station whose program folder this one is a copy of (empty: none): every note here but
    // this station's own is its.
    const QString copyOf_;
    // Whether the table is shared, and where this station runs: a note made before its station had a
    // name is written to a shared table only by the place that made it.
    const bool shared_;
    const records::StationPlace place_;
    // A note's place: how it is judged before its program folder is looked at (Another: it may be
    // another's), and the notes that folder holds (the SHA-256 of each line; none when the folder is
    // not that place), with why it cannot write them.
    struct NotedAt {
        PlaceIs Is = PlaceIs::Another;
        QSet<QByteArray> Holds;
        QString Why;
    };
    QHash<QString, NotedAt> places_;
    QString copiedFrom_;           // the place of the first such note, as the operator is told it
    QStringList copiedInto_;       // the files the copied notes went to
    QMap<QString, int> copiedBy_;  // those notes by the station that noted them
    int copiedHeld_ = 0;           // of those, notes the folder they were made in holds still
    // The data files the notes name, each opened once (null: it cannot be opened).
    QHash<QString, std::shared_ptr<RecordFile>> files_;
    // The program folder's own data files that stand, by path (looked at once).
    QHash<QString, bool> stands_;
    QList<Due> batch_;
    qint64 batchBytes_ = 0;
    int added_ = 0;    // rows added
    StoneCount left_;  // stones whose rows the database could not take
    bool databaseFailed_ = false;
    QString databaseError_;
    QMap<QString, StoneCount> waiting_;  // stones by the data file their notes wait for
    StoneCount waitingAll_;
    QMap<QString, StoneCount> others_;  // stones noted by other stations, by their name
    // How long settling has taken, and since its status line was last written (once shown).
    QElapsedTimer clock_, shown_;
    int read_ = 0;    // notes read
    int handed_ = 0;  // rows handed to the database
    // The notes files, the one being read (its index, and its bytes read so far), and the count of
    // all notes, made when the status line first shows.
    QStringList paths_;
    qsizetype reading_ = -1;
    qint64 readBytes_ = 0;
    int noted_ = -1;
};

// The lines of the notes files of a program folder, as the SHA-256 of each.
QSet<QByteArray> NotesHeldIn(const QString& folder) {
    QSet<QByteArray> held;
    QStringList paths{QDir(folder).filePath(NotesName)};
    for (const QString& name : QDir(folder).entryList({KeptPrefix + "*.txt"}, QDir::Files | QDir::Hidden))
        paths << QDir(folder).filePath(name);
    for (const QString& path : paths) {
        NoteReader in;
        QString why;
        bool missing = false;
        if (!in.Open(path, why, missing)) continue;
        QByteArray piece;
        for (NoteReader::Got got;
             (got = in.Next(piece)) != NoteReader::Got::End && got != NoteReader::Got::Failed;)
            if (got == NoteReader::Got::Line)
                held.insert(QCryptographicHash::hash(piece, QCryptographicHash::Sha256));
    }
    return held;
}

// A note's place (made before its station had a name): this station's where the place is proven
// this one (or all of it but the machine's id is). Another station's only where that program
// folder stands, is the place (so its own station writes its notes) and holds the note: a copy of
// a folder that runs on. Otherwise this station cannot tell whether the folder was moved here or
// copied and its first one removed: it keeps the note.
Settlement::PlaceIs Settlement::JudgePlace(const QString& place, const QByteArray& line, QString& why) {
    auto it = places_.find(place);
    if (it == places_.end()) {
        NotedAt noted;
        const std::optional<records::StationPlace> at = records::StationPlace::FromText(place);
        if (!at) {
            noted.Is = PlaceIs::Unsure;
            noted.Why = QStringLiteral("the note does not say where it was made");
        } else if (place_.TakesAsItsOwn(*at)) {
            noted.Is = PlaceIs::Own;
        } else {
            const QString folder = QDir::toNativeSeparators(at->Folder);
            const records::StationPlace there =
                records::StationPlace::Of(at->Folder, st_.seams.MachineIdFiles);
            if (!at->Machine.isEmpty() && !at->SameMachine(place_) && !at->SameButForMachineId(place_)) {
                noted.Is = PlaceIs::Unsure;
                noted.Why = QString(
                                "that folder is on another computer (machine id %1), where this station "
                                "cannot look whether it runs on with them")
                                .arg(at->Machine);
            } else if (!QFileInfo(at->Folder).isDir() || !there.TakesAsItsOwn(*at)) {
                noted.Is = PlaceIs::Unsure;
                noted.Why = QFileInfo::exists(at->Folder)
                                ? QStringLiteral("another folder stands at its path now")
                                : QStringLiteral("that folder is gone");
            } else {
                noted.Holds = NotesHeldIn(at->Folder);
                noted.Why = QStringLiteral("that folder no longer holds them");
            }
            if (copiedFrom_.isEmpty())
                copiedFrom_ = QString("the program folder \"%1\" on the host \"%2\"").arg(folder, at->Host);
        }
        it = places_.insert(place, noted);
    }
    why = it->Why;
    if (it->Is != PlaceIs::Another) return it->Is;
    return it->Holds.contains(QCryptographicHash::hash(line, QCryptographicHash::Sha256)) ? PlaceIs::Another
                                                                                          : PlaceIs::Unsure;
}

bool Settlement::TakenOver(const QString& place, const QString& why) {
    auto& answered = st_.records.RowNotePlacesAnswered;
    if (auto it = answered.find(place); it != answered.end()) return *it;
    const std::optional<records::StationPlace> at = records::StationPlace::FromText(place);
    const QString where = at ? QString("the program folder \"%1\" on the host \"%2\"")
                                   .arg(QDir::toNativeSeparators(at->Folder), at->Host)
                             : QStringLiteral("a program folder it does not name");
    const QString text =
        QString(
            "This program folder holds notes of rows of saved stones that were made before a station had a "
            "name, in %1, and %2. This station cannot tell whether this folder was moved here from there "
            "(the rows are then this station's to write) or is a copy of it whose first folder, or another "
            "copy, writes them too (one stone, two rows).\r\n"
            "Write them now as this station's rows?\r\n"
            "No keeps the notes as they are; the question comes again at the next start.")
            .arg(where, why);
    const bool yes = st_.Ask().Ask(text, NotesTitle, PromptIcon::Question, PromptButtons::YesNo,
                                   PromptAnswer::No) == PromptAnswer::Yes;
    qCWarning(RecordsLog).noquote() << "notes of rows made before a station had a name, in" << where + ":"
                                    << why + (yes ? "; written as this station's rows, as the operator answered"
                                                  : "; kept as they are, as the operator answered");
    answered.insert(place, yes);
    return yes;
}

// The data file a note names: a name relative to the program folder is in it.
QString DataFileOf(const Station& st, const QString& named) {
    return QDir::isRelativePath(named) ? QDir(st.ProgramFolder()).filePath(named) : named;
}

Judged Settlement::RecordIn(const QString& path, const RowNote& n) {
    auto it = files_.find(path);
    if (it == files_.end()) {
        auto file = std::make_shared<RecordFile>();
        if (!file->Open(path, resultrec::RecordLength, RecordFile::Mode::ReadOnly)) file.reset();
        it = files_.insert(path, file);
    }
    const std::shared_ptr<RecordFile>& file = *it;
    if (!file) return Judged::CannotTell(path);
    const QString where = QString("record %1 of \"%2\"").arg(n.Number).arg(QDir::toNativeSeparators(path));
    if (const int64_t count = file->Count(); n.Number > count)
        return Judged::Dropped(where + QString(" was never written (the file holds %1)")
                                           .arg(count == 1 ? QStringLiteral("1 record") : QString("%1 records").arg(count)));
    QByteArray record;
    if (!file->ReadMany(n.Number, 1, record)) return Judged::CannotTell(path);
    if (QCryptographicHash::hash(record, QCryptographicHash::Sha256) == n.Hash) return Judged::Written();
    // Another record stands there: a later save of the same stone (by this station or another)
    // replaced it, or the stone's record was never written and another stone took its place.
    if (n.KeyFields.isEmpty())
        return Judged::Dropped(where + " holds another record: the stone was saved again over it, or its record was "
                                      "never written");
    using records::DataFileKeys;
    if (DataFileKeys::KeyOfRecord(record) == DataFileKeys::KeyOfRecord(n.KeyFields))
        return Judged::Dropped(where + " was replaced by a later save of the same stone (by this station or another), "
                                      "which has a row of its own");
    return Judged::Dropped(where + " holds another stone: this stone's record was never written");
}

// Whether the note's record stands in its data file as it was written: in the file it names, or
// else in the station's own data file of that name (a program folder copied or moved since the
// note was written keeps its data file under the note's name). A data file that cannot be opened
// or read (a shared folder away) cannot tell; one that does not stand there has no say.
Judged Settlement::StateOf(const RowNote& n) {
    if (!n.OfRecord) return Judged::Written();
    const QString named = QDir::cleanPath(DataFileOf(st_, n.DataFile));
    Judged judged = RecordIn(named, n);
    if (judged.State == RecordState::Written) return judged;
    const QString fileName = QFileInfo(named).fileName();
    QStringList own{QDir::cleanPath(ResultDataFilePath(st_)), QDir::cleanPath(st_.FilePath(fileName))};
    own.removeDuplicates();
    for (const QString& path : own) {
        if (path == named || QFileInfo(path).fileName() != fileName) continue;
        auto stands = stands_.find(path);
        if (stands == stands_.end()) stands = stands_.insert(path, QFileInfo::exists(path));
        if (!*stands) continue;
        const Judged there = RecordIn(path, n);
        if (there.State == RecordState::Written) return there;
        if (there.State == RecordState::Unknown) judged = there;
    }
    return judged;
}

void Settlement::Keep(Source& s, const QByteArray& line) {
    if (!s.Keeps) {
        s.Keeps = true;
        if (!s.Out.open(QIODevice::WriteOnly))
            s.Failure = "it could not be written anew (" + s.Out.errorString() + ")";
    }
    if (s.Failure.isEmpty() && s.Out.write(line) != line.size())
        s.Failure = "it could not be written anew (" + s.Out.errorString() + ")";
}

// What cannot be read goes into a file of its own beside the notes; when that cannot be written
// the notes file stays as it was.
void Settlement::SetAside(Source& s, const QByteArray& bytes) {
    PutAside(s, s.Aside, UnreadablePrefix, QStringLiteral("the lines that cannot be read"), bytes);
}

// Lines go into a file of their own beside the notes (`into`, made under a free name beginning
// with `prefix`); when that cannot be written the notes file stays as it was, and `what` says
// which lines could not go.
void Settlement::PutAside(Source& s, QFile& into, const QString& prefix, const QString& what,
                          const QByteArray& bytes) {
    if (!s.Failure.isEmpty()) return;
    if (!into.isOpen()) {
        QString why;
        const QString path = FreeName(st_, prefix, why);
        if (path.isEmpty()) {
            s.Failure = what + " could not be set aside (" + why + ")";
            return;
        }
        into.setFileName(path);
        if (!into.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            s.Failure = what + " could not be set aside (" + into.errorString() + ")";
            return;
        }
    }
    if (into.write(bytes) != bytes.size()) s.Failure = what + " could not be set aside (" + into.errorString() + ")";
}

// The rows of the batch go to the database (unless it failed already this time); those it did not
// take keep their notes.
void Settlement::Flush(Source& s) {
    if (batch_.isEmpty()) return;
    QList<QVariantList> rows;
    for (Due& d : batch_) {
        // A stone's row overwrites the row of its key as the save itself would.
        d.Row[0] = QVariant::fromValue<qlonglong>(-1);
        rows << d.Row;
    }
    if (!databaseFailed_) {
        int added = 0;
        QString error;
        databaseFailed_ = !CatchUpValuesRows(st_, rows, added, error, [this] {
            ++handed_;
            Tick();
        });
        if (databaseFailed_) databaseError_ = error;
        added_ += added;
    }
    for (const Due& d : batch_) {
        const qsizetype at = rows.indexOf(d.Row);
        if (at < 0) continue;
        Keep(s, d.Line);
        rows.removeAt(at);
        left_.Add(d.Row);
    }
    batch_.clear();
    batchBytes_ = 0;
}

// Settling that has taken longer than a moment says what it does, a few times a second: the
// station takes no input while it runs.
void Settlement::Tick() {
    if (clock_.elapsed() < st_.records.SettleBusyAfterMs || (shown_.isValid() && shown_.elapsed() < 250))
        return;
    shown_.start();
    // The notes read so far and those still to be read, counted once.
    if (noted_ < 0) {
        noted_ = read_;
        for (qsizetype i = std::max<qsizetype>(reading_, 0); i < paths_.size(); ++i)
            noted_ += CountNotes(paths_[i], i == reading_ ? readBytes_ : 0, written_);
    }
    st_.View().ShowBusy(
        QString("Writing the rows of saved stones that the results database lacks: %1 of %2 noted "
                "rows...")
            .arg(handed_)
            .arg(std::max(noted_, read_)));
}

void Settlement::Settle(const QString& path) {
    NoteReader in;
    QString why;
    bool missing = false;
    if (!in.Open(path, why, missing)) {
        if (!missing) SetNotesFileAside(st_, path, why);
        return;
    }
    Source s(path);
    reading_ = paths_.indexOf(path);
    readBytes_ = 0;
    QByteArray piece;
    bool done = false;
    while (!done && s.Failure.isEmpty()) {
        const NoteReader::Got got = in.Next(piece);
        readBytes_ += piece.size();
        switch (got) {
        case NoteReader::Got::End: done = true; break;
        case NoteReader::Got::Failed: s.Failure = "it could not be read to its end (" + in.Error() + ")"; break;
        case NoteReader::Got::LongPiece:
            // Longer than any note: it goes aside as it is read.
            SetAside(s, piece);
            if (piece.endsWith('\n')) ++s.Unread;
            break;
        case NoteReader::Got::Line: {
            if (piece.trimmed().isEmpty() || piece == written_) break;
            ++read_;
            Tick();
            std::optional<RowNote> n = records::ReadRowNote(piece, ValuesColumnCount());
            if (!n) {
                SetAside(s, piece);
                ++s.Unread;
                break;
            }
            // A copied folder's notes of another station's rows, or of rows noted before a station
            // had a name, are the notes of the folder it is a copy of: that station writes them
            // from its own. They go aside once, named for what they are. A note that names its
            // place is this station's own where the place is.
            QString unsure;
            const PlaceIs placeIs =
                !n->Place.isEmpty() && shared_ ? JudgePlace(n->Place, piece, unsure) : PlaceIs::Own;
            // A place this station cannot tell is its own: its notes stay until the operator has
            // them written here.
            if (placeIs == PlaceIs::Unsure) {
                if (!TakenOver(n->Place, unsure)) {
                    Keep(s, piece);
                    break;
                }
                n->Line = records::RowNoteLine(*n, station_, station_.isEmpty() ? place_.Text() : QString());
                n->Station = station_;
                n->Place.clear();
                piece = n->Line;
            }
            if (placeIs == PlaceIs::Another ||
                (n->Place.isEmpty() && !copyOf_.isEmpty() && n->Station != station_)) {
                ++s.CopiedBy[n->Station];
                if (placeIs == PlaceIs::Another) ++s.CopiedHeld;
                PutAside(s, s.Copied, CopiedPrefix, QStringLiteral("the notes of the folder this one is a copy of"),
                         piece);
                break;
            }
            // Only the station that noted a row writes it (or drops it).
            if (!n->Station.isEmpty() && n->Station != station_) {
                others_[n->Station].Add(n->Row);
                Keep(s, piece);
                break;
            }
            const Judged judged = StateOf(*n);
            switch (judged.State) {
            case RecordState::Written:
                batchBytes_ += piece.size();
                batch_ << Due{piece, std::move(n->Row)};
                if (batch_.size() >= BatchRows || batchBytes_ >= BatchBytes) Flush(s);
                break;
            case RecordState::Unknown:
                waiting_[QDir::toNativeSeparators(judged.Unread)].Add(n->Row);
                waitingAll_.Add(n->Row);
                Keep(s, piece);
                break;
            case RecordState::NotWritten:
                qCInfo(RecordsLog).noquote() << "a noted database row is dropped:" << judged.Why;
                break;
            }
            break;
        }
        }
    }
    // A file that stays as it was keeps its rows waiting too.
    if (s.Failure.isEmpty()) {
        Flush(s);
    } else {
        batch_.clear();
        batchBytes_ = 0;
    }
    const QString name = QFileInfo(path).fileName();
    const QString aside = s.Aside.fileName();
    if (s.Failure.isEmpty() && s.Aside.isOpen() &&
        (!s.Aside.flush() || ::fsync(s.Aside.handle()) != 0))
        s.Failure = "the lines that cannot be read could not be set aside (" + ErrnoText(errno) + ")";
    s.Aside.close();
    const QString copied = s.Copied.fileName();
    if (s.Failure.isEmpty() && s.Copied.isOpen() && (!s.Copied.flush() || ::fsync(s.Copied.handle()) != 0))
        s.Failure = "the notes of the folder this one is a copy of could not be set aside (" + ErrnoText(errno) + ")";
    s.Copied.close();
    // The file is written anew only once what goes aside stands in a file of its own.
    if (s.Failure.isEmpty()) {
        if (s.Keeps) {
            if (!s.Out.commit()) s.Failure = "it could not be written anew (" + s.Out.errorString() + ")";
        } else if (!QFile::remove(path)) {
            s.Failure = "it could not be removed";
        }
    }
    if (!s.Failure.isEmpty()) {
        if (s.Keeps) s.Out.cancelWriting();
        if (!aside.isEmpty()) QFile::remove(aside);
        if (!copied.isEmpty()) QFile::remove(copied);
        // A row written from it above is written again, over itself, when it is next settled.
        QString what = QString("\"%1\" (rows of saved stones that the results database may lack) stays as it "
                               "was: %2.")
                           .arg(name, s.Failure);
        if (s.Unread > 0)
            what += s.Unread == 1 ? QStringLiteral(" 1 line of it could not be read; its row was not written.")
                                  : QString(" %1 lines of it could not be read; their rows were not written.")
                                        .arg(s.Unread);
        return TellNotesKept(st_, what);
    }
    if (!copied.isEmpty()) {
        copiedInto_ << QFileInfo(copied).fileName();
        for (auto it = s.CopiedBy.cbegin(); it != s.CopiedBy.cend(); ++it) copiedBy_[it.key()] += it.value();
        copiedHeld_ += s.CopiedHeld;
    }
    if (s.Unread == 0) return;
    const QString what = s.Unread == 1
                             ? QString(
                                   "1 line of \"%1\" (a row of a saved stone that the results database may "
                                   "lack) could not be read.")
                                   .arg(name)
                             : QString(
                                   "%1 lines of \"%2\" (rows of saved stones that the results database may "
                                   "lack) could not be read.")
                                   .arg(s.Unread)
                                   .arg(name);
    TellSetAside(st_, what + QString(" Set aside in \"%1\" beside it; %2 not written.")
                                 .arg(QFileInfo(aside).fileName(), s.Unread == 1
                                                                       ? QStringLiteral("its row was")
                                                                       : QStringLiteral("their rows were")));
}

void Settlement::Finish() {
    if (shown_.isValid()) st_.View().ShowBusy(QString());
    if (!copiedInto_.isEmpty()) {
        int count = 0;
        QStringList by;
        for (auto it = copiedBy_.cbegin(); it != copiedBy_.cend(); ++it) {
            count += it.value();
            const QString whom = it.key().isEmpty() ? QStringLiteral("before a station had a name")
                                                    : QString("by the station \"%1\"").arg(it.key());
            by << (copiedBy_.size() == 1 ? whom : QString("%1 (%2)").arg(whom).arg(it.value()));
        }
        QStringList files;
        for (const QString& f : copiedInto_) files << "\"" + f + "\"";
        const bool one = count == 1;
        // Notes the first folder holds still are that folder's to write, and the copies here may go;
        // of any other this station cannot tell whether that station runs on.
        const QString after =
            copiedHeld_ == count
                ? QStringLiteral(", which may be removed.")
                : QString(
                      ". If no station runs with \"%1\" any more (this folder was moved here from it), "
                      "\"station=%1\" under [database] in station.ini takes its name back, and the file "
                      "renamed to a name that begins \"pending_rows-kept-\" then has %2 written.")
                      .arg(copyOf_, one ? QStringLiteral("it") : QStringLiteral("them"));
        const QString text =
            QString(
                "This program folder was copied (or brought) from %1: %2 that "
                "it holds (noted %3) %4 that folder's, whose station writes %5 from its own notes. This "
                "station does not write %5: %6 moved to %7 beside \"%8\"")
                .arg(copyOf_.isEmpty() ? copiedFrom_
                                       : QString("the folder of the station \"%1\"").arg(copyOf_),
                     one ? QStringLiteral("the note of the row of a saved stone")
                         : QString("the notes of %1 rows of saved stones").arg(count),
                     by.join(", "), one ? QStringLiteral("is") : QStringLiteral("are"),
                     one ? QStringLiteral("it") : QStringLiteral("them"),
                     one ? QStringLiteral("it was") : QStringLiteral("they were"), files.join(", "),
                     NotesName) +
            after;
        qCWarning(RecordsLog).noquote() << text;
        st_.Ask().Message(text, NotesTitle, PromptIcon::Warning);
    }
    if (!waiting_.isEmpty()) {
        const int count = waitingAll_.Count();
        QStringList files;
        for (auto it = waiting_.cbegin(); it != waiting_.cend(); ++it) {
            qCWarning(RecordsLog).noquote()
                << "the noted database rows of" << it.value().Count() << "saved stones wait: their data file"
                << it.key() << "cannot be read";
            files << "\"" + it.key() + "\"";
        }
        if (!st_.records.RowNotesWaitingReported) {
            st_.records.RowNotesWaitingReported = true;
            st_.Ask().Message(
                (count == 1 ? QString("The row of 1 saved stone waits for its data file %1, which cannot be read "
                                      "now. It is written to the results database once the file can be read.")
                            : QString("The rows of %1 saved stones wait for their data file %2, which cannot be "
                                      "read now. They are written to the results database once it can be read.")
                                  .arg(count))
                    .arg(files.join(", ")),
                NotesTitle, PromptIcon::Warning);
        }
    }
    if (added_ > 0)
        st_.Ask().Message(added_ == 1 ? QString("1 stone saved in the data file had no row in the results "
                                                 "database; its row was written now.")
                                       : QString("%1 stones saved in the data file had no row in the results "
                                                 "database; their rows were written now.")
                                             .arg(added_),
                          NotesTitle, PromptIcon::Information);
    if (databaseFailed_ && !databaseError_.isEmpty())
        st_.Ask().Message(
            (left_.Count() == 1 ? QString("The results database could not take the row of 1 saved stone that "
                                          "it lacks: %1\nIt is written at a later save or start.")
                                : QString("The results database could not take the rows of %1 saved stones "
                                          "that it lacks: %2\nThey are written at a later save or start.")
                                      .arg(left_.Count()))
                .arg(databaseError_),
            NotesTitle, PromptIcon::Warning);
    if (!others_.isEmpty()) {
        int count = 0;
        QStringList names;
        for (auto it = others_.cbegin(); it != others_.cend(); ++it) {
            count += it.value().Count();
            names << (others_.size() == 1 ? QString("\"%1\"").arg(it.key())
                                          : QString("\"%1\" (%2)").arg(it.key()).arg(it.value().Count()));
        }
        const bool one = count == 1, oneStation = others_.size() == 1;
        const QString text =
            QString(one ? "The row of " : "The rows of ") + SavedStones(count) + (one ? " was" : " were") +
            " noted by " + (oneStation ? "the station " : "the stations ") + names.join(", ") +
            ", not by this one (" +
            (station_.isEmpty() ? QStringLiteral("which has no name") : "\"" + station_ + "\"") + "). " +
            (one ? "Its note stays as it is for " : "Their notes stay as they are for ") +
            (oneStation ? "that station" : "those stations") + "; this station does not write " +
            (one ? "it." : "them.");
        if (!st_.records.RowNotesOfOthersReported) {
            st_.records.RowNotesOfOthersReported = true;
            qCWarning(RecordsLog).noquote() << text;
            st_.Ask().Message(text, NotesTitle, PromptIcon::Warning);
        }
    }
}

// The notes files: "pending_rows.txt" and the files beside it that took notes it could not. The
// program folder (which may hold many files) is looked through at start-up, and at a save only
// while such files may stand there.
QStringList NotesFiles(Station& st, bool look) {
    QStringList paths{PendingPath(st)};
    if (!look && !st.records.RowNotesKeptBeside) return paths;
    const QStringList kept =
        QDir(st.ProgramFolder()).entryList({KeptPrefix + "*.txt"}, QDir::Files | QDir::Hidden, QDir::Name);
    st.records.RowNotesKeptBeside = !kept.isEmpty();
    for (const QString& name : kept) paths << st.FilePath(name);
    return paths;
}

// Settles the notes as they stand, but for `written`, the note of the row just written (at a save;
// none at start-up).
void Settle(Station& st, const QByteArray& written = {}) {
    Settlement settlement(st, written);
    const QStringList paths = NotesFiles(st, written.isEmpty());
    settlement.Expect(paths);
    for (const QString& path : paths) settlement.Settle(path);
    settlement.Finish();
}

// The data file as a note names it: by its path inside the program folder when it lies there
// (so a copied or moved folder keeps its notes), else by its whole path.
QString NotedDataFile(const Station& st, const QString& dataFile) {
    const QString folder = QDir::cleanPath(QDir(st.ProgramFolder()).absolutePath()) + '/';
    const QString file = QDir::cleanPath(QFileInfo(dataFile).absoluteFilePath());
    return file.startsWith(folder) && file.size() > folder.size() ? file.mid(folder.size()) : dataFile;
}

// The lines of a notes file but `line` (it goes when none is left); nothing changes when it cannot
// be read or written: a note whose record was never written is dropped when it is settled.
void RemoveNote(const QString& path, const QByteArray& line) {
    NoteReader in;
    QString why;
    bool missing = false;
    if (!in.Open(path, why, missing)) return;
    QSaveFile out(path);
    bool keeps = false;
    bool ok = true;
    QByteArray piece;
    for (;;) {
        const NoteReader::Got got = in.Next(piece);
        if (got == NoteReader::Got::End) break;
        if (got == NoteReader::Got::Failed) {
            ok = false;
            break;
        }
        if (got == NoteReader::Got::Line && (piece == line || piece.trimmed().isEmpty())) continue;
        if (!keeps) {
            keeps = true;
            ok = out.open(QIODevice::WriteOnly);
        }
        if (!ok || out.write(piece) != piece.size()) {
            ok = false;
            break;
        }
    }
    if (!ok) {
        if (keeps) out.cancelWriting();
        return;
    }
    if (keeps)
        out.commit();
    else
        QFile::remove(path);
}

}  // namespace

QByteArray records::NoteStoneRow(Station& st, const QString& serial, const QString& dataFile, int64_t number,
                                 const QByteArray& record) {
    ValuesWindow window = EntryValuesWindow(st);
    window.TxtEntries[6] = serial;
    // A station without a name yet names its place instead.
    const QString station = OwnStationName(st);
    const QByteArray line =
        records::RowNoteLine(NotedDataFile(st, dataFile), number, record, ValuesRowValues(st, window),
                             station, station.isEmpty() ? ValuesLinkPlace(st).Text() : QString());
    auto& rec = st.records;
    rec.RowNoteKeptIn.clear();
    rec.RowNoteNotNoted.clear();
    QString why;
    if (AppendNote(PendingPath(st), line, why)) {
        Tell(st.seams.SaveStepReached, QStringLiteral("row noted"));
        return line;
    }
    qCWarning(RecordsLog).noquote() << "the stone's database row could not be noted in" << PendingPath(st) + ":"
                                    << why;
    rec.RowNoteNotNoted = QString("\"%1\": %2").arg(NotesName, why);
    // This run's file beside the notes, or a new one.
    QString keptWhy;
    bool kept = !rec.RowNotesKeptFile.isEmpty() && AppendNote(rec.RowNotesKeptFile, line, keptWhy);
    if (!kept) {
        const QString path = FreeName(st, KeptPrefix, keptWhy);
        kept = !path.isEmpty() && AppendNote(path, line, keptWhy);
        if (kept) {
            rec.RowNotesKeptFile = path;
            rec.RowNotesKeptFileTold = false;
        }
    }
    Tell(st.seams.SaveStepReached, QStringLiteral("row noted"));
    if (kept) {
        rec.RowNoteKeptIn = rec.RowNotesKeptFile;
        rec.RowNotesKeptBeside = true;
        qCWarning(RecordsLog).noquote() << "the stone's database row is noted in" << rec.RowNotesKeptFile
                                        << "instead";
        return line;
    }
    rec.RowNoteNotNoted += QString("; a file beside it: %1").arg(keptWhy);
    qCWarning(RecordsLog).noquote() << "the stone's database row is noted nowhere: a file beside the notes:"
                                    << keptWhy;
    return {};
}

void records::DropStoneRowNote(const Station& st, const QByteArray& note) {
    if (note.isEmpty()) return;
    RemoveNote(st.records.RowNoteKeptIn.isEmpty() ? PendingPath(st) : st.records.RowNoteKeptIn, note);
}

// The save's last step: the row is written from the entry boxes as they stand, then the focus
// goes back into the Entry Window's remembered box.
// An empty note: no file took it, so the row is not written later when the database does not
// take it now.
void WriteResultDatabaseRow(Station& st, const QByteArray& note) {
    ValuesWindow window = EntryValuesWindow(st);
    auto& rec = st.records;
    if (WriteValuesRecord(st, window, !note.isEmpty())) {
        TakeEntryValuesWindow(st, window);
        Tell(st.seams.SaveStepReached, QStringLiteral("row written"));
        // This row is in; rows of earlier saves that are not follow it.
        Settle(st, note);
    } else if (note.isEmpty()) {
        const auto& e = rec.Entry.TxtEntries;
        const QString text =
            QString("The stone's row (kapan %1, lot %2, serial %3, record %4) is not in the results database and "
                    "will not be written later: no note of it could be kept (%5).")
                .arg(e[4].trimmed(), e[5].trimmed(), e[6].trimmed())
                .arg(rec.CurrentRecordNumber)
                .arg(rec.RowNoteNotNoted);
        qCWarning(RecordsLog).noquote() << text;
        st.Ask().Message(text, NotesTitle, PromptIcon::Critical);
    } else if (!rec.RowNoteKeptIn.isEmpty() && !rec.RowNotesKeptFileTold) {
        rec.RowNotesKeptFileTold = true;
        const QString text = QString("The row of the stone could not be noted in %1. It is noted in \"%2\" beside "
                                     "it instead, and written from there when the database takes it.")
                                 .arg(rec.RowNoteNotNoted, QFileInfo(rec.RowNoteKeptIn).fileName());
        qCWarning(RecordsLog).noquote() << text;
        st.Ask().Message(text, NotesTitle, PromptIcon::Warning);
    }
    if (Auto_Form7* w = st.windows.Find<Auto_Form7>()) w->BtnSave1_Click();
}

void CatchUpSavedStoneRows(Station& st) { Settle(st); }
