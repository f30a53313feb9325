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
#include "records/values_connection.h"
#include "records/values_schema.h"
#include "records/values_statements.h"
#include "test_paths.h"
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
    // An empty data file and table, and nothing told yet.
    void Afresh() {
        QFile(st.FilePath("stones.dpf")).open(QIODevice::WriteOnly | QIODevice::Truncate);
        st.records.DataFileKeys.reset();
        Connect().Exec("DELETE FROM \"Values0\"");
        Messages().clear();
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

// The main window's view as a find sees it: what it showed while busy.
struct BusyShown : MainView {
    std::vector<QString>* shown;
    explicit BusyShown(std::vector<QString>* s) : shown(s) {}
    void ShowBusy(const QString& status) override { shown->push_back(status); }
};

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

// Each engine reads a key's outline (and, for a table of the previous version, its start) as the
// station looks for it, for every character a record holds wherever it stands in the text: seeded
// texts, each character of Windows-1252 alone and inside a text, and texts whose outline and
// start are worked out by hand (an outline where characters are read, and where bytes are).
TEST_P(StoneKey, EachEngineReadsTheOutlineOfAKeyAsTheStationLooksForIt) {
    const bool pg = GetParam() == Engine::Postgres;
    struct ByHand {
        QString Text, Outline, OutlineOfBytes, Start;
    };
    const std::vector<ByHand> byHand = {
        {"k7a", "K7A", "K7A", "K7A"},
        {"  k7a  ", "K7A", "K7A", "K7A"},
        {"abcdefghij", "ABCDEFG", "ABCDEFG", "ABCDEFG"},
        {"abcdef ghij", "ABCDEF", "ABCDEF", "ABCDEF"},
        {"Gérôme1", "G*R*ME1", "G**R**M", "G"},
        {"  gérôme", "G*R*ME", "G**R**M", "G"},
        {"straße1", "STRASSE", "STRA**E", "STRA"},
        {"abcdefß", "ABCDEFS", "ABCDEF*", "ABCDEF"},
        {"ab cd é", "AB CD *", "AB CD *", "AB CD"},
        {"éclat", "*CLAT", "**CLAT", ""},
        {"µ1", "*1", "**1", ""},
        {"", "", "", ""},
        {"   ", "", "", ""},
        {"a'b\\c~", "A'B\\C~", "A'B\\C~", "A'B\\C~"},
        {"x€", "X*", "X***", "X"},
        {"1234567€", "1234567", "1234567", "1234567"},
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
        const bool bytewise = encoding == "SQL_ASCII";
        const TestConnection c = Connect();
        for (const bool outline : {true, false}) {
            SCOPED_TRACE(outline ? "the outline" : "the start");
            QSqlQuery q(c.Db());
            const QString of = pg ? QString("CAST(? AS text)") : QString("?");
            ASSERT_TRUE(q.prepare(
                "SELECT " + (outline ? records::KeyMarksOf("t.x", pg) : records::KeyStartOf("t.x", pg)) +
                " FROM (SELECT " + of + " AS x) AS t"))
                << q.lastError().text().toStdString();
            auto read = [&](const QString& text) {
                q.addBindValue(text);
                EXPECT_TRUE(q.exec() && q.next()) << q.lastError().text().toStdString();
                const QString value = q.value(0).toString();
                q.finish();
                return value;
            };
            for (const ByHand& h : byHand)
                EXPECT_EQ(read(h.Text).toStdString(),
                          (outline ? (bytewise ? h.OutlineOfBytes : h.Outline) : h.Start).toStdString())
                    << "\"" << h.Text.toStdString() << "\"";
            for (const QString& text : texts) {
                const QString key = records::RowKeyText(text);
                const QStringList values =
                    outline ? records::KeyMarks(key, bytewise) : records::KeyStarts(key);
                // A field of more outlines than a look-up binds is looked for without one.
                if (outline && values.size() > records::KeyMarksBound) continue;
                EXPECT_LE(values.size(), outline ? records::KeyMarksBound : records::KeyStartsBound);
                EXPECT_TRUE(values.contains(read(text)))
                    << "\"" << text.toStdString() << "\": \"" << read(text).toStdString()
                    << "\" is not one of \"" << values.join("\", \"").toStdString() << "\"";
            }
        }
    }
}

// Stones whose kapan, lot and serial all begin with a character beyond ASCII: a look-up reads the
// rows of its own key's outline, not every such row (as the start of the key, which is empty for
// all of them, would).
TEST_P(StoneKey, ALookUpOfAKeyThatBeginsBeyondAsciiReadsOnlyTheRowsOfItsOutline) {
    for (const QString& encoding : Encodings()) {
        SCOPED_TRACE(encoding.toStdString());
        On(encoding);
        Connect().Exec("DELETE FROM \"Values0\"");
        std::vector<std::pair<QString, QString>> own;
        if (GetParam() == Engine::Postgres) own.push_back({"station", OwnStationName()});
        for (int n = 1; n <= 60; ++n)
            PutRow(n, "STONES", "é" + QString::number(n), "àb", n % 2 ? "ü1" : "Ü1", own);
        const bool pg = GetParam() == Engine::Postgres;
        const records::KeyLookUp lookUp = records::KeyLookUpOf(
            pg, records::KeyRule::Marks, encoding == "SQL_ASCII", {"stones", "É7", "ÀB", "ü1"});
        QVariantList values = lookUp.Values;
        if (pg) values << own[0].second;
        const TestConnection c = Connect();
        QSqlQuery q = c.Exec(lookUp.Statement, values);
        QStringList read;
        while (q.next()) read << q.value(0).toString() + " " + q.value(1).toString();
        // "é7" and none but the rows whose kapan reads "*7": no other kapan of the 60 does.
        EXPECT_EQ(read.join("; ").toStdString(), "7 é7");
    }
}

// A table the station's previous version made (its key index "Values0_RowKey" folds every letter
// in SQL) with more rows than the station builds an index for: until its administrator adds the
// station's own, a save looks a stone's row up by the index the table has (the plan reads it),
// one stone keeps one row, and the one message names the index left to the administrator. Where
// no key index stands at all, the message says that every save reads the whole table.
TEST_P(StoneKey, ATableOfThePreviousVersionKeepsItsSpeedUntilItsIndexIsAdded) {
    const bool pg = GetParam() == Engine::Postgres;
    const QString name = pg ? OwnStationName() : QString();
    {
        QFile script(QString(STATION_TEST_DATA "/records/values0_previous_version.%1.sql")
                         .arg(pg ? "postgresql" : "sqlite"));
        ASSERT_TRUE(script.open(QIODevice::ReadOnly));
        const TestConnection c = Connect();
        c.Exec("DROP TABLE \"Values0\"");
        QString statement;
        for (const QString& line : QString::fromUtf8(script.readAll()).split('\n')) {
            if (line.startsWith("--")) continue;
            statement += line + "\n";
            if (!line.trimmed().endsWith(';')) continue;
            c.Exec(statement);
            statement.clear();
        }
    }
    PutNumberedRows(records::IndexBuiltUpToRows + 1, name);
    if (pg) Connect().Exec("ANALYZE \"Values0\"");
    const qint64 rows = records::IndexBuiltUpToRows + 1;
    struct Case {
        const char* Label;
        bool RowKeyStands;
        records::KeyRule Rule;
        bool ToldWholeTable;
    };
    for (const Case& c : {Case{"its key index stands", true, records::KeyRule::EveryLetter, false},
                          Case{"no key index stands", false, records::KeyRule::Marks, true}}) {
        SCOPED_TRACE(c.Label);
        if (!c.RowKeyStands) Connect().Exec("DROP INDEX \"Values0_RowKey\"");
        st.records.ValuesLink.reset();
        Messages().clear();
        ValuesWindow stone = ValuesFixture::Stone("F", "Kapan é", "L", "S");
        stone.TxtEntries[0] = c.Label;
        ASSERT_TRUE(WriteValuesRecord(st, stone));
        ValuesWindow again = ValuesFixture::Stone("F", "KAPAN É", "l", "s");
        again.TxtEntries[0] = "again";
        ASSERT_TRUE(WriteValuesRecord(st, again));
        EXPECT_EQ(RowCount(), rows + 1);
        EXPECT_EQ(Row(rows + 1).value("COMPANY").toString().toStdString(), "again");
        EXPECT_EQ(st.records.ValuesLink->KeyRule(), c.Rule);
        // The look-up the station makes reads through the table's index.
        if (c.RowKeyStands) {
            const records::KeyLookUp lookUp =
                records::KeyLookUpOf(pg, c.Rule, false, {"F", "Kapan é", "L", "S"});
            const QString plan = Plan(Connect(), GetParam(), lookUp.Statement).join(" | ");
            EXPECT_TRUE(plan.contains("Values0_RowKey")) << plan.toStdString();
        }
        ASSERT_EQ(Messages().size(), 1u);
        const QString told = Messages()[0].Text;
        // (A shared table lacks the index of the stations' rows too.) The finds' indexes of the
        // previous version are not the ones the station finds by: until its own stand, a find reads
        // the whole table.
        const QString finds = "\"Values0_KapanMarks\", \"Values0_LotMarks\", \"Values0_SerialMarks\"";
        EXPECT_TRUE(told.contains("holds more than 20000 rows and lacks the indexes \"Values0_KeyMarks\", " + finds +
                                  (pg ? ", \"Values0_Station\"." : ".")))
            << told.toStdString();
        EXPECT_TRUE(told.contains("Until then a find of the records browser reads every row of the table"))
            << told.toStdString();
        EXPECT_EQ(told.contains("every save reads the whole table"), c.ToldWholeTable) << told.toStdString();
    }
    // The administrator runs the index script. On a shared table it keeps the previous version's
    // find indexes, which a station of that version still running finds rows by and asks for at
    // each start where they are missing; a station's own file has no such peer.
    const TestConnection c = Connect();
    ASSERT_NO_FATAL_FAILURE(RunIndexScript(c, GetParam()));
    QStringList indexes;
    QSqlQuery q = c.Exec(pg ? "SELECT indexname FROM pg_indexes WHERE tablename = 'Values0'"
                            : "SELECT name FROM sqlite_master WHERE type = 'index'");
    while (q.next())
        if (q.value(0).toString().startsWith("Values0_")) indexes << q.value(0).toString();
    for (const char* previous : {"Values0_Kapan", "Values0_Lot", "Values0_Serial"})
        EXPECT_EQ(indexes.contains(previous), pg) << previous << ": " << indexes.join(' ').toStdString();
    // The next start finds through the station's own index and says nothing more.
    st.records.ValuesLink.reset();
    Messages().clear();
    EXPECT_EQ(FindValuesRecords(st, "kapan É", "", ""), QStringList{QString::number(rows + 1)});
    EXPECT_TRUE(Messages().empty()) << Messages()[0].Text.toStdString();
    const records::FindLookUp find = records::FindLookUpOf(pg, false, {"kapan É", "", ""});
    const QString plan = Plan(c, GetParam(), find.Statement).join(" | ");
    EXPECT_TRUE(plan.contains("Values0_KapanMarks")) << plan.toStdString();
}

// The records browser's Find is blind to the case of every letter a record holds, by the station's
// own fold, on every encoding and whatever the database's locale (the README's C locale folds ASCII
// letters only): a sharp s is "SS", and a field's whole text counts, its blanks at the end included
// and its leading blanks of no account, as the save's look-up takes them. A text of more spellings
// than a find could bind ("ééééé") is found as any other.
TEST_P(StoneKey, AFindIsBlindToTheCaseOfEveryLetterOnEveryEncoding) {
    for (const QString& encoding : Encodings()) {
        SCOPED_TRACE(encoding.toStdString());
        On(encoding);
        Connect().Exec("DELETE FROM \"Values0\"");
        PutRow(1, "F", "É1", "Là", "s1");
        PutRow(2, "F", "é1", "LÀ", "S1");
        PutRow(3, "F", "e1", "là", "s1");
        PutRow(4, "F", "STRASSE", "l", "1");
        PutRow(5, "F", "straße", "L", "1");
        PutRow(6, "F", "Strasse ", "l", "1");
        PutRow(7, "F", "ÿ", "l", "1");
        PutRow(8, "F", "  é1", " là", "S1");
        PutRow(9, "F", "ÉÉÉÉÉ", "l", "1");
        PutRow(10, "F", "ééééé ", "l", "1");
        const struct {
            QString Kapan, Lot, Serial;
            QStringList Rows;
        } cases[] = {
            {"é1", "", "", {"1", "2", "8"}},
            {"É1", "là", "", {"1", "2", "8"}},
            {"   É1", " LÀ", "", {"1", "2", "8"}},
            {"e1", "", "", {"3"}},
            {"", "LÀ", "S1", {"1", "2", "3", "8"}},
            {"ééééé", "", "", {"9"}},
            {"ééééé ", "L", "", {"10"}},
            {"strasse", "", "", {"4", "5"}},
            {"STRAßE", "", "", {"4", "5"}},
            {"Ÿ", "", "", {"7"}},
            {"Ÿ", "L", "2", {}},
        };
        for (const auto& c : cases)
            EXPECT_EQ(FindValuesRecords(st, c.Kapan, c.Lot, c.Serial), c.Rows)
                << c.Kapan.toStdString() << "|" << c.Lot.toStdString() << "|" << c.Serial.toStdString();
        EXPECT_TRUE(Messages().empty());
    }
}

// Leading blanks count for none of the save's look-up, the data file's Find and the records
// browser's Find: a stone saved with blanks before its kapan and lot is the stone typed without
// them, and the other way round, for each of the three.
TEST_P(StoneKey, LeadingBlanksCountForNoneOfTheSaveTheDataFilesFindAndTheBrowsersFind) {
    const struct {
        QString Saved, Typed;  // kapan and lot as saved, then as typed
    } cases[] = {{"  k7", "K7"}, {"k7", "   K7"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Saved.toStdString() + " / " + c.Typed.toStdString());
        Afresh();
        Save(c.Saved, c.Saved, "1", "first");
        // The browser's Find lists its row.
        EXPECT_EQ(FindValuesRecords(st, c.Typed, c.Typed, "1"), QStringList{"1"});
        // The data file's Find offers its record.
        auto& e = st.records.Entry.TxtEntries;
        e[4] = c.Typed, e[5] = c.Typed, e[6] = "1";
        ts.Prompts().Answers = {PromptAnswer::No};
        FindResultRecord(st);
        ASSERT_FALSE(Messages().empty());
        EXPECT_TRUE(Messages()[0].Text.startsWith("Record_no = 1 of 1")) << Messages()[0].Text.toStdString();
        // The save's look-up: the same stone, its record and its row replaced.
        Save(c.Typed, c.Typed, "1", "second");
        EXPECT_EQ(Records(), 1);
        EXPECT_EQ(Rows(), ("1 second " + c.Typed + "|" + c.Typed + "|1").toStdString());
    }
}

// A find no index can answer (its outlines beyond what a look-up binds, on a database that reads
// bytes; or the table without a find's index) reads the whole table a part at a time, never in
// one statement that may run out of the database's time, says so on the status line while it
// lasts, and finds the rows all the same.
TEST_P(StoneKey, AFindNoIndexCanAnswerReadsTheTableAPartAtATimeAndSaysSo) {
    const bool pg = GetParam() == Engine::Postgres;
    if (pg) On("SQL_ASCII");
    const qint64 rows = 20001;  // more than one part
    PutNumberedRows(rows, pg ? "another-host:0123456789ab" : QString());
    PutRow(rows + 1, "F", "SSSSSSS", "L", "S");
    PutRow(rows + 2, "F", "sssssss", "L2", "S");
    PutRow(0, "F", " sssssss", "L2", "S");  // a row numbered 0 is read too
    std::vector<QString> shown;
    st.SetView(std::make_unique<BusyShown>(&shown));
    const auto parts = [&] {
        return std::count_if(shown.begin(), shown.end(),
                             [](const QString& s) { return s.startsWith("Finding rows in the results database"); });
    };
    if (pg) {
        // Seven "S", read as bytes: more outlines than a look-up binds.
        EXPECT_EQ(FindValuesRecords(st, "sssssss", "", ""),
                  (QStringList{"0", QString::number(rows + 1), QString::number(rows + 2)}));
        EXPECT_EQ(parts(), 2);
        EXPECT_TRUE(shown.back().isEmpty());
        // With a field the index can look up, the find reads through it.
        shown.clear();
        EXPECT_EQ(FindValuesRecords(st, "sssssss", "l2", ""), (QStringList{"0", QString::number(rows + 2)}));
        EXPECT_EQ(parts(), 0);
    }
    // The table without a find's index (left to its administrator): the find reads it in parts.
    st.records.ValuesLink.reset();
    Connect().Exec("DROP INDEX \"Values0_LotMarks\"");
    shown.clear();
    EXPECT_EQ(FindValuesRecords(st, "", "l2", "s"), (QStringList{"0", QString::number(rows + 2)}));
    EXPECT_EQ(parts(), 2);
    EXPECT_TRUE(std::any_of(Messages().begin(), Messages().end(), [](const auto& m) {
        return m.Text.contains("Until then a find of the records browser reads every row of the table");
    }));
    st.SetView(std::make_unique<MainView>());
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
        Afresh();
        Save("k7a", "l", "1", QString::fromUtf8("\xCE\xA9mega \xF0\x9F\x98\x80 \xC3\xA9") + QChar(0x81));
        EXPECT_EQ(Records(), 1);
        EXPECT_EQ(Rows(), "1 ?mega ? \xC3\xA9? k7a|l|1");
        EXPECT_TRUE(Messages().empty());
    }
}

// The File Name box, which the operator cannot type into, holding a character a record cannot hold
// (a data file named so on another computer): the save looks its row up by the text the row holds
// (the record's "?" in its place), so the stone saved again overwrites its one row, and a WIN1252
// database takes it.
TEST_P(StoneKey, TheFileNameBoxLooksTheRowUpAsTheRowHoldsIt) {
    for (const QString& encoding : Encodings()) {
        SCOPED_TRACE(encoding.toStdString());
        On(encoding);
        Afresh();
        st.records.Entry.TxtEntries[3] = QString::fromUtf8("STONES \xE2\x9C\x93");
        Save("k7a", "l", "1", "first");
        Save("k7a", "l", "1", "again");
        EXPECT_EQ(Records(), 1);
        EXPECT_EQ(Rows(), "1 again k7a|l|1");
        EXPECT_EQ(Row(1).value("FILE_NO").toString().toStdString(), "STONES ?");
        ASSERT_EQ(Messages().size(), 1u) << Messages().back().Text.toStdString();
        EXPECT_TRUE(Messages()[0].Text.startsWith("Already Exists!!")) << Messages()[0].Text.toStdString();
        st.records.Entry.TxtEntries[3] = "STONES";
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
