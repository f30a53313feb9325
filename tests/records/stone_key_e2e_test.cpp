// A stone's row has the key of its record: the save that replaces a stone's record in the data
// file overwrites that stone's row, and a save that adds a record adds a row, on both engines.
#include <QFile>
#include <gtest/gtest.h>

#include "base/record_file.h"
#include "base/result_record.h"
#include "record_fixture.h"
#include "base/text_files.h"
#include "records/records_services.h"
#include "records/values_statements.h"
#include "values_fixture.h"

using namespace values_test;

namespace {

class StoneKey : public ValuesFixture {
protected:
    void SetUp() override {
        ValuesFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fixtures::PrepareSaving(st);
        st.records.Entry.TxtEntries[3] = "STONES";  // as the file definition fills it
    }
    void TearDown() override {
        st.records.ValuesLink.reset();
        ValuesFixture::TearDown();
    }

    // Saves the stone as typed; a record that holds it already is replaced (Yes).
    void Save(const QString& kapan, const QString& lot, const QString& serial, const QString& company) {
        auto& e = st.records.Entry.TxtEntries;
        e[0] = company;
        e[4] = kapan;
        e[5] = lot;
        e[6] = serial;
        ts.Prompts().Answers = {PromptAnswer::Yes};
        SaveResultRecord(st);
    }
    qint64 Records() const {
        RecordFile f;
        return f.Open(st.FilePath("stones.dpf"), resultrec::RecordLength, RecordFile::Mode::ReadOnly)
                   ? f.Count()
                   : -1;
    }
    // The rows as "number company kapan|lot|serial", joined by "; ".
    std::string Rows() const {
        const TestConnection c = Connect();
        QSqlQuery q = c.Exec(
            "SELECT \"RECORDNO\", \"COMPANY\", \"KAPAN_NO\", \"lot_no\", \"SERIAL_NO\" FROM \"Values0\" "
            "ORDER BY 1");
        QStringList rows;
        while (q.next())
            rows << QString("%1 %2 %3|%4|%5")
                        .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                             q.value(3).toString(), q.value(4).toString());
        return rows.join("; ").toStdString();
    }
};

INSTANTIATE_TEST_SUITE_P(Engines, StoneKey, ::testing::Values(Engine::Sqlite, Engine::Postgres), EngineName);

}  // namespace

