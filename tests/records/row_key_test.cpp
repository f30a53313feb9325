// A row's key follows the data file's key rule (RecordKey) for every character a record holds
// (Windows-1252): two texts are one stone's key by one rule exactly when they are by the other.
#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

#include "base/text_files.h"
#include "test_paths.h"
#include "records/records_services.h"
#include "records/stone_key.h"
#include "records/values_statements.h"

TEST(RowKey, TwoTextsAreOneStonesKeyExactlyWhenTheDataFileKeysThemAlike) {
    QStringList texts{"straße", "STRASSE", "straße1", "STRASSE9", "STRASSE", "strasse", "  SS", "ss", "ß",
                      // A micro sign and a florin sign, and their Unicode upper case that no record holds
                      // (a Greek capital Mu and a Latin capital F with hook).
                      "µ1", QString(QChar(0x39C)) + "1", "ƒ1", QString(QChar(0x191)) + "1"};
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
        const QString c = textfile::DecodeCp1252(QByteArray(1, char(byte)));
        // Alone, and after six letters (the seventh), where a sharp s is cut in two.
        texts << c << "abcdef" + c << " " + c + c;
    }
    QStringList record, row;
    for (const QString& text : texts) {
        record << RecordKey(text);
        row << records::RowKeyText(text);
    }
    for (qsizetype a = 0; a < texts.size(); ++a)
        for (qsizetype b = 0; b < texts.size(); ++b)
            ASSERT_EQ(record[a] == record[b], row[a] == row[b])
                << "\"" << texts[a].toStdString() << "\" and \"" << texts[b].toStdString() << "\": \""
                << row[a].toStdString() << "\", \"" << row[b].toStdString() << "\"";
}

// The data file's key of a text is the key of the record that stores it: every character of
// Windows-1252 keeps a code of it in its key, so the key a save looks for is the one its own record
// is found by (a micro sign's Unicode upper case, a Greek capital Mu, is stored as "?").
TEST(RowKey, TheKeyOfEveryCharacterARecordHoldsIsStoredAsItStands) {
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
        const QString c = textfile::DecodeCp1252(QByteArray(1, char(byte)));
        for (const QString& text : {c, "x" + c, c + c + c + c}) {
            const QString key = RecordKey(text);
            EXPECT_EQ(textfile::DecodeCp1252(textfile::EncodeCp1252(key)).toStdString(), key.toStdString())
                << "byte " << byte << ", \"" << text.toStdString() << "\"";
        }
    }
    // Stored before under the former upper case, a "?" stays a "?", and a micro sign is no "?".
    EXPECT_EQ(RecordKey("?1"), "?1      ");
    EXPECT_EQ(RecordKey("µ1"), "µ1      ");
    EXPECT_EQ(RecordKey("ÿƒßé"), "ŸƒSSÉ   ");
}

