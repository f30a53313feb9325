// A row's key follows the data file's key rule (RecordKey) for every character a record holds
// (Windows-1252): two texts are one stone's key by one rule exactly when they are by the other.
#include <QByteArray>
#include <QStringList>
#include <gtest/gtest.h>

#include "base/text_files.h"
#include "records/records_services.h"
#include "records/values_statements.h"

TEST(RowKey, TwoTextsAreOneStonesKeyExactlyWhenTheDataFileKeysThemAlike) {
    QStringList texts{"straße", "STRASSE", "straße1", "STRASSE9", "STRASSE", "strasse", "  SS", "ss", "ß"};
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