TEST_P(StoneKey, TheSaveThatReplacesAStonesRecordOverwritesItsRowAndANewRecordGetsANewRow) {
    struct Typed {
        QString Kapan, Lot, Serial;
    };
    struct Case {
        const char* Label;
        Typed First, Second;
        bool SameStone;  // the data file's key rule: upper case, leading blanks dropped, 7 characters
    };
    const Case cases[] = {
        {"case, a leading and a trailing blank", {"k7a", " l12", "5"}, {"K7A", "l12", "5 "}, true},
        // As the fancy report leaves the boxes: upper case, padded to a field.
        {"the report's padded boxes", {"k7a", "l12", "5"}, {"K7A     ", "L12     ", "5"}, true},
        {"the same first 7 characters", {"abcdefgh", "l", "1"}, {"ABCDEFGX", "L", "1"}, true},
        {"blanks before and after", {"  k7", "l", "01"}, {"k7  ", "l", "01"}, true},
        // Every letter a record holds, in the other case: as the data file keys it (RecordKey).
        {"a letter beyond ASCII in the other case", {"é1", "l", "1"}, {"É1", "l", "1"}, true},
        {"a sharp s and SS", {"straße", "l", "1"}, {"STRASSE", "l", "1"}, true},
        {"a sharp s counted twice in the first 7", {"straße1", "l", "1"}, {"STRASSE9", "l", "1"}, true},
        {"Windows-1252's own letters", {"šœžÿ", "l", "1"}, {"ŠŒŽŸ", "l", "1"}, true},
        {"lot and serial", {"k", "ñ", "ü"}, {"k", "Ñ", "Ü"}, true},
        // Letters whose Unicode upper case Windows-1252 lacks: stored as they stand, never as "?".
        {"a micro sign saved again", {"µ1", "LS", "7"}, {"µ1", "LS", "7"}, true},
        {"a florin sign and a micro sign in lot and serial", {"k", "ƒ", "µ"}, {"K", "ƒ", "µ"}, true},
        {"a micro sign is no \"?\"", {"?1", "l", "1"}, {"µ1", "l", "1"}, false},
        {"another letter beyond ASCII", {"é1", "l", "1"}, {"è1", "l", "1"}, false},
        {"another kapan", {"k7a", "l12", "5"}, {"k7b", "l12", "5"}, false},
        {"a blank inside", {"k 7", "l", "1"}, {"k7", "l", "1"}, false},
        {"a leading zero", {"k7", "l", "1"}, {"k7", "l", "01"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        // A new, empty data file (one the station has used does not go missing).
        QFile(st.FilePath("stones.dpf")).open(QIODevice::WriteOnly | QIODevice::Truncate);
        st.records.DataFileKeys.reset();
        Connect().Exec("DELETE FROM \"Values0\"");
        Messages().clear();
        Save(c.First.Kapan, c.First.Lot, c.First.Serial, "first");
        Save(c.Second.Kapan, c.Second.Lot, c.Second.Serial, "second");
        // The same stone saved a third time as last typed changes nothing more.
        Save(c.Second.Kapan, c.Second.Lot, c.Second.Serial, "third");
        const QString first = c.First.Kapan + "|" + c.First.Lot + "|" + c.First.Serial;
        const QString second = c.Second.Kapan + "|" + c.Second.Lot + "|" + c.Second.Serial;
        if (c.SameStone) {
            EXPECT_EQ(Records(), 1);
            // The row keeps its number and takes the texts of the last save.
            EXPECT_EQ(Rows(), ("1 third " + second).toStdString());
        } else {
            EXPECT_EQ(Records(), 2);
            EXPECT_EQ(Rows(), ("1 first " + first + "; 2 third " + second).toStdString());
        }
        // Only the replacements asked.
        std::vector<QString> asked;
        for (const auto& m : Messages()) asked.push_back(m.Text);
        EXPECT_EQ(asked.size(), c.SameStone ? 2u : 1u);
        for (const QString& text : asked) EXPECT_TRUE(text.contains("Already Exists")) << text.toStdString();
    }
}

// The key of a row, as either engine makes it of a stored text, is the key the station binds for
// that text, for every character a record holds (Windows-1252), wherever it stands in the text.
TEST_P(StoneKey, EachEngineKeysEveryCharacterOfARecordAsTheStationDoes) {
    const bool pg = GetParam() == Engine::Postgres;
    QStringList texts{"straße1", "STRASSE", "  ß", "ßßßß", "a b", " Ÿÿ ", "µƒ", "xµ1", "ƒ"};
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
        const QString c = textfile::DecodeCp1252(QByteArray(1, char(byte)));
        texts << c << "x" + c + "y";
    }
    const TestConnection c = Connect();
    QSqlQuery q(c.Db());
    ASSERT_TRUE(q.prepare("SELECT " + records::RowKeyOf("t.x", pg) + " FROM (SELECT " +
                          (pg ? QString("CAST(? AS text)") : QString("?")) + " AS x) AS t"))
        << q.lastError().text().toStdString();
    for (const QString& text : texts) {
        q.addBindValue(text);
        ASSERT_TRUE(q.exec() && q.next()) << q.lastError().text().toStdString();
        EXPECT_EQ(q.value(0).toString().toStdString(), records::RowKeyText(text).toStdString())
            << "\"" << text.toStdString() << "\"";
        // That is the data file's key of the text, the blanks at its end aside.
        QString recordKey = RecordKey(text);
        while (recordKey.endsWith(' ')) recordKey.chop(1);
        EXPECT_EQ(q.value(0).toString().toStdString(), recordKey.toStdString())
            << "\"" << text.toStdString() << "\"";
        q.finish();
    }
}

// Rows stored before under the former rule stay as they are; the save that replaces the stone's
// record takes the row of the stone's key among them, the lowest of its number.
TEST_P(StoneKey, StoredRowsStayAsTheyAreAndTheStonesOwnRowIsTheOneOverwritten) {
    std::vector<std::pair<QString, QString>> own;
    if (GetParam() == Engine::Postgres) own.push_back({"station", OwnStationName()});
    auto with = [&](const QString& company) {
        auto more = own;
        more.push_back({"COMPANY", company});
        return more;
    };
    PutRow(1, "STONES", "k7a", "l12", "5", with("stone"));
    PutRow(2, "STONES", "K7A     ", "L12     ", "5", with("stone padded"));
    PutRow(3, "STONES", "k7ab", "l12", "5", with("another stone"));
    Save("K7A", " l12", "5 ", "saved");
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(Rows(),
              "1 saved K7A| l12|5 ; 2 stone padded K7A     |L12     |5; 3 another stone k7ab|l12|5");
    EXPECT_TRUE(Messages().empty());
}
