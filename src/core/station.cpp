#include "core/station.h"

#include <QDir>

// The main window (core/window/): only its name, to delete it after the other windows.
class main1;

Station::Station(QString programFolder, Platform p)
    : platform(std::move(p)), programFolder_(std::move(programFolder)) {
    // A station made from a platform that did not read station.ini reads it here, once.
    if (!platform.Ini.WasRead()) {
        platform.Ini = StationIni::Read(programFolder_);
        platform.ConfigProblems << platform.Ini.Problems;
    }
}

Station::~Station() {
    // The windows hold the station: they go first, while every part of it is still whole. The
    // main window, which the others reach, goes last of them (start-up makes the panels first).
    windows.DeleteAll<main1>();
}

QString Station::FilePath(const QString& name) const {
    QString n = name;
    n.replace('\\', '/');
    while (n.startsWith('/')) n.remove(0, 1);
    return QDir(programFolder_).filePath(n);
}
