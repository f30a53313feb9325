/*
 * Checks how the file definition travels between comp.cfg, the window's boxes and the station's
 * definitions. A record is 40 bytes, five texts of eight characters, of which the first three are
 * typed here. Closing the window checks and stores them; a refused close keeps the window open and
 * leaves both the file and the definitions alone. The start-up load reads the same record and
 * applies the same rule for plain file names.
 */
#include <gtest/gtest.h>

#include "def_fixtures.h"

namespace {

TEST(FileDefinition, FieldsAreCutOrPaddedToEightCharacters) {
    TestStation ts(false);
    ts.WriteFile("comp.cfg", QByteArray());
    ts->core.SettingsAccess = true;
    auto* w = OpenWindow<filldef>(*ts, DefinitionWindow::filldef);
    EXPECT_EQ(ts.ReadFile("comp.cfg"), QByteArray(40, ' '));  // a new record of blanks
    EXPECT_EQ(Box(w, 0)->text(), "");                         // the 8 blanks, shown trimmed
    // The box takes more than the eight characters stored, so the cut happens on closing and not
    // while typing.
    EXPECT_EQ(Box(w, 0)->maxLength(), 15);
    TypeInto(Box(w, 0), "STONES0123");
    TypeInto(Box(w, 1), "AB");
    TypeInto(Box(w, 2), "Op\u00e9r");
    EXPECT_TRUE(w->close());
    // STONES0123 is cut to STONES01 and AB gains six blanks. The accented letter is the single
    // byte E9, so it uses one of the eight places, and four blanks follow its four-letter text.
    EXPECT_EQ(ts.ReadFile("comp.cfg"), QByteArray("STONES01AB      Op\xE9r                    ", 40));
    const auto& f = ts->definitions.FileDefinition;
    EXPECT_EQ(f.DataFileName, "STONES01");
    EXPECT_EQ(f.Company, "AB      ");
    EXPECT_EQ(f.Operator, QString::fromUtf8("Op\u00e9r    "));
}

TEST(FileDefinition, BoxesShowTheStoredTextsTrimmedAndATextStoredAsBlanksIsRefused) {
    TestStation ts(false);
    // In eights this is "OLDNAME ", " COMPANY" and "OPERATOR", so the second text has its blank in
    // front and the boxes must trim at both ends.
    const QByteArray before = QByteArray("OLDNAME  COMPANYOPERATOR                ", 40);
    ts.WriteFile("comp.cfg", before);
    ts->core.SettingsAccess = true;
    auto* w = OpenWindow<filldef>(*ts, DefinitionWindow::filldef);
    EXPECT_EQ(Box(w, 0)->text(), "OLDNAME");
    EXPECT_EQ(Box(w, 1)->text(), "COMPANY");
    EXPECT_EQ(Box(w, 2)->text(), "OPERATOR");
    // A name typed after eight blanks would keep only the blanks: refused, nothing stored.
    QPointer<QWidget> alive(w);
    // These 14 characters fit the box's limit of 15, but the first eight are all blank.
    TypeInto(Box(w, 0), "        STONES");
    EXPECT_FALSE(w->close());
    EXPECT_FALSE(alive.isNull());
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.contains("STONES"));
    EXPECT_EQ(ts.ReadFile("comp.cfg"), before);
    // Typed as an operator does, clicking into the box of a new definition: the name is kept.
    Box(w, 0)->clear();
    // The click near the right edge puts the cursor after the text. The box holds no padding
    // blanks, so the name starts at its first character.
    QTest::mouseClick(Box(w, 0), Qt::LeftButton, {}, QPoint(Box(w, 0)->width() - 4, 5));
    QTest::keyClicks(Box(w, 0), "STONES");
    EXPECT_TRUE(w->close());
    // Only the first eight bytes change; the company keeps its leading blank although its box
    // shows it trimmed.
    EXPECT_EQ(ts.ReadFile("comp.cfg"), QByteArray("STONES   COMPANYOPERATOR                ", 40));
    EXPECT_EQ(ts->definitions.FileDefinition.DataFileName, "STONES  ");
}

