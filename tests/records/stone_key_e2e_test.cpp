// A stone's row has the key of its record: the save that replaces a stone's record in the data
// file overwrites that stone's row, and a save that adds a record adds a row, on both engines and
// on every server encoding the station writes into (UTF8, WIN1252, SQL_ASCII); a database in an
// encoding that cannot hold a record's characters (LATIN1) is refused once, with the cure.
#include <QFile>
#include <gtest/gtest.h>
#include <algorithm>
#include <random>

#include "app/app_services.h"
#include "base/record_file.h"
#include "base/result_record.h"
#include "record_fixture.h"
#include "base/text_files.h"
#include "records/records_services.h"
#include "records/stone_key.h"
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
    // The server encodings a case runs on: the engine's one database on SQLite; on PostgreSQL
    // each encoding the station writes into, a database of its own.
    std::vector<QString> Encodings() const {
        if (GetParam() == Engine::Sqlite) return {QString()};
        return {"UTF8", "WIN1252", "SQL_ASCII"};
    }
    void On(const QString& encoding) {
        if (encoding.isEmpty()) return;
        st.records.ValuesLink.reset();
        UseEncoding(encoding);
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
        // Letters that take two bytes in UTF-8, past the seventh byte.
        {"an accented key of 7 characters or more", {"Gérôme12", "l", "1"}, {"GÉRÔME1x", "l", "1"}, true},
        {"accented keys of one first 7 bytes", {"Gérôme1", "l", "1"}, {"Gérôme2", "l", "1"}, false},
        {"a caron and a diaeresis", {"šž", "ÿl", "1"}, {"ŠŽ", "Ÿl", "1"}, true},
        {"another letter beyond ASCII", {"é1", "l", "1"}, {"è1", "l", "1"}, false},
        {"another kapan", {"k7a", "l12", "5"}, {"k7b", "l12", "5"}, false},
        {"a blank inside", {"k 7", "l", "1"}, {"k7", "l", "1"}, false},
        {"a leading zero", {"k7", "l", "1"}, {"k7", "l", "01"}, false},
    };
    for (const QString& encoding : Encodings()) {
        SCOPED_TRACE(encoding.toStdString());
        On(encoding);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Label);
            // Past the first encoding, of the keys of ASCII only the first case: the statements name
            // no other character.
            const QString all = c.First.Kapan + c.First.Lot + c.First.Serial + c.Second.Kapan + c.Second.Lot +
                                c.Second.Serial;
            if (encoding != Encodings().front() && &c != &cases[0] &&
                std::all_of(all.cbegin(), all.cend(), [](QChar ch) { return ch.unicode() < 0x80; }))
                continue;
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
            for (const QString& text : asked)
                EXPECT_TRUE(text.contains("Already Exists")) << text.toStdString();
        }
    }
}

// The start of a key that either engine reads from a stored text (on PostgreSQL in every encoding
// the station writes into) is one of the starts the station looks for the key's rows by, for every
// character a record holds wherever it stands in the text: seeded texts, each character of
// Windows-1252 alone and inside a text, and texts whose start is worked out by hand.
TEST_P(StoneKey, EachEngineReadsTheStartOfAKeyAsTheStationLooksForIt) {
    const bool pg = GetParam() == Engine::Postgres;
    const std::vector<std::pair<QString, QString>> byHand = {
        {"k7a", "K7A"},
        {"  k7a  ", "K7A"},
        {"abcdefghij", "ABCDEFG"},
        {"abcdef ghij", "ABCDEF"},
        {"Gérôme1", "G"},
        {"  gérôme", "G"},
        {"straße1", "STRA"},
        {"abcdefß", "ABCDEF"},
        {"ab cd é", "AB CD"},
        {"µ1", ""},
        {"", ""},
        {"   ", ""},
        {"a'b\\c~", "A'B\\C~"},
        {"x€", "X"},
        {"1234567€", "1234567"},
    };
    QStringList texts{"straße1", "STRASSE", "  ß", "ßßßß", "a b", " Ÿÿ ",
                      "µƒ",      "xµ1",     "ƒ",   "sß",   "SSß", "abcdeßs"};
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
        const QString c = textfile::DecodeCp1252(QByteArray(1, char(byte)));
        if (textfile::FirstWithoutCp1252Code(c).isEmpty())
            texts << c << "x" + c + "y"
                  << "abcdef" + c;
    }
    const QStringList pool{" ", "a", "s", "S", "k", "7", "-", "'", "ß", "é",
                           "É", "š", "Š", "µ", "ƒ", "€", "ÿ", "Ÿ", "~"};
    std::mt19937 random(96);
    for (int n = 0; n < 300; ++n) {
        QString text;
        for (int length = int(random() % 11); length > 0; --length)
            text += pool[qsizetype(random() % pool.size())];
        texts << text;
    }
    for (const QString& encoding : Encodings()) {
        SCOPED_TRACE(encoding.toStdString());
        On(encoding);
        const TestConnection c = Connect();
        QSqlQuery q(c.Db());
        ASSERT_TRUE(q.prepare("SELECT " + records::KeyStartOf("t.x", pg) + " FROM (SELECT " +
                              (pg ? QString("CAST(? AS text)") : QString("?")) + " AS x) AS t"))
            << q.lastError().text().toStdString();
        auto startOf = [&](const QString& text) {
            q.addBindValue(text);
            EXPECT_TRUE(q.exec() && q.next()) << q.lastError().text().toStdString();
            const QString start = q.value(0).toString();
            q.finish();
            return start;
        };
        for (const auto& [text, start] : byHand)
            EXPECT_EQ(startOf(text).toStdString(), start.toStdString()) << "\"" << text.toStdString() << "\"";
        for (const QString& text : texts) {
            const QStringList starts = records::KeyStarts(records::RowKeyText(text));
            EXPECT_LE(starts.size(), records::KeyStartsBound);
            EXPECT_TRUE(starts.contains(startOf(text)))
                << "\"" << text.toStdString() << "\": \"" << startOf(text).toStdString()
                << "\" is not one of \"" << starts.join("\", \"").toStdString() << "\"";
        }
    }
}

