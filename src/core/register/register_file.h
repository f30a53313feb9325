#pragma once
// The settings register "\System\Regis.OVK": 212 lines of a label, a key, "~" and a value,
// addressed by line position. Its backup "\System\RegBACK.OVK" is a byte copy.
#include <QByteArray>
#include <array>
#include <QList>
#include <QString>
#include <QStringList>

class Station;

namespace reg {

constexpr int LineCount = 212;
// The line counts of the registers that older programs wrote: 149 lines (before the cycle file's
// line) and 211 (without the last line). Only these are brought up to date by the upgrade.
constexpr std::array<int, 2> OlderRegisterLineCounts = {149, 211};

QString RegisterPath(const Station& st);
// Sets the register's image of a line (RegisterValues, grown to hold it); the held value stays.
void SetRegisterImage(Station& st, int line, const QString& value);
QString BackupPath(const Station& st);

// Cuts a line after its first "~": the key part keeps the "~"; a line without "~" has an empty
// key part and is all value.
void SplitLine(const QString& line, QString& key, QString& value);

// The current template (line 149 names the default cycle file, which is written first when it is
// missing) and the built-in default lines written when no backup can be used.
QStringList TemplateLines(Station& st);
QStringList DefaultLines(Station& st);

// The lines as the register stores them: Windows-1252, each ended by CR LF.
QByteArray LinesToBytes(const QStringList& lines);
// Writes a file whole (its folder made when missing); false when it is read-only or the write
// failed, the file then as it was.
bool TryWrite(const QString& path, const QByteArray& bytes);

// ---- The line format without a file (no station needed) ----
// The 212 template lines as they stand (line 149 without its cycle-file path).
QStringList BaseTemplateLines();
// The lines of register bytes (CR LF, LF or CR ends), each without its end, in linear time;
// whether the last line had an end.
QStringList BytesToLines(const QByteArray& bytes, bool* endsWithLineEnd = nullptr);
// The number of lines without the empty ones at the end (they shift nothing).
int CountedLines(const QStringList& lines);
// A register of fewer lines than the template that an older program wrote whole: it ends with a
// line end and every line carries the label of its place. A file cut short fails this test.
bool OlderRegister(const QStringList& lines, int counted, bool endsWithLineEnd, const QStringList& tmpl);
// Lines that lost their "~" take the key part (label and key) of the template line of their
// place; the whole line stays their value. Returns the line numbers.
QList<int> GiveMissingKeys(QStringList& keys, const QStringList& tmpl);

// Texts of the register routines.
extern const char* const ReadOnlyText;
extern const char* const ReadOnlySaveText;
extern const char* const DefaultsText;

}  // namespace reg
