#pragma once
// Text files as the station stores them: Windows-1252 with CR LF line ends, written whole through
// a temporary file that is renamed over the old one.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace textfile {

QString DecodeCp1252(const QByteArray& bytes);
// Characters without a Windows-1252 code become "?".
QByteArray EncodeCp1252(const QString& text);
// The first character of text that Windows-1252 has no code for (one outside the basic plane
// whole), which EncodeCp1252 writes as "?", or one of its five codes without a character (U+0081,
// U+008D, U+008F, U+0090, U+009D: written as they stand, but no Windows-1252 text holds them and a
// WIN1252 database refuses them); empty when every character has a code.
QString FirstWithoutCp1252Code(const QString& text);
// The text as a record holds it, readable by every database encoding the station serves: each
// character that FirstWithoutCp1252Code would name is one "?".
QString AsCp1252Text(const QString& text);
// Where the bytes stop being UTF-8: the offset of the first byte that starts no character (a
// stray continuation byte, a sequence cut short, too long for its character, a surrogate or past
// U+10FFFF); -1 when they are UTF-8 throughout. Qt reads a name or a line as UTF-8 and puts
// U+FFFD in the place of such a byte, so that the text no longer names what the bytes named.
qsizetype FirstNonUtf8Byte(const QByteArray& bytes);

// The largest text file the station reads: its settings files are a few kilobytes, so anything
// larger is damaged and is refused rather than read.
constexpr qint64 MaxTextFileBytes = 1024 * 1024;

// Reads a whole regular file of at most maxBytes. The type is checked before the file can block
// (a named pipe or a device is refused, not opened for reading). False with a reason the
// operator can read.
bool ReadRegularFile(const QString& path, QByteArray& bytes, qint64 maxBytes = MaxTextFileBytes,
                     QString* error = nullptr);

// Opens a regular file with the open(2) `flags` (O_CLOEXEC is added) without blocking: a named
// pipe, a device or a folder in its place is refused, never waited on. A new file takes the
// rights the umask leaves. The descriptor comes back blocking; -1 with a reason the operator can
// read otherwise, errno kept from the failing call (EEXIST for O_EXCL on a name that stands).
int OpenRegularFile(const QString& path, int flags, QString* error = nullptr);

// Appends bytes to a regular file, made when missing; header goes first when the file is new or
// empty. A named pipe, a device or a folder in its place is refused without blocking. False with
// a reason the operator can read.
// With `synced`, the bytes are on the disk (fdatasync) before it returns true.
bool AppendRegularFile(const QString& path, const QByteArray& header, const QByteArray& bytes,
                       QString* error = nullptr, bool synced = false);
// Writes all of bytes to the open file fd, on after a short write; false with the failing write's
// reason (errno kept) otherwise.
bool WriteAll(int fd, const QByteArray& bytes, QString& why);
// Writes a whole file that only its owner may read (mode 0600 from its first byte on), through a
// temporary file renamed over the old one. False with a reason on any failure.
bool WriteOwnerOnlyAtomic(const QString& path, const QByteArray& bytes, QString* error = nullptr);
// Puts a whole file in place so that a kill or a power cut leaves either the old file or the new
// one, never a part: written aside under a name of its own, synced, renamed over `path`, and the
// folder synced. False with a reason on any failure (the old file then stands as it was).
bool WriteFileDurably(const QString& path, const QByteArray& bytes, QString* error = nullptr);
// Removes a file so that its removal outlasts a power cut (the folder synced); a file that is not
// there is removed already. False with a reason otherwise.
bool RemoveFileDurably(const QString& path, QString* error = nullptr);

// Reads the lines of a text file (CR LF, LF or CR ends; the last line may lack one). Empty lines
// are kept. False when the file cannot be read.
bool ReadLines(const QString& path, QStringList& lines, QString* error = nullptr);
// Writes the lines, each ended by CR LF, through a temporary file renamed over the old one.
bool WriteLines(const QString& path, const QStringList& lines, QString* error = nullptr);
// Whole-file forms of the same. Every reader here refuses what ReadRegularFile refuses.
bool ReadText(const QString& path, QString& text, QString* error = nullptr);
bool WriteBytesAtomic(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The comma-separated items of a line as the original's item reader takes them: quoted items
// lose their quotes, blanks around unquoted items are dropped.
QStringList SplitItems(const QString& line);
// Every item of a file, across its lines (the original read files item by item).
bool ReadItems(const QString& path, QStringList& items, QString* error = nullptr);

// The path of the file `name` in `folder`, whatever the case of its letters (files written for a
// file system that does not tell case apart): the entry of exactly that name when there is one,
// else the first entry whose name differs from it only in case; the path as named when none does.
QString PathInAnyCase(const QString& folder, const QString& name);

// The value of `key` in `[section]` of an INI file, as an INI reader with a buffer of 255
// characters delivers it: names compare without case, blanks around the value and quotes around
// it are dropped, and at most 254 characters come back. Empty when the file, the section or the
// key is missing.
QString ReadIniValue(const QString& path, const QString& section, const QString& key);

}  // namespace textfile
