#pragma once
// The settings register "\System\Regis.OVK": 212 lines of a label, a key, "~" and a value,
// addressed by line position. Its backup "\System\RegBACK.OVK" is a byte copy.
#include <QByteArray>
#include <QString>
#include <QStringList>

class Station;

namespace reg {

constexpr int LineCount = 212;

// Lines that code addresses directly.
constexpr int OverlayStyleLine = 27;
constexpr int ResetTimeLine = 136;
constexpr int CycleFileLine = 149;
constexpr int ProgramFileLine = 150;

QString RegisterPath(const Station& st);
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

// Texts of the register routines.
extern const char* const InformationTitle;
extern const char* const ReadOnlyText;
extern const char* const ReadOnlySaveText;
extern const char* const DefaultsText;

}  // namespace reg
