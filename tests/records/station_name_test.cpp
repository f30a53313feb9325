// Whose a kept station name is, judged by what a copy cannot carry: the machine's id and the
// program folder's own device and inode number. A host name and a path prove nothing. These cases
// need no database, so a slip in the judgement shows wherever the tests run.
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

#include "records/station_name.h"

using records::JudgeKeptName;
using records::KeptNameIs;
using records::KeptStationName;
using records::StationPlace;

namespace {

const char* VerdictName(KeptNameIs v) {
    switch (v) {
    case KeptNameIs::Here: return "Here";
    case KeptNameIs::Moved: return "Moved";
    case KeptNameIs::Copied: return "Copied";
    case KeptNameIs::Elsewhere: return "Elsewhere";
    case KeptNameIs::Unplaced: return "Unplaced";
    }
    return "?";
}

}  // namespace

TEST(StationNameJudged, AMoveIsTakenOverOnlyWhereTheMachineAndTheFoldersInodeProveIt) {
    // The folder the name was made in (it holds the name where a case says so) and the place the
    // kept file records: machine "machine-a", host "vm", device 2049, inode 1000.
    QTemporaryDir first;
    ASSERT_TRUE(first.isValid());
    const QString name = "vm:0123456789ab";
    const StationPlace made{"vm", "machine-a", first.path(), "2049:1000"};
    const QString elsewhere = first.path() + "-copy";
    struct Case {
        const char* Label;
        StationPlace Here;
        bool FirstHoldsName;
        KeptNameIs Verdict;
        std::optional<StationPlace> MadeAt = std::nullopt;  // other than `made`
    };
    const Case cases[] = {
        {"the place it was made", {"vm", "machine-a", first.path(), "2049:1000"}, true, KeptNameIs::Here},
        {"the host renamed", {"vm-2", "machine-a", first.path(), "2049:1000"}, true, KeptNameIs::Moved},
        {"the folder renamed within its file system",
         {"vm", "machine-a", elsewhere, "2049:1000"},
         false,
         KeptNameIs::Moved},
        {"its file system mounted again under a new device number",
         {"vm", "machine-a", first.path(), "2063:1000"},
         true,
         KeptNameIs::Moved},
        {"a copy beside the first folder, which holds the name",
         {"vm", "machine-a", elsewhere, "2049:2000"},
         true,
         KeptNameIs::Copied},
        {"a copy whose first folder was removed (two copies, or a move by copy and removal)",
         {"vm", "machine-a", elsewhere, "2049:2000"},
         false,
         KeptNameIs::Elsewhere},
        {"a folder put in the first one's place (restored, or copied back)",
         {"vm", "machine-a", first.path(), "2049:3000"},
         true,
         KeptNameIs::Elsewhere},
        {"the same inode number on another device at another path",
         {"vm", "machine-a", elsewhere, "2063:1000"},
         false,
         KeptNameIs::Elsewhere},
        // All of the place but the machine's id as kept: an id missing or new at each boot (or the
        // disk copied whole to another computer, which nothing here tells from it).
        {"a machine id known on one side only",
         {"vm", "", first.path(), "2049:1000"},
         true,
         KeptNameIs::MachineIdDiffers},
        {"a machine id made anew, all else as kept",
         {"vm", "machine-b", first.path(), "2049:1000"},
         true,
         KeptNameIs::MachineIdDiffers},
        {"a machine id made anew, under another host name",
         {"vm-2", "machine-b", first.path(), "2049:1000"},
         true,
         KeptNameIs::Elsewhere},
        // A boot that makes the id anew numbers a btrfs subvolume, an LVM volume or an overlay
        // anew too.
        {"a machine id made anew, the file system mounted again under a new device number",
         {"vm", "machine-b", first.path(), "2063:1000"},
         true,
         KeptNameIs::MachineIdDiffers},
        {"a machine id made anew, the file system mounted again, the folder's inode another",
         {"vm", "machine-b", first.path(), "2063:3000"},
         true,
         KeptNameIs::Elsewhere},
        {"a machine id made anew, the folder renamed",
         {"vm", "machine-b", elsewhere, "2049:1000"},
         false,
         KeptNameIs::Elsewhere},
        {"a machine id made anew, a folder put in the first one's place",
         {"vm", "machine-b", first.path(), "2049:3000"},
         true,
         KeptNameIs::Elsewhere},
        {"a kept place without the folder's inode",
         {"vm", "machine-a", first.path(), "2049:1000"},
         true,
         KeptNameIs::Elsewhere,
         StationPlace{"vm", "machine-a", first.path(), ""}},
        // A system that keeps no machine id: the host name is all that tells computers apart.
        {"no machine id on either side, the same host",
         {"vm", "", first.path(), "2049:1000"},
         true,
         KeptNameIs::Here,
         StationPlace{"vm", "", first.path(), "2049:1000"}},
        {"no machine id on either side, another host",
         {"pc", "", first.path(), "2049:1000"},
         true,
         KeptNameIs::Elsewhere,
         StationPlace{"vm", "", first.path(), "2049:1000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        QFile::remove(QDir(first.path()).filePath("station_name.txt"));
        if (c.FirstHoldsName) {
            QFile f(QDir(first.path()).filePath("station_name.txt"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write((name + "\nhost=vm\n").toUtf8());
        }
        KeptStationName kept;
        kept.Name = name;
        kept.MadeAt = c.MadeAt.value_or(made);
        QString where;
        EXPECT_STREQ(VerdictName(JudgeKeptName(kept, c.Here, where)), VerdictName(c.Verdict));
        EXPECT_TRUE(where.contains(QDir::toNativeSeparators(kept.MadeAt->Folder))) << where.toStdString();
        if (c.Here.Machine == "machine-b")
            EXPECT_TRUE(where.contains("another computer")) << where.toStdString();
        // What a note of the place is to it: this place's wherever the name would be.
        const bool own = c.Verdict == KeptNameIs::Here || c.Verdict == KeptNameIs::Moved ||
                         c.Verdict == KeptNameIs::MachineIdDiffers;
        EXPECT_EQ(c.Here.TakesAsItsOwn(*kept.MadeAt), own);
        // A connection calls itself after its place: the same wherever the place is proven the same
        // (but for a changed path), never on another computer or in a copy.
        if (c.Verdict == KeptNameIs::Here)
            EXPECT_EQ(kept.MadeAt->Tag().toStdString(), c.Here.Tag().toStdString());
        if (c.Verdict == KeptNameIs::Elsewhere || c.Verdict == KeptNameIs::Copied)
            EXPECT_NE(kept.MadeAt->Tag().toStdString(), c.Here.Tag().toStdString());
    }
}

TEST(StationNameJudged, ANameThatSaysNothingOfItsPlaceProvesNothing) {
    QTemporaryDir first;
    ASSERT_TRUE(first.isValid());
    const StationPlace here{"vm", "machine-a", first.path() + "-copy", "2049:2000"};
    QString where;
    KeptStationName alone;
    alone.Name = "bench-7";
    EXPECT_EQ(JudgeKeptName(alone, here, where), KeptNameIs::Unplaced);
    // A name an earlier version made of the host and the folder: the folder it names holds it.
    KeptStationName former;
    former.Name = "vm:" + first.path();
    QFile f(QDir(first.path()).filePath("station_name.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write((former.Name + "\n").toUtf8());
    f.close();
    EXPECT_EQ(JudgeKeptName(former, here, where), KeptNameIs::Copied);
    ASSERT_TRUE(QFile::remove(f.fileName()));
    EXPECT_EQ(JudgeKeptName(former, here, where), KeptNameIs::Elsewhere);
}

TEST(StationNameJudged, ThePlaceIsReadFromTheMachinesIdAndTheFoldersInode) {
    QTemporaryDir folder, ids;
    ASSERT_TRUE(folder.isValid() && ids.isValid());
    const QString idFile = QDir(ids.path()).filePath("machine-id");
    QFile f(idFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0123456789abcdef0123456789abcdef\n");
    f.close();
    struct stat sb {};
    ASSERT_EQ(::stat(QFile::encodeName(folder.path()).constData(), &sb), 0);
    const QString inode = QString("%1:%2").arg(sb.st_dev).arg(sb.st_ino);

    const StationPlace other = StationPlace::Of(folder.path(), {idFile});
    EXPECT_EQ(other.Machine, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(other.FolderId, inode);
    EXPECT_EQ(other.Host, QSysInfo::machineHostName());
    EXPECT_EQ(records::PlaceMark(folder.path(), {idFile}), "0123456789abcdef0123456789abcdef:" + inode);
    // The folder as another computer (another id) sees it is not this place, whatever its path,
    // host and inode; as this computer sees it again, it is.
    if (!records::MachineId().isEmpty()) EXPECT_FALSE(other.SameAs(StationPlace::Of(folder.path())));
    EXPECT_TRUE(other.SameAs(StationPlace::Of(folder.path(), {idFile})));
    EXPECT_TRUE(records::PlaceMark(folder.path() + "/missing", {idFile}).isEmpty());
}

// The machine's id as the system keeps it: systemd's file, then D-Bus's; each trimmed; an empty
// file, a first boot's "uninitialized" or a file that cannot be read names no computer.
TEST(StationNameJudged, TheMachinesIdIsReadFromSystemdsFileThenDBuss) {
    QTemporaryDir ids;
    ASSERT_TRUE(ids.isValid());
    const QString etc = QDir(ids.path()).filePath("etc-machine-id");
    const QString dbus = QDir(ids.path()).filePath("dbus-machine-id");
    const QByteArray a = "0123456789abcdef0123456789abcdef", b = "fedcba9876543210fedcba9876543210";
    struct Case {
        const char* Label;
        std::optional<QByteArray> Etc, Dbus;  // none: no file
        QByteArray Id;
        bool DbusIsFolder = false;
    };
    const Case cases[] = {
        {"both, differing (systemd's made anew, D-Bus's a copied file)", a + "\n", b + "\n", a},
        {"both the same", a + "\n", a + "\n", a},
        {"systemd's alone", a + "\n", std::nullopt, a},
        {"D-Bus's alone", std::nullopt, b + "\n", b},
        {"systemd's empty", "", b + "\n", b},
        {"systemd's blank lines", " \n\n", b + "\n", b},
        {"systemd's on a first boot", "uninitialized\n", b + "\n", b},
        {"blanks round the id", "  " + a + " \r\n", b, a},
        {"neither", std::nullopt, std::nullopt, ""},
        {"both empty", "", "", ""},
        {"both on a first boot", "uninitialized\n", "uninitialized", ""},
        {"systemd's empty, D-Bus's a folder", "", std::nullopt, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        QFile::remove(etc);
        QFile::remove(dbus);
        QDir().rmdir(dbus);
        for (const auto& [path, bytes] : {std::pair{etc, c.Etc}, std::pair{dbus, c.Dbus}}) {
            if (!bytes) continue;
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(*bytes);
        }
        if (c.DbusIsFolder) ASSERT_TRUE(QDir().mkdir(dbus));
        EXPECT_EQ(records::MachineId({etc, dbus}).toStdString(), c.Id.toStdString());
        EXPECT_EQ(StationPlace::Of(ids.path(), {etc, dbus}).Machine.toStdString(), c.Id.toStdString());
    }
    EXPECT_EQ(records::SystemMachineIdFiles(), (QStringList{"/etc/machine-id", "/var/lib/dbus/machine-id"}));
}
