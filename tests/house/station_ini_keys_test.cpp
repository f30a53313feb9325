// Every key of station.ini that the code reads is told in the README and stands, commented out
// at its default, in the example station.ini that a new program folder gets.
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

// "section/key" of every key named in src/ as a string.
QSet<QString> KeysRead() {
    static const QRegularExpression keyText(
        R"re("((?:platform|sim_camera|programs|access|database|records|bruting|log)/[a-z_]+)")re");
    QSet<QString> keys;
    QDirIterator it(Root + "/src", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString text = ReadText(it.next());
        for (auto m = keyText.globalMatch(text); m.hasNext();) keys << m.next().captured(1);
    }
    for (const QString& room : diagnostic_log::RoomNames()) keys << "log/" + room;
    return keys;
}

}  // namespace

TEST(StationIniKeys, EveryKeyReadIsInTheReadmeAndInTheExampleFile) {
    const QSet<QString> keys = KeysRead();
    ASSERT_GT(keys.size(), 20);
    const QString readme = ReadText(Root + "/README.md");
    const QString example = ReadText(Root + "/share/station/station.ini");
    for (const QString& key : keys) {
        const QString section = key.section('/', 0, 0), name = key.section('/', 1);
        EXPECT_TRUE(readme.contains("`[" + section + "]`")) << section.toStdString();
        EXPECT_TRUE(readme.contains("`" + name + "`")) << key.toStdString();
        // In the example, under its own section.
        const qsizetype at = example.indexOf("\n[" + section + "]\n");
        ASSERT_GE(at, 0) << section.toStdString();
        const qsizetype next = example.indexOf("\n[", at + 1);
        EXPECT_TRUE(example.mid(at, next < 0 ? -1 : next - at).contains("\n;" + name + "="))
            << key.toStdString();
    }
    // The example sets nothing: every key is commented out.
    const StationIni read = [&] {
        QTemporaryDir dir;
        QFile::copy(Root + "/share/station/station.ini", dir.filePath("station.ini"));
        return StationIni::Read(dir.path());
    }();
    EXPECT_TRUE(read.Problems.isEmpty());
    for (const QString& key : keys) EXPECT_FALSE(read.Contains(key)) << key.toStdString();
}