// The starts of a key that its rows may have (the database reads each row's start: its printable
// ASCII characters up to the first other one, of the first 7): the key, and the part before each
// place where a row of the key may hold another character first, worked out by hand.
TEST(RowKey, TheStartsOfAKeyAreWhereARowMayHoldAnotherCharacterFirst) {
    const struct {
        QString Key;
        QStringList Starts;
    } cases[] = {
        {"K20001", {"K20001"}},
        {"", {""}},
        {"S20001", {"S20001"}},
        {"A'B\\C~ ", {"A'B\\C~ "}},
        // "SS" may be a sharp s; one "S" as the seventh character may be half of one.
        {"STRASSE", {"STRASSE", "STRA"}},
        {"ABCDEFS", {"ABCDEFS", "ABCDEF"}},
        {"ABCDES", {"ABCDES"}},
        {"SSSSSSS", {"SSSSSSS", "", "S", "SS", "SSS", "SSSS", "SSSSS", "SSSSSS"}},
        // A row's first other character stands where the key's first one does, or before it.
        {"GÉRÔME1", {"GÉRÔME1", "G"}},
        {"SSÉ", {"SSÉ", "", "SS"}},
        {"µ1", {"µ1", ""}},
        // Blanks before another character are of no account in the start.
        {"AB É", {"AB É", "AB"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(records::KeyStarts(c.Key), c.Starts) << c.Key.toStdString();
        EXPECT_LE(records::KeyStarts(c.Key).size(), records::KeyStartsBound);
    }
}

// The outlines of a key that its rows may have (the database reads each row's outline: its first 7
// characters, each printable ASCII one in upper case and any other a "*"), worked out by hand: one
// where the database reads characters; where it reads bytes (7 of them, a "*" for each byte of a
// character beyond ASCII in UTF-8, a sharp s two bytes), one for each way a row may hold the key's
// "SS" as a sharp s.
TEST(RowKey, TheOutlinesOfAKeyAreTheOnesItsRowsReadAs) {
    const struct {
        QString Key;
        QStringList Characters, Bytes;
    } cases[] = {
        {"K20001", {"K20001"}, {"K20001"}},
        {"", {""}, {""}},
        {"A'B\\C~ ", {"A'B\\C~"}, {"A'B\\C~"}},
        {"ÉCLAT", {"*CLAT"}, {"**CLAT"}},
        {"É1", {"*1"}, {"**1"}},
        {"GÉRÔME1", {"G*R*ME1"}, {"G**R**M"}},
        {"µ1", {"*1"}, {"**1"}},
        {"X€", {"X*"}, {"X***"}},
        {"AB É", {"AB *"}, {"AB **"}},
        // A row's sharp s is "SS" in the key: where bytes are read it is two marks.
        {"STRASSE", {"STRASSE"}, {"STRA**E", "STRASSE"}},
        {"SSÉ", {"SS*"}, {"****", "SS**"}},
        // The seventh "S" may be the first half of a sharp s; three "S" may hold one in two places.
        {"ABCDEFS", {"ABCDEFS"}, {"ABCDEF*", "ABCDEFS"}},
        {"SSS1", {"SSS1"}, {"**S1", "S**1", "SSS1"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(records::KeyMarks(c.Key, false), c.Characters) << c.Key.toStdString();
        EXPECT_EQ(records::KeyMarks(c.Key, true), c.Bytes) << c.Key.toStdString();
    }
    // Seven "S": more ways than a look-up binds; the field is looked for without its outline.
    EXPECT_GT(records::KeyMarks("SSSSSSS", true).size(), records::KeyMarksBound);
    const records::KeyLookUp lookUp =
        records::KeyLookUpOf(true, records::KeyRule::Marks, true, {"F", "SSSSSSS", "L1", "S1"});
    EXPECT_FALSE(lookUp.Statement.contains("(\"KAPAN_NO\"")) << lookUp.Statement.toStdString();
    EXPECT_TRUE(lookUp.Statement.contains("(\"lot_no\"")) << lookUp.Statement.toStdString();
    EXPECT_EQ(lookUp.Values.size(), 1 + 2 * records::KeyMarksBound + 0);
}

// A find compares a field by the key's rule for its blanks and letters, worked out by hand: leading
// blanks of no account (as the data file's Find and the save's look-up take them), every letter a
// record holds in either case, a sharp s as "SS", the whole text with its blanks at the end.
TEST(RowKey, AFindComparesTheTextsByTheKeysRuleLeadingBlanksAside) {
    const struct {
        QStringList Stored, Given;
        bool Same;
    } cases[] = {
        {{"K7", "L1", "5"}, {"k7", "", ""}, true},
        {{"  K7", "L1", "5"}, {"k7", "", ""}, true},
        {{"K7", "L1", "5"}, {"   k7", "l1", ""}, true},
        {{"K7 ", "L1", "5"}, {"k7", "", ""}, false},
        {{"K 7", "L1", "5"}, {"k7", "", ""}, false},
        {{"É1", "là", "s"}, {" é1", "LÀ", "S"}, true},
        {{"straße", "l", "1"}, {"STRASSE", "", ""}, true},
        {{"Gérôme12", "l", "1"}, {"GÉRÔME1x", "", ""}, false},
        {{"K7", "L1", "5"}, {"k7", "l2", ""}, false},
        {{"K7", "L1", "5"}, {"", "", "5"}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(records::SameFindTexts(c.Stored, c.Given), c.Same)
            << c.Stored.join('|').toStdString() << " / " << c.Given.join('|').toStdString();
}

// A find looks each field given up by its key's outline, however many spellings its letters have;
// a field with more outlines than a look-up binds (a database that reads bytes, seven "S") is
// looked for by the station alone, and a find with no field left to look up reads the table a part
// at a time (no statement of its own).
TEST(RowKey, AFindLooksEachFieldUpByItsOutlineAndNoneBeyondTheBound) {
    const records::FindLookUp accented = records::FindLookUpOf(true, false, {"ééééééé", "", ""});
    EXPECT_TRUE(accented.Statement.contains("ltrim(\"KAPAN_NO\"")) << accented.Statement.toStdString();
    EXPECT_FALSE(accented.Statement.contains("\"lot_no\", ' ')")) << accented.Statement.toStdString();
    ASSERT_EQ(accented.Values.size(), records::KeyMarksBound);
    EXPECT_EQ(accented.Values[0].toString(), "*******");
    const records::FindLookUp sharp = records::FindLookUpOf(true, true, {"SSSSSSS", "L1", ""});
    EXPECT_FALSE(sharp.Statement.contains("ltrim(\"KAPAN_NO\"")) << sharp.Statement.toStdString();
    EXPECT_TRUE(sharp.Statement.contains("ltrim(\"lot_no\"")) << sharp.Statement.toStdString();
    EXPECT_EQ(sharp.Values, QVariantList(records::KeyMarksBound, "L1"));
    EXPECT_TRUE(records::FindLookUpOf(true, true, {"SSSSSSS", "", ""}).Statement.isEmpty());
}

// The scripts an administrator runs make each index as the station looks a table up by it (an
// index of another making is of no use to the station's statements).
TEST(RowKey, TheShippedScriptsMakeTheIndexesTheStationLooksUpBy) {
    for (const bool postgres : {false, true}) {
        const QString engine = postgres ? "postgresql" : "sqlite";
        for (const QString& script : {"Values0." + engine + ".sql", "Values0_indexes." + engine + ".sql"}) {
            SCOPED_TRACE(script.toStdString());
            QFile f(QString(STATION_TEST_DATA "/../../share/station/DBases/") + script);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            QStringList made;
            for (const QByteArray& line : f.readAll().split('\n'))
                if (line.startsWith("CREATE INDEX")) made << QString::fromUtf8(line.trimmed());
            QStringList want;
            for (const records::ValuesIndex& index : records::ValuesIndexes(postgres)) {
                QString statement = records::CreateIndexStatement(index) + ";";
                if (script.contains("_indexes"))
                    statement.replace("CREATE INDEX ", "CREATE INDEX IF NOT EXISTS ");
                want << statement;
            }
            EXPECT_EQ(made.join("\n").toStdString(), want.join("\n").toStdString());
        }
    }
}
