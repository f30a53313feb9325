#pragma once
// Helpers shared by the result record's packer, the result text file and the save.
#include <QByteArray>
#include <QString>
#include <cstdint>

class Station;

namespace records {

// The class name of a cut or symmetry code (code - 1 in the class-name table), empty for a code
// without an entry.
QString NameOf(const Station& st, int code);
// The culet-size name of a symmetry code, empty for a code without an entry.
QString CuletSizeName(const Station& st, int code);
// The girdle thickness name of a girdle value less the girdle allowance.
QString GirdleNameFor(Station& st, double girdleValue);
// The data directory of the file definition as held, "." when that folder does not exist.
QString DirectoryText(const Station& st);
// The data file's name as the file definition gives it, blanks at its ends left off.
QString DataFileName(const Station& st);
// The backup folder: "backup_folder" of [records] in "station.ini", "zov" of the program folder by
// default.
QString BackupFolder(const Station& st);
// The data file's database twin ("<name>.mdb" beside the data file), empty when the file
// definition's name is not one plain file name.
QString TwinDatabasePath(const Station& st);
// 2008 bytes whose two line ends stand where a result record has them.
bool LooksLikeRecord(const QByteArray& bytes);
// A path `before` + the time now ("yyyyMMdd-HHmmss", then "-2", "-3", ... while one stands) +
// `after` where no file or link stands; empty when every such name is taken. Files kept aside
// under a dated name take it, so that nothing kept before is written over.
QString FreeDatedPath(const QString& before, const QString& after);

// The stone's results-database row as the save writes it (with the serial box showing `serial`),
// noted before its record goes into the data file: `dataFile`, record `number`, `record` its
// bytes. Returns the note for WriteResultDatabaseRow; empty when no file could take it.
QByteArray NoteStoneRow(Station& st, const QString& serial, const QString& dataFile, int64_t number,
                        const QByteArray& record);
// Drops the note of a record that was not written.
void DropStoneRowNote(const Station& st, const QByteArray& note);

}  // namespace records
