// The house's include rules, read from the include lines of src/:
// - outside a folder, only that folder's *_services.h is included (base/ is for everyone; every
//   subsystem reaches the station through core/station.h, which alone gathers the *_state.h);
// - a window header is included only by its own folder and by app/;
// - base/ includes nothing of src/ outside base/;
// - the folders form layers: every include points to a lower room, so no two folders include
//   each other, directly or round a loop.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include "test_paths.h"

namespace {

const QString SourceRoot = QStringLiteral(STATION_TEST_DATA "/../../src");

// The rooms from the ground up. core/ is one subsystem with sub-rooms on three floors: its root
// (the station, its state and the small services everyone calls), register/ and machine/ low;
// commands/ and window/ (the main window) near the top.
const QStringList Floors = {
    "base",       "platform", "core",          "core/register", "core/machine", "definitions",
    "stonemodel", "display",  "measurement",   "records",       "mapping3d",    "marking",
    "reports",    "bruting",  "core/commands", "core/window",   "app",
};

struct Include {
    QString From;  // path under src/
    QString To;    // the path the include line names
    int Line = 0;
};

QString Subsystem(const QString& path) { return path.section('/', 0, 0); }

// The room of a path: core's sub-rooms stand alone, every other folder is one room.
QString Room(const QString& path) {
    const QStringList parts = path.split('/');
    if (parts.size() > 2 && parts[0] == "core") return parts[0] + "/" + parts[1];
    return parts[0];
}

QString FileName(const QString& path) { return path.section('/', -1); }

std::vector<Include> ReadIncludes() {
    static const QRegularExpression includeLine(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<Include> result;
    QDirIterator it(SourceRoot, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    const QDir root(SourceRoot);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
        const QString from = root.relativeFilePath(file);
        int lineNo = 0;
        while (!f.atEnd()) {
            ++lineNo;
            const auto m = includeLine.match(QString::fromUtf8(f.readLine()));
            // Only paths of src/ (a folder first); local Qt or system headers are not ours.
            if (m.hasMatch() && m.captured(1).contains('/') &&
                QFile::exists(SourceRoot + "/" + m.captured(1)))
                result.push_back({from, m.captured(1), lineNo});
        }
    }
    return result;
}

bool IsWindowHeader(const QString& path) {
    static const QRegularExpression windowClass(
        R"(class\s+\w+\s*(final\s*)?:\s*public\s+Q(Widget|Dialog|MainWindow|Frame|GroupBox|Label|AbstractScrollArea)\b)");
    QFile f(SourceRoot + "/" + path);
    return path.endsWith(".h") && f.open(QIODevice::ReadOnly) &&
           windowClass.match(QString::fromUtf8(f.readAll())).hasMatch();
}

// core/station.h gathers every subsystem's state; a state header holds values only.
bool IsStationGatheringState(const Include& inc) {
    return inc.From == "core/station.h" && FileName(inc.To) == Subsystem(inc.To) + "_state.h";
}

QString Where(const Include& inc) {
    return inc.From + ":" + QString::number(inc.Line) + " includes " + inc.To;
}

std::vector<Include> Includes() {
    static const std::vector<Include> all = ReadIncludes();
    return all;
}

TEST(IncludeRules, TheSourcesAreFound) {
    // Guards the rules below against passing on an empty tree.
    EXPECT_GT(Includes().size(), 200u) << SourceRoot.toStdString();
}

TEST(IncludeRules, OtherFoldersAreReachedOnlyThroughTheirServices) {
    QStringList faults;
    for (const Include& inc : Includes()) {
        const QString from = Subsystem(inc.From), to = Subsystem(inc.To);
        if (from == to || to == "base" || inc.To == "core/station.h") continue;
        if (FileName(inc.To).endsWith("_services.h") || IsStationGatheringState(inc)) continue;
        if (from == "app" && IsWindowHeader(inc.To)) continue;
        faults << Where(inc);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST(IncludeRules, WindowHeadersStayInTheirFolderAndApp) {
    QStringList faults;
    for (const Include& inc : Includes())
        if (Subsystem(inc.From) != Subsystem(inc.To) && Subsystem(inc.From) != "app" &&
            IsWindowHeader(inc.To))
            faults << Where(inc);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST(IncludeRules, BaseStandsOnNothingOfTheStation) {
    QStringList faults;
    for (const Include& inc : Includes())
        if (Subsystem(inc.From) == "base" && Subsystem(inc.To) != "base") faults << Where(inc);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST(IncludeRules, EveryRoomIsOnAFloor) {
    QStringList faults;
    for (const Include& inc : Includes())
        for (const QString& path : {inc.From, inc.To})
            if (!Floors.contains(Room(path))) faults << path + " (room " + Room(path) + ")";
    faults.removeDuplicates();
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST(IncludeRules, IncludesPointDownTheFloors) {
    QStringList faults;
    for (const Include& inc : Includes()) {
        const QString from = Room(inc.From), to = Room(inc.To);
        if (from == to || IsStationGatheringState(inc)) continue;
        if (Floors.indexOf(to) >= Floors.indexOf(from))
            faults << Where(inc) + "  (" + from + " -> " + to + ")";
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

}  // namespace
