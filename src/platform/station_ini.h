#pragma once
// "station.ini" of the program folder, read once when the station starts: every room takes its
// keys from here, so nothing else opens the file (a named pipe in its place cannot hang a reader).
#include <QHash>
#include <QString>
#include <QStringList>

class StationIni {
public:
    // Reads the folder's "station.ini". A missing file gives no values; a folder, a pipe or a file
    // too large gives no values and a problem that names it. Lines: "[section]" (a comment may
    // follow it), "key=value", and comments beginning with ";" or "#". A value is its text as
    // written (commas, blanks and backslashes in it included), the blanks around it aside, or the
    // text between double quotes (\" a quote, \\ a backslash). A line that cannot be read, or
    // that a reader may take another way (a ";" outside quotes in its value, which may start a
    // comment; a "\" at its end, which may carry it on into the next line, and that next line
    // too), is named in a problem with the way to write it, and its key keeps its default.
    static StationIni Read(const QString& programFolder);

    // The value of "section/key", or byDefault when the file does not set it.
    QString Value(const QString& key, const QString& byDefault = QString()) const;
    bool Contains(const QString& key) const { return values_.contains(key); }
    // True once Read() has looked at the file (a station made without it reads it itself).
    bool WasRead() const { return read_; }
    // What could not be read (each line starts with "\"station.ini\": ").
    QStringList Problems;

private:
    QHash<QString, QString> values_;
    bool read_ = false;
};
