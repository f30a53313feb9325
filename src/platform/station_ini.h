#pragma once
// "station.ini" of the program folder, read once when the station starts: every room takes its
// keys from here, so nothing else opens the file (a named pipe in its place cannot hang a reader).
#include <QHash>
#include <QString>
#include <QStringList>

class StationIni {
public:
    // Reads the folder's "station.ini". A missing file gives no values; a folder, a pipe, a file
    // too large or one that is no settings file gives no values and a problem that names it.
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
