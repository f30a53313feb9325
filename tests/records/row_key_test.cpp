// A row's key follows the data file's key rule (RecordKey) for every character a record holds
// (Windows-1252): two texts are one stone's key by one rule exactly when they are by the other.
#include <QByteArray>
#include <QStringList>
#include <gtest/gtest.h>

#include "base/text_files.h"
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