// A database whose server encoding cannot hold every character a record holds (LATIN1 has no "š")
// is refused when the station connects: no save fails on it, the station says once why and how to
// move the table, and the stones' rows wait; once the table stands in a UTF8 database, the next
// start writes one row a stone.
TEST_P(StoneKey, AnEncodingThatCannotHoldARecordsCharactersIsRefusedOnceWithItsCure) {
    if (GetParam() != Engine::Postgres) GTEST_SKIP() << "a SQLite file holds every character";
    On("LATIN1");
    Save("k7a", "l", "1", "first");
    Save("šk", "l", "2", "second");
    Save("K7A", "L", "1", "third");
    EXPECT_EQ(Records(), 2);
    EXPECT_EQ(Rows(), "");
    std::vector<QString> told;
    for (const auto& m : Messages())
        if (!m.Text.contains("Already Exists")) told.push_back(m.Text);
    ASSERT_EQ(told.size(), 1u);
    for (const char* said :
         {"its server encoding LATIN1 cannot hold every character a stone's record holds (\"€\", for one)",
          "writes no row into it", "ALTER DATABASE ", "createdb -O OWNER -E UTF8 -T template0",
          "pg_dump -t '\"Values0\"'"})
        EXPECT_TRUE(told[0].contains(QString::fromUtf8(said))) << said << "\n" << told[0].toStdString();
    // The table moved into a UTF8 database: the next start writes the rows that waited.
    st.records.ValuesLink.reset();
    On("UTF8");
    Messages().clear();
    Station again(ts.Folder.path(), Platform::CreateSimulated());
    WireStation(again);
    CatchUpSavedStoneRows(again);
    EXPECT_EQ(Rows(), "1 second šk|l|2; 2 third K7A|L|1");
}

// A box outside the key holding a character a record cannot hold (a Greek letter, an emoji, one of
// Windows-1252's five codes without a character) gives a row with the record's "?" in its place, on
// every encoding: a WIN1252 database takes the row, and no copy of the save holds another text.
TEST_P(StoneKey, ABoxOutsideTheKeyHoldsInItsRowWhatTheRecordHolds) {
    for (const QString& encoding : Encodings()) {
        SCOPED_TRACE(encoding.toStdString());
        On(encoding);
        QFile(st.FilePath("stones.dpf")).open(QIODevice::WriteOnly | QIODevice::Truncate);
        st.records.DataFileKeys.reset();
        Connect().Exec("DELETE FROM \"Values0\"");
        Messages().clear();
        Save("k7a", "l", "1", QString::fromUtf8("\xCE\xA9mega \xF0\x9F\x98\x80 \xC3\xA9") + QChar(0x81));
        EXPECT_EQ(Records(), 1);
        EXPECT_EQ(Rows(), "1 ?mega ? \xC3\xA9? k7a|l|1");
        EXPECT_TRUE(Messages().empty());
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
