// The save's question about a data file that is missing, as the operator meets it in a message
// box: Enter answers No, so that a key pressed in a hurry makes no new, empty data file in place
// of one on a share that is away.
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "records/records_services.h"
#include "record_fixture.h"
#include "test_support.h"

TEST(MissingDataFile, EnterOnTheQuestionMakesNoNewDataFile) {
    TestStation ts;
    Station& st = *ts;
    fixtures::PrepareSaving(st);
    st.records.Entry.TxtEntries[6] = "1";
    SaveResultRecord(st);
    const QString data = st.FilePath("stones.dpf");
    ASSERT_TRUE(QFile::exists(data));
    ASSERT_TRUE(QFile::remove(data));

    // The operator presses Enter on each box as it shows.
    st.platform.Ask = std::make_unique<DialogPrompts>();
    QStringList shown;
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, &hand, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        shown << box->text();
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
    });
    hand.start(20);
    st.records.Entry.TxtEntries[6] = "2";
    SaveResultRecord(st);
    hand.stop();

    EXPECT_FALSE(QFile::exists(data));
    ASSERT_EQ(shown.size(), 2) << shown.join("\n").toStdString();
    EXPECT_TRUE(shown[0].contains("is missing, though this station has used it in this run"))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[1].startsWith("The stone was not saved in the data file")) << shown[1].toStdString();
}
