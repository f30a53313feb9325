#include <QDate>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>
#include <QVariant>
#include <algorithm>
#include <array>
#include <limits>

#include "base/text_files.h"
#include "core/core_services.h"
#include "records/database_services.h"
#include "records/records_services.h"
#include "records/station_boxes.h"
#include "records/stone_key.h"
#include "records/values_connection.h"
#include "records/values_errors.h"
#include "records/values_statements.h"

using records::BeginWrite;
using records::Column;
using records::Columns;
using records::EndWrite;
using records::FindStatement;
using records::From;
using records::HighestStatement;
using records::InsertStatement;
using records::KeyStatement;
using records::LockStatement;
using records::OwnHighestStatement;
using records::QueryError;
using records::RangeStatement;
using records::RowStatement;
using records::Run;
using records::RunOnly;
using records::TableName;
using records::UpdateStatement;

namespace {

const char* const Title = "Results database";

// What a stone saved while its row cannot be written is told: it waits in the data file.
const char* const KeptForLaterText =
    "The stone is kept in the data file; its row is written when the database takes it.";

// A database that does not answer. `later`: the stones saved meanwhile keep their rows waiting
// (false where the stone being saved has no note to wait in).
QString NotAnsweringText(const ValuesConnection& c, bool later = true) {
    return QString(
               "The results database %1 %2. Its rows are neither read nor "
               "written until it answers again.%3")
        .arg(c.Config().Describe(), c.Link().NotAnsweringWords())
        .arg(later ? QString(" The stones saved meanwhile are kept in the data file; their rows are written "
                             "once it answers.")
                   : QString());
}

// The rights on the table that a station's user needs: to read its rows, add rows and change
// them.
const char* const NeededRights[] = {"SELECT", "INSERT", "UPDATE"};

// What a right lets the user do, in words.
QString RightInWords(const QString& right) {
    if (right == "SELECT") return "read its rows";
    if (right == "INSERT") return "add rows";
    return "change rows";
}

// The rights of NeededRights that the connection's user lacks on the table (PostgreSQL), as the
// server says; empty when it holds them all or cannot say.
QStringList LackedRights(const ValuesConnection& c) {
    if (!c.Config().Postgres || !c.IsOpen()) return {};
    QSqlQuery q(c.Db());
    q.setForwardOnly(true);
    if (!q.prepare("SELECT has_table_privilege(CAST(? AS text), CAST(? AS text)), "
                   "has_table_privilege(CAST(? AS text), CAST(? AS text)), "
                   "has_table_privilege(CAST(? AS text), CAST(? AS text))"))
        return {};
    for (const char* right : NeededRights) {
        q.addBindValue(TableName);
        q.addBindValue(QLatin1String(right));
    }
    if (!q.exec() || !q.next()) {
        qCWarning(RecordsLog).noquote() << "results database" << c.Config().Describe()
                                        << ": the user's rights could not be looked up:" << QueryError(q);
        return {};
    }
    QStringList lacked;
    for (int i = 0; i < 3; ++i)
        if (!q.value(i).toBool()) lacked << QLatin1String(NeededRights[i]);
    return lacked;
}

// What the user lacks, in words: the rights on the table that the server says it lacks, else the
// right to read or write the table (PostgreSQL), or the database file (SQLite).
QString RefusalText(const ValuesDatabaseConfig& config, bool reading = false, const QStringList& lacked = {}) {
    if (config.Postgres && !lacked.isEmpty()) {
        QStringList named;
        for (const QString& right : lacked) named << right + " (to " + RightInWords(right) + ")";
        const QString list = named.size() == 1 ? named[0]
                                               : named.mid(0, named.size() - 1).join(", ") + " and " + named.last();
        return QString("its user \"%1\" lacks the right%2 %3 on the table \"Values0\"")
            .arg(config.User, named.size() == 1 ? QString() : QString("s"), list);
    }
    const QString right = reading ? "read" : "write";
    if (config.Postgres)
        return QString("its user \"%1\" lacks the right to %2 the table \"Values0\"").arg(config.User, right);
    return "this user of the computer lacks the right to " + right + " the database file";
}

// A role name as a GRANT names it: plain when PostgreSQL would read it so, else quoted.
QString RoleInStatement(const QString& role) {
    static const QRegularExpression plain("^[a-z_][a-z0-9_$]*$");
    if (plain.match(role).hasMatch()) return role;
    return "\"" + QString(role).replace('"', "\"\"") + "\"";
}

// What the operator does about a refusal: on PostgreSQL the statement that grants the station's
// user every right it needs.
QString RefusalCure(const ValuesDatabaseConfig& config) {
    if (!config.Postgres) return "Make the file writable for this user.";
    return QString("Its administrator grants them, as the owner of the table, in the database \"%1\":\r\n"
                   "GRANT SELECT, INSERT, UPDATE ON \"Values0\" TO %2;")
        .arg(config.Database, RoleInStatement(config.User));
}

// For a stone's row (`row`): whether it waits in the data file (`later`, its note), which the
// message then says.
void Report(Station& st, const ValuesConnection& c, const QString& what, const QString& error,
            bool row = false, bool later = false) {
    const bool refused = c.Link().Refused();
    // The rights are looked up before the failure closes the connection.
    const QStringList lacked = refused && !c.Link().RefusalTold() ? LackedRights(c) : QStringList();
    c.Link().Failed(error);
    // A database that does not answer is told once, until it answers again.
    if (c.Link().NotAnswering()) {
        if (c.Link().Told()) return;
        c.Link().SetTold();
        st.Ask().Message(NotAnsweringText(c, !row || later), Title, PromptIcon::Warning);
        return;
    }
    // A read refused for want of rights is told once, plainly, as a refused save is (the driver's
    // text is in the log), until the database runs a statement again.
    if (refused) {
        if (c.Link().RefusalTold()) return;
        c.Link().SetRefusalTold();
        qCWarning(RecordsLog).noquote() << "results database" << c.Config().Describe()
                                        << "refuses to be read:" << RefusalText(c.Config(), true, lacked);
        st.Ask().Message("The results database " + c.Config().Describe() + " cannot be read: " +
                             RefusalText(c.Config(), true, lacked) + ".\r\n" + RefusalCure(c.Config()) +
                             "\r\nUntil then the station shows none of its rows, and each stone saved is kept in "
                             "the data file; its row is written when the database takes it.",
                         Title, PromptIcon::Warning);
        return;
    }
    st.Ask().Message(what + " " + c.Config().Describe() + ":\r\n" + error +
                         (row && later ? QString("\r\n") + KeptForLaterText : QString()),
                     Title, PromptIcon::Warning);
}

// A stone's row the database did not take, for want of what `lacks` names: said plainly with its
// cure (the driver's own text goes only to the log), and whether the stone waits for the database.
void ReportRowNotTaken(Station& st, const ValuesConnection& c, const QString& logged, const QString& lacks,
                       const QString& cure, bool keptForLater) {
    qCWarning(RecordsLog).noquote() << "results database" << c.Config().Describe() << logged
                                    << lacks + (keptForLater ? "; the stone's row waits to be written" : "");
    QString text = "The results database " + c.Config().Describe() + " did not take the stone's row: " + lacks +
                   ".\r\n" + cure;
    if (keptForLater) text += QString("\r\n") + KeptForLaterText;
    st.Ask().Message(text, Title, PromptIcon::Warning);
}

// A write the database refused for want of rights.
void ReportRefusal(Station& st, const ValuesConnection& c, const QString& error, bool keptForLater) {
    const QStringList lacked = LackedRights(c);
    c.Link().Failed(error);
    ReportRowNotTaken(st, c, "refuses the write:", RefusalText(c.Config(), false, lacked), RefusalCure(c.Config()),
                      keptForLater);
}

// What a shared table made before the column "station" lacks, in words.
QString MissingStationColumnText() {
    return "its table \"Values0\" has no column \"station\" yet, which keeps the stations' rows apart";
}

// What the table's owner runs to add the column "station".
QString MissingStationColumnCure(const ValuesDatabaseConfig& config) {
    return QString("Its owner adds it in the database \"%1\":\r\n"
                   "ALTER TABLE \"Values0\" ADD COLUMN IF NOT EXISTS \"station\" text;")
        .arg(config.Database);
}

// A write into a shared table still without the column "station". The connection ends, so that
// the next use connects again and tries again to add the column.
void ReportMissingStationColumn(Station& st, const ValuesConnection& c, bool keptForLater) {
    c.Link().Drop();
    ReportRowNotTaken(st, c, "takes no row:", MissingStationColumnText(), MissingStationColumnCure(c.Config()),
                      keptForLater);
}

// The values of a statement about one station's rows: on a shared table the station's name
// follows them (KeyStatement, InsertStatement, UpdateStatement).
QVariantList OfThisStation(const ValuesConnection& c, QVariantList values) {
    if (c.Config().Postgres) values << c.Config().StationName;
    return values;
}

// The texts of a row's key (file, kapan, lot, serial) for the log.
QString KeyForLog(const QVariantList& keys) {
    QStringList texts;
    for (const QVariant& k : keys) texts << k.toString();
    return "(file, kapan, lot, serial: " + texts.join(", ") + ")";
}

// False when the connection did not open; the failure is told once, until it opens again. For a
// stone's row (`row`), whether it waits in the data file (`later`).
bool Opened(Station& st, const ValuesConnection& c, bool row = false, bool later = false) {
    if (c.IsOpen()) return true;
    ValuesDatabaseLink& link = c.Link();
    if (link.Told()) return false;
    link.SetTold();
    if (link.NotAnswering())
        st.Ask().Message(NotAnsweringText(c, !row || later), Title, PromptIcon::Warning);
    else
        st.Ask().Message("The results database could not be opened: " + c.Config().Describe() + ":\r\n" +
                             c.Error() + (row && later ? QString("\r\n") + KeptForLaterText : QString()),
                         Title, PromptIcon::Warning);
    return false;
}

// A row number held as text: the whole text must be a (64-bit) integer.
std::optional<int64_t> RowNumber(const QString& text) {
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

// The whole number a text begins with (blanks skipped), 0 when none.
int64_t LeadingInteger(const QString& text) {
    const QString t = text.trimmed();
    qsizetype end = 0;
    if (end < t.size() && (t[end] == '-' || t[end] == '+')) ++end;
    while (end < t.size() && t[end].isDigit() && end < 19) ++end;
    bool ok = false;
    const qlonglong n = t.left(end).toLongLong(&ok);
    return ok ? n : 0;
}

QString CellText(const QSqlRecord& row, const char* name) {
    const QVariant v = row.value(QLatin1String(name));
    return v.isNull() ? QString() : v.toString();
}

// The row of a stone's key (its file name, kapan, lot and serial as typed) among this station's
// rows, the lowest of its number (none when there is none): the database gives the rows that may
// be the stone's by the rule the table has an index for, and the station keeps the first of the
// stone's whole key. False with error when the look-up failed.
bool RowOfKey(const ValuesConnection& c, const QVariantList& key, std::optional<int64_t>& row,
              QString& error) {
    row.reset();
    const records::KeyLookUp lookUp =
        records::KeyLookUpOf(c.Config().Postgres, c.Link().KeyRule(), c.Link().Bytewise(), key);
    QSqlQuery* q = Run(c, lookUp.Statement, OfThisStation(c, lookUp.Values), error);
    if (!q) return false;
    while (!row && q->next())
        if (records::SameStone({q->value(1).toString(), q->value(2).toString(), q->value(3).toString()}, key))
            row = q->value(0).toLongLong();
    q->finish();
    return true;
}

// Overwrites this station's row numbered by the last of `values` (the row's columns but RECORDNO,
// then the number) in the write's transaction; false with error unless that one row changed.
bool OverwriteRow(const ValuesConnection& c, const QVariantList& values, QString& error) {
    QSqlQuery* q = Run(c, UpdateStatement(c.Config().Postgres), OfThisStation(c, values), error);
    if (!q) return false;
    const int changed = q->numRowsAffected();
    q->finish();
    if (changed == 1) return true;
    error = QString("overwriting row %1 of this station would have changed %2 rows; none was changed.")
                .arg(values.last().toLongLong())
                .arg(changed);
    return false;
}

// The row numbered n: an empty record when there is none, nothing when the query failed.
std::optional<QSqlRecord> ReadRow(const ValuesConnection& c, int64_t n, QString& error) {
    QSqlQuery* q = Run(c, RowStatement(), {QVariant::fromValue<qlonglong>(n)}, error);
    if (!q) return std::nullopt;
    const QSqlRecord row = q->next() ? q->record() : QSqlRecord();
    q->finish();
    return row;
}

std::optional<int64_t> NextRecordNo(const ValuesConnection& c, QString& error) {
    QSqlQuery* q = Run(c, HighestStatement(), {}, error);
    if (!q) return std::nullopt;
    const QVariant highestValue = q->next() ? q->value(0) : QVariant();
    q->finish();
    if (highestValue.isNull()) return 1;
    bool ok = false;
    const qlonglong highest = highestValue.toLongLong(&ok);
    if (!ok || highest < 0 || highest == std::numeric_limits<qlonglong>::max()) {
        error = "the highest RECORDNO \"" + highestValue.toString() + "\" cannot be counted on.";
        return std::nullopt;
    }
    return highest + 1;
}

// The first row of a statement that reads row numbers; null, with a message, when it cannot be
// read.
QSqlQuery* RowNumbersRead(Station& st, const ValuesConnection& c, const QString& statement,
                          const QVariantList& values = {}) {
    QString error;
    QSqlQuery* q = Run(c, statement, values, error);
    if (q && q->next()) return q;
    if (q) {
        error = QueryError(*q);
        q->finish();
    }
    Report(st, c, "The row numbers could not be read from", error);
    return nullptr;
}

bool ReadRange(Station& st, const ValuesConnection& c, ValuesWindow& w) {
    QSqlQuery* q = RowNumbersRead(st, c, RangeStatement());
    if (!q) return false;
    w.TotalRec = q->value(0).isNull() ? QString() : q->value(0).toString();
    w.TotalRecMin = q->value(1).isNull() ? QString() : q->value(1).toString();
    q->finish();
    return true;
}

// An entry box's text as the row holds it: an empty box is an empty text, never a missing value,
// so that a stone whose file (or lot) box is empty finds its row again by its key.
QString EntryText(const QString& box) { return box.isNull() ? QString("") : box; }
QVariant KeyValue(const QVariant& v) { return v.isNull() || v.toString().isNull() ? QVariant(QString("")) : v; }

// The row's values in table order, from the window and the station as they show them now.
QVariantList RowValues(Station& st, const ValuesWindow& w, int64_t recordNo) {
    QVariantList values;
    const QString diameter = boxes::PanelText(st, "ScDia");
    for (const Column& c : Columns) {
        switch (c.Source) {
        case From::RowNumber: values << QVariant::fromValue<qlonglong>(recordNo); break;
        case From::Entry: values << EntryText(w.TxtEntries[c.Entry]); break;
        case From::Panel:
        case From::Pixels: values << boxes::PanelText(st, c.Box); break;
        case From::Millimetres:
            values << num::ReadNumber(boxes::PanelText(st, c.Box)) * num::ReadNumber(diameter) * 0.01;
            break;
        case From::Date: values << QDate::currentDate().toString("yyyy-MM-dd"); break;
        case From::Time: values << QTime::currentTime().toString("HH:mm:ss"); break;
        case From::StartTime: values << boxes::HeldText(st, boxes::StartTime); break;
        case From::EndTime: values << st.bruting.ScEndTime; break;
        case From::ActualTime: values << st.bruting.XXT1; break;
        case From::TotalTime: values << st.bruting.XXT2; break;
        case From::ShapeId:
            values << static_cast<int>(
                st.stonemodel.Plans.ShapeType[std::clamp(st.stonemodel.PlanSlot, 0, PlanRows - 1)]);
            break;
        case From::ShapeName: values << st.definitions.CurrentShapeName; break;
        case From::CycleFile: values << boxes::HeldText(st, boxes::CycleFile); break;
        case From::ProgramFile: values << boxes::HeldText(st, boxes::ProgramFile); break;
        }
    }
    // A text holds what the stone's record holds: a character Windows-1252 has no code for is "?"
    // there, and a WIN1252 database would refuse the whole row for it.
    for (QVariant& v : values)
        if (v.typeId() == QMetaType::QString) v = textfile::AsCp1252Text(v.toString());
    return values;
}

// The row display map: each shown column back into the box it was written from; an empty
// column empties its box. The Entry Window's own display skips a column the table lacks, leaves
// out the cycle file and puts the shape code into the current plan.
void ShowRow(Station& st, const QSqlRecord& row, ValuesWindow& w, bool entryWindow = false) {
    for (const Column& c : Columns) {
        if (entryWindow && row.indexOf(QLatin1String(c.Name)) < 0) continue;
        const QString text = CellText(row, c.Name);
        if (entryWindow && c.Source == From::CycleFile) continue;
        if (entryWindow && c.Source == From::ShapeId) {
            bool ok = false;
            const int shape = text.trimmed().toInt(&ok);
            auto& sm = st.stonemodel;
            if (ok && shape >= 1 && shape <= 12)
                sm.Plans.ShapeType[std::clamp(sm.PlanSlot, 0, PlanRows - 1)] = static_cast<int16_t>(shape);
            continue;
        }
        switch (c.Source) {
        case From::Entry: w.TxtEntries[c.Entry] = text; break;
        case From::Panel:
        case From::Pixels: boxes::SetPanelText(st, c.Box, text); break;
        case From::StartTime: boxes::SetHeldText(st, boxes::StartTime, text); break;
        case From::EndTime: st.bruting.ScEndTime = text; break;
        case From::CycleFile: boxes::SetHeldText(st, boxes::CycleFile, text); break;
        case From::ProgramFile: boxes::SetHeldText(st, boxes::ProgramFile, text); break;
        default: break;  // RECORDNO goes to TxtRec; dates, times, shape and mm are not shown
        }
    }
}

void ShowTxtRcRec(Station& st, const ValuesWindow& w) {
    boxes::SetRegisterEditorBox(st, "TxtRcRec", w.TxtRec);
}

}  // namespace

bool ShowValuesRecord(Station& st, const QSqlRecord& row, ValuesWindow& window) {
    if (row.isEmpty()) return false;
    window.TxtRec = CellText(row, "RECORDNO");
    ShowRow(st, row, window);
    Tell(st.events.ValuesRecordShown);
    return true;
}

std::optional<int64_t> NextValuesRecordNo(Station& st, QString* error) {
    ValuesConnection c(st);
    QString why = c.Error();
    std::optional<int64_t> n;
    if (c.IsOpen()) {
        n = NextRecordNo(c, why);
        if (!n) c.Link().Failed(why);
    }
    if (!n && error) *error = c.Config().Describe() + ": " + why;
    return n;
}

bool ReadValuesRange(Station& st, ValuesWindow& window) {
    ValuesConnection c(st);
    return Opened(st, c) && ReadRange(st, c, window);
}

std::optional<QString> EntryWindowOpeningRow(Station& st, const ValuesWindow& window) {
    ValuesConnection c(st);
    const ValuesDatabaseConfig& config = c.Config();
    if (!config.Postgres) return window.TotalRec;
    if (!Opened(st, c) || config.StationName.isEmpty()) return std::nullopt;
    QSqlQuery* q = RowNumbersRead(st, c, OwnHighestStatement(), {config.StationName});
    if (!q) return std::nullopt;
    const QVariant highest = q->value(0);
    q->finish();
    if (highest.isNull()) return std::nullopt;
    return highest.toString();
}

namespace {

// The stone's row in one transaction: the row of its key overwritten, else a row added (`added`)
// under the next number. False with error when nothing was written.
bool WriteStoneRow(Station& st, const ValuesConnection& c, const ValuesWindow& window,
                   const QVariantList& key, bool& added, int64_t& number, QString& error) {
    added = false;
    number = 0;
    if (!BeginWrite(c, error)) return false;
    Tell(st.seams.SaveStepReached, QStringLiteral("row write begun"));
    const bool shared = c.Config().Postgres;
    bool ok = false;
    if (std::optional<int64_t> row; RowOfKey(c, key, row, error)) {
        if (row) {
            number = *row;
            QVariantList values = RowValues(st, window, number);
            values.removeFirst();
            values << QVariant::fromValue<qlonglong>(number);
            ok = OverwriteRow(c, values, error);
        } else if (const auto next = NextRecordNo(c, error)) {
            number = *next;
            added = true;
            ok = RunOnly(c, InsertStatement(shared), OfThisStation(c, RowValues(st, window, number)), error);
        }
    }
    return EndWrite(c, ok, error);
}

}  // namespace

bool WriteValuesRecord(Station& st, ValuesWindow& window, bool keptForLater) {
    ValuesConnection c(st);
    c.Link().WroteRow(0);
    if (!Opened(st, c, true, keptForLater)) return false;
    c.Link().ForgetNote();
    QString error;
    // The connection is never held here: a failure reported below closes it.
    auto failed = [&] {
        if (c.Link().Refused())
            ReportRefusal(st, c, error, keptForLater);
        else
            Report(st, c, "The stone's row could not be written to", error, true, keptForLater);
        return false;
    };
    if (c.Link().StationColumn() == records::ColumnIs::Missing) {
        ReportMissingStationColumn(st, c, keptForLater);
        return false;
    }
    // Another running station holds the name station.ini gives this one, or a connection of this
    // computer's last start may hold its name (told once): the row waits in the stone's note.
    if (c.Link().RowsWaitForName()) return false;
    bool added = false;
    int64_t number = 0;
    const auto& e = window.TxtEntries;
    // The key as the row holds it (RowValues): a character Windows-1252 has no code for is "?" there.
    QVariantList key;
    for (int box = 3; box <= 6; ++box) key << textfile::AsCp1252Text(EntryText(e[box]));
    // A connection the server closed since its last use (a restart) is opened again once, and the
    // row written through the new one.
    for (bool again = false; !WriteStoneRow(st, c, window, key, added, number, error); again = true) {
        if (again || !c.Link().Lost()) return failed();
        if (!c.Link().Reopen()) {
            Opened(st, c, true, keptForLater);
            return false;
        }
        c.Link().ForgetNote();
    }
    c.Link().WroteRow(number);
    if (!added)
        qCInfo(RecordsLog).noquote() << "results database" << c.Config().Describe() + ": row" << number
                                     << "overwritten" << KeyForLog(key);
    if (added) {
        const QString text = QString::number(number);
        boxes::SetHeldText(st, boxes::LastRecord, text);
        window.TxtRec = text;
        boxes::SetSidePanelRecordNumber(st, text);
    }
    ReadRange(st, c, window);
    return true;
}

std::optional<int64_t> LastWrittenValuesRow(const Station& st) {
    const auto& link = st.records.ValuesLink;
    if (!link || link->WrittenRow() <= 0) return std::nullopt;
    return link->WrittenRow();
}

QString ValuesDatabaseName(const Station& st) {
    const ValuesDatabaseConfig config =
        st.records.ValuesLink ? st.records.ValuesLink->Config() : ValuesDatabaseConfig::Load(st);
    return (config.Postgres ? QString() : QString("SQLite ")) + config.Describe();
}

bool LoadLastValuesEntries(Station& st, ValuesWindow& window) {
    const std::optional<int64_t> last = RowNumber(boxes::HeldText(st, boxes::LastRecord));
    if (!last) return false;
    ValuesConnection c(st);
    if (!Opened(st, c)) return false;
    QString error;
    const std::optional<QSqlRecord> row = ReadRow(c, *last, error);
    if (!row) {
        Report(st, c, "The last row could not be read from", error);
        return false;
    }
    if (row->isEmpty()) return false;
    // On a shared table the boxes go on only from a row of this station's own: another station's
    // stone (a row the browser last showed, or a register brought from another folder) is not this
    // station's to save under.
    const ValuesDatabaseConfig& config = c.Config();
    if (config.Postgres && (config.StationName.isEmpty() || CellText(*row, "station") != config.StationName))
        return false;
    for (const Column& col : Columns) {
        if (col.Source != From::Entry) continue;
        const QString text = CellText(*row, col.Name);
        if (!text.isEmpty()) window.TxtEntries[col.Entry] = text;
    }
    return true;
}

namespace {

// Shows row n in the window (through ShowValuesRecord) when the database has it.
void ShowNumbered(Station& st, const ValuesConnection& c, int64_t n, ValuesWindow& w) {
    QString error;
    const std::optional<QSqlRecord> row = ReadRow(c, n, error);
    if (!row)
        Report(st, c, "The row could not be read from", error);
    else
        ShowValuesRecord(st, *row, w);
}

// First and last: the row numbered by a range label.
void ShowRangeEnd(Station& st, const QString& label, ValuesWindow& w) {
    const std::optional<int64_t> n = RowNumber(label);
    if (!n) return;
    ValuesConnection c(st);
    if (!Opened(st, c)) return;
    ShowNumbered(st, c, *n, w);
    ShowTxtRcRec(st, w);
}

}  // namespace

bool ShowEntryRecord(Station& st, int64_t n, ValuesWindow& window) {
    ValuesConnection c(st);
    if (!Opened(st, c)) return false;
    QString error;
    const std::optional<QSqlRecord> row = ReadRow(c, n, error);
    if (!row) {
        Report(st, c, "The row could not be read from", error);
        return false;
    }
    if (row->isEmpty()) return false;
    window.TxtRec = CellText(*row, "RECORDNO");
    ShowRow(st, *row, window, true);
    return true;
}

std::optional<QList<std::pair<QString, QString>>> ReadValuesRowTexts(Station& st, int64_t n) {
    ValuesConnection c(st);
    if (!Opened(st, c)) return std::nullopt;
    QString error;
    const std::optional<QSqlRecord> row = ReadRow(c, n, error);
    if (!row) {
        Report(st, c, "The row could not be read from", error);
        return std::nullopt;
    }
    QList<std::pair<QString, QString>> texts;
    if (row->isEmpty()) return texts;
    for (const Column& col : Columns) texts.append({QString::fromLatin1(col.Name), CellText(*row, col.Name)});
    return texts;
}

void GotoValuesRecord(Station& st, int64_t n, ValuesWindow& window) {
    ValuesConnection c(st);
    if (!Opened(st, c)) return;
    ShowNumbered(st, c, n, window);
    ShowTxtRcRec(st, window);
}

void FirstValuesRecord(Station& st, ValuesWindow& window) { ShowRangeEnd(st, window.TotalRecMin, window); }

void LastValuesRecord(Station& st, ValuesWindow& window) { ShowRangeEnd(st, window.TotalRec, window); }

void PreviousValuesRecord(Station& st, ValuesWindow& window) {
    if (window.TxtRec == window.TotalRecMin) return;
    if (window.TxtRec.isEmpty()) window.TxtRec = QString::number(LeadingInteger(window.TotalRec) + 1);
    window.TxtRec = QString::number(LeadingInteger(window.TxtRec) - 1);
    ValuesConnection c(st);
    if (Opened(st, c)) ShowNumbered(st, c, LeadingInteger(window.TxtRec), window);
    ShowTxtRcRec(st, window);
}

void NextValuesRecord(Station& st, ValuesWindow& window) {
    if (window.TxtRec == window.TotalRec) return;
    if (window.TxtRec.isEmpty()) window.TxtRec = QString::number(LeadingInteger(window.TotalRecMin) - 1);
    window.TxtRec = QString::number(LeadingInteger(window.TxtRec) + 1);
    ValuesConnection c(st);
    if (Opened(st, c)) {
        QString error;
        const std::optional<QSqlRecord> row = ReadRow(c, LeadingInteger(window.TxtRec), error);
        if (!row) {
            Report(st, c, "The row could not be read from", error);
        } else if (!row->isEmpty()) {
            window.TxtRec = CellText(*row, "RECORDNO");
            ShowRow(st, *row, window);
        }
    }
    ShowTxtRcRec(st, window);
}

namespace {

// The rows a find reads at a time where it reads the whole table: a part that takes well under a
// second to read.
constexpr qint64 FindPartRows = 20000;

}  // namespace

QStringList FindValuesRecords(Station& st, const QString& kapan, const QString& lot, const QString& serial) {
    // The texts given, as a row holds them. The database looks each field given up by its key's
    // outline (one query, a fixed condition for each field, each value bound, by the finds'
    // indexes), and the station keeps the rows whose texts are the ones given by its own rule,
    // whatever the database's locale folds.
    QStringList given;
    for (const QString& text : {kapan, lot, serial})
        given << (text.isEmpty() ? QString() : textfile::AsCp1252Text(text));
    if (std::all_of(given.begin(), given.end(), [](const QString& t) { return t.isEmpty(); })) return {};
    ValuesConnection c(st);
    if (!Opened(st, c)) return {};
    const records::FindLookUp lookUp = records::FindLookUpOf(c.Config().Postgres, c.Link().Bytewise(), given);
    QStringList numbers;
    QString error;
    // The rows a statement gives that are the texts given; their count, or -1 where it failed.
    const auto take = [&](QSqlQuery* q, qint64& last) {
        if (!q) return qint64(-1);
        qint64 read = 0;
        while (q->next()) {
            ++read;
            last = q->value(0).toLongLong();
            const QStringList stored{q->value(1).toString(), q->value(2).toString(), q->value(3).toString()};
            if (records::SameFindTexts(stored, given)) numbers << q->value(0).toString();
        }
        q->finish();
        return read;
    };
    // Below every row number (a row may be numbered 0 or less).
    qint64 last = std::numeric_limits<qint64>::min();
    if (!lookUp.Statement.isEmpty() && !c.Link().FindReadsWholeTable()) {
        if (take(Run(c, lookUp.Statement, lookUp.Values, error), last) < 0) {
            Report(st, c, "The rows could not be searched in", error);
            return {};
        }
        return numbers;
    }
    // No field the find's indexes can look up (a find's index missing, or outlines beyond their
    // bound): the whole table, a part at a time, so that no statement runs into the database's
    // time-out; the status line says so while it lasts.
    const QString words = c.Link().FindReadsWholeTable()
                              ? QStringLiteral("the table lacks a find's index, and the find reads every row")
                              : QStringLiteral("no text given has an outline the find can look up, and the find "
                                               "reads every row");
    qint64 rows = 0;
    for (qint64 read = FindPartRows; read == FindPartRows;) {
        st.View().ShowBusy(QString("Finding rows in the results database: %1 (%2 read)...").arg(words).arg(rows));
        read = take(Run(c, records::FindPartStatement(),
                        {QVariant::fromValue<qlonglong>(last), QVariant::fromValue<qlonglong>(FindPartRows)}, error),
                    last);
        if (read < 0) {
            st.View().ShowBusy(QString());
            Report(st, c, "The rows could not be searched in", error);
            return {};
        }
        rows += read;
    }
    st.View().ShowBusy(QString());
    return numbers;
}

// ---- Rows of saved stones that the database lacks ----

QVariantList ValuesRowValues(Station& st, const ValuesWindow& window) { return RowValues(st, window, 0); }

qsizetype ValuesColumnCount() { return static_cast<qsizetype>(Columns.size()); }

// The key columns FILE_NO, KAPAN_NO, lot_no and SERIAL_NO in a row.
constexpr int RowKeyColumn = 4;

QStringList ValuesRowKey(const QVariantList& row) {
    if (row.size() < RowKeyColumn + 4) return {};
    QStringList k{row[RowKeyColumn].toString().toLower()};
    for (int i = RowKeyColumn + 1; i < RowKeyColumn + 4; ++i) k << records::RowKeyText(row[i].toString());
    return k;
}

bool CatchUpValuesRows(Station& st, QList<QVariantList>& rows, int& written, QString& error,
                       const std::function<void()>& beforeRow) {
    written = 0;
    // A row of another shape is no row of this table; of rows with one key the last counts.
    QSet<QStringList> later;
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        QStringList key;
        if (rows[i].size() == static_cast<qsizetype>(Columns.size()) &&
            !later.contains(key = ValuesRowKey(rows[i])))
            later.insert(key);
        else
            rows.removeAt(i);
    }
    // The key's values as the statements bind them.
    auto keyValues = [](const QVariantList& row) {
        return QVariantList{KeyValue(row[RowKeyColumn]), KeyValue(row[RowKeyColumn + 1]),
                            KeyValue(row[RowKeyColumn + 2]), KeyValue(row[RowKeyColumn + 3])};
    };
    if (rows.isEmpty()) return true;
    ValuesConnection c(st);
    // A database that does not open (does not answer, or is refused) is said once (here or where
    // the operator met it first), until it opens again.
    auto notOpen = [&] {
        error = c.Link().Told() ? QString() : c.Config().Describe() + ": " + c.Error();
        c.Link().SetTold();
        return false;
    };
    if (!c.IsOpen()) return notOpen();
    c.Link().ForgetNote();
    // The connection is never held here: a failure closes it. A refusal is said in plain words
    // (the driver's own go to the log), and not again once the operator knows it.
    auto failed = [&](const QString& why) {
        const bool refused = c.Link().Refused();
        const QStringList lacked = refused && !c.Link().RefusalTold() ? LackedRights(c) : QStringList();
        c.Link().Failed(why);
        if (refused && c.Link().RefusalTold()) {
            error.clear();
        } else if (c.Link().NotAnswering()) {
            error = c.Link().Told() ? QString()
                                    : c.Config().Describe() + ": it " + c.Link().NotAnsweringWords() + ".";
            c.Link().SetTold();
        } else {
            error = c.Config().Describe() + ": " + (refused ? RefusalText(c.Config(), false, lacked) : why);
        }
        return false;
    };
    if (c.Link().StationColumn() == records::ColumnIs::Missing) {
        c.Link().Drop();
        error = c.Config().Describe() + ": " + MissingStationColumnText();
        return false;
    }
    if (c.Link().RowsWaitForName()) {
        error.clear();
        return false;
    }
    const bool shared = c.Config().Postgres;
    // What the batch's transaction did with each row, told once it is committed.
    struct Done {
        bool Added = false;
        int64_t Number = 0;
    };
    QList<Done> done;
    // Another station's save waits for the table at most the database's wait: a transaction holds
    // it no longer than a quarter of that, committing before a row that could take it past (a row
    // as slow as the slowest so far; each row a transaction of its own where a look-up reads the
    // whole table).
    const qint64 holdMs = c.Config().TimeoutSeconds * 1000 / 4;
    // Writes the first rows, at most `count`, in one transaction (`wrote` of them); false with why,
    // and failedAt set to the row it failed at (count when it failed to begin or to commit).
    auto writeBatch = [&](qsizetype count, qsizetype& wrote, qsizetype& failedAt, QString& why) {
        done.clear();
        failedAt = count;
        wrote = 0;
        if (!BeginWrite(c, why)) return false;
        QElapsedTimer held;
        held.start();
        qint64 slowest = 0;
        bool ok = true;
        for (qsizetype i = 0; ok && i < count; ++i) {
            if (i > 0 && held.elapsed() + slowest > holdMs) break;
            if (beforeRow) beforeRow();
            const qint64 began = held.elapsed();
            QVariantList row = rows[i];
            const bool overwrite = row[0].toLongLong() == -1;
            Done d;
            std::optional<int64_t> found;
            ok = RowOfKey(c, keyValues(row), found, why);
            d.Added = !found;
            d.Number = found.value_or(0);
            if (ok && d.Added) {
                const auto next = NextRecordNo(c, why);
                if (next) row[0] = QVariant::fromValue<qlonglong>(d.Number = *next);
                ok = next && RunOnly(c, InsertStatement(shared), OfThisStation(c, row), why);
            } else if (ok && overwrite) {
                QVariantList values = row.mid(1);
                values << QVariant::fromValue<qlonglong>(d.Number);
                ok = OverwriteRow(c, values, why);
            }
            if (!ok) failedAt = i;
            done << d;
            wrote = i + 1;
            slowest = std::max(slowest, held.elapsed() - began);
        }
        return EndWrite(c, ok, why);
    };
    // A connection the server closed since its last use is opened again once, and the transaction
    // written again whole. When a row fails otherwise, the rows before it are written in
    // transactions of their own (unless the database did not answer in time), as they would have
    // been one by one, and the failure is told; that row and those after it stay.
    bool reopened = false;
    QString cut;  // why the row at upTo failed
    qsizetype upTo = rows.size();
    for (;;) {
        qsizetype wrote = 0, failedAt = 0;
        QString why;
        if (!writeBatch(upTo, wrote, failedAt, why)) {
            if (!reopened && c.Link().Lost()) {
                reopened = true;
                if (!c.Link().Reopen()) return notOpen();
                c.Link().ForgetNote();
                continue;
            }
            if (!cut.isEmpty() || failedAt == 0 || failedAt >= upTo || c.Link().RanOutOfTime())
                return failed(why);
            upTo = failedAt;
            cut = why;
            continue;
        }
        for (qsizetype i = 0; i < wrote; ++i) {
            const QVariantList key = keyValues(rows[i]);
            if (done[i].Added) {
                ++written;
                qCInfo(RecordsLog).noquote()
                    << "results database" << c.Config().Describe() + ": row" << done[i].Number
                    << "written for a stone saved earlier" << KeyForLog(key);
            } else if (rows[i][0].toLongLong() == -1) {
                qCInfo(RecordsLog).noquote()
                    << "results database" << c.Config().Describe() + ": row" << done[i].Number
                    << "overwritten for a stone saved earlier" << KeyForLog(key);
            }
        }
        rows.remove(0, wrote);
        upTo -= wrote;
        if (upTo == 0) return cut.isEmpty() || failed(cut);
    }
}

QStringList ValuesStatements(const Station& st) {
    const bool shared = ValuesDatabaseConfig::Load(st).Postgres;
    QStringList all{RowStatement(),          HighestStatement(),      RangeStatement(), KeyStatement(shared),
                    InsertStatement(shared), UpdateStatement(shared), LockStatement()};
    if (shared) all << OwnHighestStatement();
    for (int given = 1; given < 8; ++given) all << FindStatement(shared, {bool(given & 1), bool(given & 2), bool(given & 4)});
    all << records::FindPartStatement();
    return all;
}
