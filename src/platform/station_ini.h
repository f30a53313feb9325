#pragma once
// "station.ini" of the program folder, read once when the station starts: every room takes its
// keys from here, so nothing else opens the file (a named pipe in its place cannot hang a reader).
// Its keys have one home, the table of station_ini_keys.cpp: their sections, the values each may
// take and their defaults. The check as the station starts, the readers' defaults and the README's
// table all come from it.
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace stationini {

// What a key's value may be.
enum class Kind {
    Text,    // any text
    Name,    // any text but an empty one
    Choice,  // one of Values, in any case (read as the table spells it)
    Whole,   // a whole number from Min to Max
    Number,  // a number from Min to Max
    Ip,      // an IP address
    Web,     // an http or https address
    Nine,    // nine characters
    File,    // a regular file (a relative one lies in the program folder)
};

struct Key {
    const char* Section;
    const char* Name;
    Kind What;
    const char* Default;      // the value used where the file sets none, or one that is not used
    const char* DefaultNote;  // what the default stands for ("the camera's own"); null for none
    const char* Does;         // what the key does, as the README's table says it
    const char* Values = nullptr;  // Choice: the values, "|" between them
    double Min = 0, Max = 0;       // Whole and Number
    // Null: a bad value is not used, and the default is. Otherwise a bad value stays for its
    // reader, which refuses it as written; this says what that leaves.
    const char* IfBad = nullptr;
};

// Every key, section by section, in the order the README's table gives them.
const std::vector<Key>& Keys();
// The key of "section/name" (exact spelling); null for none.
const Key* Find(const QString& sectionAndName);
// The default value of "section/name" (empty for a key the table does not have).
QString Default(const QString& sectionAndName);
// The README's table of the keys, in Markdown.
QString ReadmeTable();
// The default in words: "3", "empty (the SQLite file)", "0 (the camera's own)".
QString DefaultText(const Key& key);
// The values a key takes, in words ("a whole number from 1 to 60", "sim or serial"); empty for
// any text.
QString Takes(const Key& key);
// Whether the key takes the value; a choice becomes the table's spelling. folder: the program
// folder, where a relative file lies. why: what the value names where it is no file.
bool Accepts(const Key& key, QString& value, const QString& folder, QString* why);

}  // namespace stationini

class StationIni {
public:
    // Reads the folder's "station.ini". A missing file gives no values; a folder, a pipe or a file
    // too large gives no values and a problem that names it. Lines: "[section]" (a comment may
    // follow it), "key=value", and comments beginning with ";" or "#". A value is its text as
    // written (commas, blanks and backslashes in it included), the blanks around it aside, or the
    // text between double quotes (\" a quote, \\ a backslash). A line that cannot be read, or
    // that a reader may take another way (a ";" or a " #" outside quotes in its value, which may
    // start a comment; a "\" at its end, which may carry it on into the next line, and that next
    // line too), or that holds a byte that is not UTF-8, is named in a problem with the way to
    // write it. So is a section or a key that the table of keys does not have, a key before any
    // section, and a value the key may not take; each problem names its line. Of the lines that
    // set one key the last one taken counts: a problem names the value that stands in the place
    // of its line and the line that sets it, or the default where no line sets the key.
    static StationIni Read(const QString& programFolder);

    // The value of "section/key": as written, a choice as the table spells it; the table's
    // default where the file sets none or one that is not used.
    QString Value(const QString& key) const;
    // The same, with byDefault where the file sets none.
    QString Value(const QString& key, const QString& byDefault) const;
    // A whole number's or a number's value (a key of that kind).
    int Whole(const QString& key) const;
    double Number(const QString& key) const;
    // A path's value, a relative one in the program folder; empty when the value is empty.
    QString Path(const QString& key) const;
    bool Contains(const QString& key) const { return values_.contains(key); }
    // Of a key whose reader refuses a bad value (stationini::Key::IfBad: the shared database's port
    // and password file), what is said of its last line where that line is not used for its form
    // (a ";" or " #" that may start a comment, a "\" at its end or the line after one, a byte that
    // is not UTF-8, quotes not closed); empty where the key's last line is read, or no line sets it.
    // Value then gives that line's value as written, never the line above or the default: the
    // reader uses none.
    QString Unread(const QString& key) const;
    // True once Read() has looked at the file (a station made without it reads it itself).
    bool WasRead() const { return read_; }
    // What could not be read or used, in the order of the lines (each starts with "\"station.ini\": ").
    QStringList Problems;

private:
    // A path as written, a relative one in the program folder.
    QString PathOf(const QString& value) const;
    QHash<QString, QString> values_;
    QHash<QString, QString> unread_;
    QString folder_;
    bool read_ = false;
};
