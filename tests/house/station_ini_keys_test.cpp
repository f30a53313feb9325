// The keys of station.ini have one home, the table of src/platform/station_ini_keys.cpp: every
// key the code reads is in it, the README's table is made from it, and the example station.ini
// that a new program folder gets holds each key, commented out at its default, under its section.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/platform_services.h"
#include "test_paths.h"

namespace {

const QString Root = QStringLiteral(STATION_TEST_DATA "/../..");

QString ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList Sections() {
    QStringList sections;
    for (const stationini::Key& k : stationini::Keys())
        if (!sections.contains(k.Section)) sections << k.Section;
    return sections;
}

// "section/key" of every key named in src/ as a string, outside the table itself.
QSet<QString> KeysRead() {
    const QRegularExpression keyText("\"((?:" + Sections().join('|') + ")/[a-z_0-9]+)\"");
    QSet<QString> keys;
    QDirIterator it(Root + "/src", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString text = ReadText(it.next());
        for (auto m = keyText.globalMatch(text); m.hasNext();) keys << m.next().captured(1);
    }
    return keys;
}

}  // namespace

TEST(StationIniKeys, EveryKeyReadIsInTheTable) {
    const QSet<QString> keys = KeysRead();
    ASSERT_GT(keys.size(), 20);
    for (const QString& key : keys) EXPECT_NE(stationini::Find(key), nullptr) << key.toStdString();
    // The rooms with a log level of their own are the table's.
    for (const QString& room : diagnostic_log::RoomNames())
        EXPECT_NE(stationini::Find("log/" + room), nullptr) << room.toStdString();
}

TEST(StationIniKeys, TheReadmesTableIsTheTableOfKeys) {
    const QString readme = ReadText(Root + "/README.md");
    const QString table = stationini::ReadmeTable();
    EXPECT_TRUE(readme.contains("\n" + table + "\n")) << "The README's station.ini table should read:\n"
                                                      << table.toStdString();
}

TEST(StationIniKeys, TheExampleFileHoldsEveryKeyCommentedOutAtItsDefaultUnderItsSection) {
    const QString example = ReadText(Root + "/share/station/station.ini");
    for (const stationini::Key& k : stationini::Keys()) {
        const qsizetype at = example.indexOf(QString("\n[%1]\n").arg(k.Section));
        ASSERT_GE(at, 0) << k.Section;
        const qsizetype next = example.indexOf("\n[", at + 1);
        EXPECT_TRUE(example.mid(at, next < 0 ? -1 : next - at).contains(QString("\n;%1=%2\n").arg(k.Name, k.Default)))
            << k.Section << "/" << k.Name;
    }
    // The example sets nothing and names nothing.
    QTemporaryDir dir;
    QFile::copy(Root + "/share/station/station.ini", dir.filePath("station.ini"));
    const StationIni read = StationIni::Read(dir.path());
    EXPECT_TRUE(read.Problems.isEmpty()) << read.Problems.join('\n').toStdString();
    for (const stationini::Key& k : stationini::Keys())
        EXPECT_FALSE(read.Contains(QString(k.Section) + "/" + k.Name)) << k.Section << "/" << k.Name;
}