TEST(FileDefinition, DataFileNameMustBeOneComponent) {
    // Each name has a separator or is the parent folder, so it could lead out of the data folder.
    for (const QString bad : {"../x", "a/b", "c:\\x", "..", "a\\b"}) {
        TestStation ts(false);
        const QByteArray before = QByteArray("OLDNAME COMPANY OPERATOR                ", 40);
        ts.WriteFile("comp.cfg", before);
        ts->core.SettingsAccess = true;
        auto* w = OpenWindow<filldef>(*ts, DefinitionWindow::filldef);
        // The guarded pointer turns null if the window is destroyed, which shows whether the
        // refused close kept it alive.
        QPointer<QWidget> alive(w);
        TypeInto(Box(w, 0), bad);
        EXPECT_FALSE(w->close()) << bad.toStdString();
        EXPECT_FALSE(alive.isNull());
        EXPECT_EQ(ts.ReadFile("comp.cfg"), before);
        // The definition still has its starting value of eight blanks: opening the window does not
        // load it, and the refused close did not store it.
        EXPECT_EQ(ts->definitions.FileDefinition.DataFileName, QString(8, ' '));
        ASSERT_FALSE(ts.Prompts().History.empty());
        EXPECT_TRUE(ts.Prompts().History.back().Text.contains("plain file name"));
        TypeInto(Box(w, 0), "GOOD");
        EXPECT_TRUE(w->close());
        EXPECT_EQ(ts->definitions.FileDefinition.DataFileName, "GOOD    ");
    }
    // The signs # and ~ are allowed, while an empty name and a control character such as a tab are
    // not.
    EXPECT_TRUE(IsPlainFileName("STONES#1"));
    EXPECT_TRUE(IsPlainFileName("a~b.c"));
    EXPECT_FALSE(IsPlainFileName(""));
    EXPECT_FALSE(IsPlainFileName(QString("a") + QChar(9)));
}

TEST(FileDefinition, RecordCountAndStartUpLoad) {
    TestStation ts(false);
    // Two records at the 80-byte spacing: 120 bytes count 3; record 1 is used and kept.
    const QByteArray bytes = QByteArray("DATA1   ACME    JOHN    STD     .       ", 40) +
                             QByteArray(40, 'x') + QByteArray("DATA2   ACME    MARY    STD     .       ", 40);
    ts.WriteFile("comp.cfg", bytes);
    EditorRecord rec(recspec::FileDefinition());
    ASSERT_EQ(rec.Load(*ts, "comp.cfg", EditorRecord::Mode::ReadOnly), RecordLoad::Loaded);
    // The count is the file's length over the 40-byte record, 120 / 40 = 3, so the filler between
    // the two records is counted too.
    EXPECT_EQ(rec.Count, 3);
    DefinitionProblems problems;
    LoadFileDefinition(*ts, problems);
    EXPECT_TRUE(problems.Lines.isEmpty());
    const auto& f = ts->definitions.FileDefinition;
    EXPECT_EQ(f.DataFileName, "DATA1   ");
    EXPECT_EQ(f.Operator, "JOHN    ");
    EXPECT_EQ(f.DataDirectory, ".       ");
    // The Entry Window's file, company and operator boxes take the three values.
    const auto& boxes = ts->records.Entry.TxtEntries;
    // The entry boxes have their own order: file name in 3, company in 0, operator in 2.
    EXPECT_EQ(boxes[3], "DATA1   ");
    EXPECT_EQ(boxes[0], "ACME    ");
    EXPECT_EQ(boxes[2], "JOHN    ");
    EXPECT_EQ(boxes[1], "");
    ts->core.SettingsAccess = true;
    auto* w = ShowDefinitionWindow(*ts, DefinitionWindow::filldef);
    TypeInto(Box(w, 2), "ANN");
    w->close();
    QByteArray expected = bytes;
    // The operator is the third text, bytes 16 to 23. The filler and the second record must come
    // through the save unchanged.
    expected.replace(16, 8, "ANN     ");
    EXPECT_EQ(ts.ReadFile("comp.cfg"), expected);

    // A stored name with a folder in it is not taken.
    TestStation bad(false);
    bad.WriteFile("comp.cfg", QByteArray("..\\x    ACME    JOHN    STD     .       ", 40));
    LoadFileDefinition(*bad, problems);
    // The list was still empty after the first load, so this one line comes from the refused name.
    EXPECT_EQ(problems.Lines.size(), 1);
    EXPECT_EQ(bad->definitions.FileDefinition.DataFileName, QString(8, ' '));
}

}  // namespace
