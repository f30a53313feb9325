// Whose the copy is that stands where an owner file of this data file says its copy lies, for
// every form of owner file the station meets (its own, one of a backup stopped part way, an
// earlier version's) and what an administrator's tools or another station leave there.
#include <QString>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "records/backup_copy.h"

using records::CopyContent;
using records::CopyFound;
using records::CopyIs;
using records::DataFilePlace;
using records::WhoseCopy;

TEST(WhoseCopy, ACopyIsThisDataFilesWhileItHoldsWhatItsLastBackupLeftWhateverItsInodeOrTimes) {
    // The last backup left 3 records (6024 bytes) of CRC-32 1a2b3c4d; an earlier version noted the
    // copy's inode 812, size and change time instead.
    const CopyContent left{6024, 0x1a2b3c4d};
    const QString earlierStatus = "812:6024:1797469246.733775742";
    enum class Noted { Held, Writing, WritingByAnEarlierVersion, EarlierVersionsStatus, Nothing };
    struct Case {
        const char* Name;
        Noted How;
        bool Stands;
        int64_t Size;
        bool FirstRecords;  // its records are the data file's first records
        uint32_t Crc;
        QString Status;
        CopyIs Whose;
        const char* Cause;  // in the cause, when another's
    };
    const char* changed = "written by another program or station since";
    const char* stopped = "stopped part way";
    const std::vector<Case> cases = {
        {"nothing stands there", Noted::Held, false, 0, false, 0, "", CopyIs::Own, ""},
        {"chmod, touch or cp -a: the data file's records at the length left", Noted::Held, true, 6024, true,
         0x1a2b3c4d, "900:6024:1797470000.000000001", CopyIs::Own, ""},
        {"the same bytes, a record of the data file replaced since", Noted::Held, true, 6024, false, 0x1a2b3c4d,
         "", CopyIs::Own, ""},
        {"another station's data file of the copy's length", Noted::Held, true, 6024, false, 0x5e6f7a8b, "",
         CopyIs::Anothers, changed},
        {"the data file's records at another length", Noted::Held, true, 8032, true, 0x5e6f7a8b, "",
         CopyIs::Anothers, changed},
        {"a stopped backup that wrote nothing", Noted::Writing, true, 6024, false, 0x1a2b3c4d, "", CopyIs::Own, ""},
        {"a stopped append: part of a record after the data file's records", Noted::Writing, true, 6524, true,
         0x99999999, "", CopyIs::Own, ""},
        {"a stopped backup, another station's data file there", Noted::Writing, true, 6024, false, 0x5e6f7a8b, "",
         CopyIs::Anothers, stopped},
        {"an earlier version's stopped backup, the data file's records there", Noted::WritingByAnEarlierVersion,
         true, 8032, true, 0, "", CopyIs::Own, ""},
        {"an earlier version's stopped backup, other stones there", Noted::WritingByAnEarlierVersion, true, 8032,
         false, 0, "", CopyIs::Anothers, stopped},
        {"an earlier version's status, as it noted it", Noted::EarlierVersionsStatus, true, 6024, false, 0,
         earlierStatus, CopyIs::Own, ""},
        {"an earlier version's status, a chmod since", Noted::EarlierVersionsStatus, true, 6024, true, 0,
         "812:6024:1797479999.000000000", CopyIs::Own, ""},
        {"an earlier version's status, other stones of that length there", Noted::EarlierVersionsStatus, true,
         6024, false, 0, "977:6024:1797479999.000000000", CopyIs::Anothers, changed},
        {"nothing noted, the data file's records there", Noted::Nothing, true, 6024, true, 0, "", CopyIs::Own, ""},
        {"nothing noted, other stones there", Noted::Nothing, true, 6024, false, 0, "", CopyIs::Anothers, changed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        DataFilePlace named;
        switch (c.How) {
        case Noted::Held: named.Held = left; break;
        case Noted::Writing:
            named.Copy = "writing";
            named.Held = left;
            break;
        case Noted::WritingByAnEarlierVersion: named.Copy = "writing"; break;
        case Noted::EarlierVersionsStatus: named.Copy = earlierStatus; break;
        case Noted::Nothing: break;
        }
        CopyFound found;
        found.Stands = c.Stands;
        found.Size = c.Size;
        found.DataFilesFirstRecords = c.FirstRecords;
        found.Status = c.Status;
        found.Content = [&c] { return std::optional<CopyContent>(CopyContent{c.Size, c.Crc}); };
        QString cause;
        EXPECT_EQ(WhoseCopy(named, found, cause), c.Whose);
        if (c.Whose == CopyIs::Anothers) EXPECT_TRUE(cause.contains(c.Cause)) << cause.toStdString();
    }
    // Something other than a file stands there (a folder): not a copy to write into.
    DataFilePlace named;
    named.Held = left;
    CopyFound folder;
    folder.Stands = true;
    folder.Regular = false;
    QString cause;
    EXPECT_EQ(WhoseCopy(named, folder, cause), CopyIs::Anothers);
}
