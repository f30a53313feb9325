// A folder that station.ini names is the folder used, as written.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "record_fixture.h"
#include "records/records_services.h"
#include "test_support.h"

// The shared folder named with a comma in it is the folder the data file goes into, and no other
// folder is made.
TEST(StationIniFolder, TheDataFileGoesIntoTheSharedFolderAsNamed) {
    QTemporaryDir root;
    const QString lan = root.filePath("cut to 2, regrown/co");
    ASSERT_TRUE(QDir().mkpath(lan));
    TestStation ts;
    ts.WriteFile("station.ini", ("[records]\nlan_folder=" + lan + "\n").toUtf8());
    Station& st = *ts;
    fixtures::PrepareSaving(st);
    st.definitions.GeneralSettings[42] = 1;  // the data file in the shared folder
    SaveResultRecord(st);
    EXPECT_TRUE(QFileInfo(lan + "/stones.dpf").isFile());
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"cut to 2, regrown"});
}
