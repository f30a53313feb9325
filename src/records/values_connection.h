#pragma once
// The station's one connection to the results database: opened on first use under a name of its
// own, kept open, and opened afresh after an error. A database that does not answer within the
// timeout is not tried again for a while; a connection the server closed is opened again once, at
// the use that meets it, and a statement inside a write's transaction is never run again on its
// own (the write runs its whole transaction again). Its statements are prepared once.
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <cstdint>
#include <map>
#include <functional>
#include <memory>
#include <utility>

#include "records/database_services.h"
#include "records/station_name_on_server.h"
#include "records/values_schema.h"
#include "records/values_statements.h"

class ValuesDatabaseLink {
public:
    explicit ValuesDatabaseLink(const Station& st);
    ~ValuesDatabaseLink() { Close(); }
    ValuesDatabaseLink(const ValuesDatabaseLink&) = delete;
    ValuesDatabaseLink& operator=(const ValuesDatabaseLink&) = delete;

    // Open, or opened now. After a connection that did not answer within the timeout, no new one
    // is tried for HoldOffMs: the station does not freeze again at every access.
    bool Ensure();
    bool IsOpen() const { return open_; }
    const QString& Error() const { return error_; }
    const ValuesDatabaseConfig& Config() const { return config_; }
    QSqlDatabase Db() const { return QSqlDatabase::database(name_, false); }
    // True while the database does not answer; Told() says whether the operator knows.
    bool NotAnswering() const { return notAnswering_; }
    // How it did not answer, in words that follow "The results database ...": it did not answer
    // within the timeout, or the server ended a statement at it ("did not finish within 3 s (the
    // server said "canceling statement due to lock timeout")").
    QString NotAnsweringWords() const;
    // The open failure has been told: the same failure is not told again until the connection
    // opens once more.
    bool Told() const { return told_; }
    void SetTold() { told_ = true; }
    // The row the last write of a stone's row wrote (0: none).
    void WroteRow(int64_t number) { writtenRow_ = number; }
    int64_t WrittenRow() const { return writtenRow_; }
    // Whether the failure noted last was a refusal of the user's rights, a statement that ran out
    // of time, or a connection the server closed.
    void Note(const QSqlError& error);
    void ForgetNote() { refused_ = timedOut_ = lost_ = false; }
    bool Refused() const { return refused_; }
    bool Lost() const { return lost_; }
    bool RanOutOfTime() const { return timedOut_; }
    // Inside a write's transaction a statement is never run again on its own.
    void Writing(bool writing) { writing_ = writing; }
    bool IsWriting() const { return writing_; }
    // The connection the server closed is opened anew, once for the use that met it (no hold-off
    // applies: the server answered a moment ago). True when it opened.
    bool Reopen();
    // A refusal to read has been told: it is not told again until a statement runs.
    bool RefusalTold() const { return refusalTold_; }
    void SetRefusalTold() { refusalTold_ = true; }

    // Whether the table holds the column "station" that a shared table's rows need (SQLite: no
    // need). Looked up again while it is missing, so a column the owner adds counts at once;
    // Unknown when the lookup failed (the statements that follow say why).
    records::ColumnIs StationColumn();

    // A statement ran: after a failure the log says that the database answers again, and a
    // database that did not answer is told of again when it next does not.
    void Answered();

    // A statement prepared on the connection, kept for the next use. Null, with error set, when
    // it cannot be prepared.
    QSqlQuery* Prepared(const QString& sql, QString& error);
    // Why the last statement could not be prepared.
    const QSqlError& PrepareError() const { return prepareError_; }

    // Where this station runs (its machine, program folder and the folder's device and inode).
    const records::StationPlace& Place() const { return stationName_.Here(); }
    // What the operator is told of the station's name, once (empty when nothing, or when it was
    // taken).
    QString TakeStationNameProblem() { return stationName_.TakeProblem(); }
    // The station's name is held by a running station of another place (a name station.ini gives),
    // or may be held by a connection of this computer's last start: this station's rows wait (asked
    // again of the server at each call).
    bool RowsWaitForName() { return open_ && stationName_.RowsWait(); }
    // The rule a stone's rows are looked for by: the outlines of their keys, unless the table lacks
    // that index, its administrator has yet to add it and an earlier version's index stands.
    records::KeyRule KeyRule() const { return keyRule_; }
    // The database reads a text's bytes, not its characters (SQL_ASCII).
    bool Bytewise() const { return bytewise_; }
    // A find's index is missing (left to the table's administrator): a find reads the whole table.
    bool FindReadsWholeTable() const { return findReadsWholeTable_; }
    // An index left to the table's administrator, told once a run (empty when none, or when it was
    // taken).
    QString TakeIndexProblem() { return std::exchange(indexProblem_, QString()); }
    // Says what the connection is doing while it builds an index (an empty status ends it).
    void SetBusy(std::function<void(const QString&)> busy) { busy_ = std::move(busy); }

    // The station's name taken on the server where the open connection does not hold it yet.
    void KeepNameHeld() {
        if (open_) stationName_.KeepHeld();
    }

    // A statement prepared before the table changed under it: prepared again at its next use.
    void Forget(const QString& sql) { statements_.erase(sql); }

    // The connection ends without a failure; the next use opens a new one.
    void Drop() { Close(); }

    // After a failed statement the connection is dropped; the next use opens a new one. A
    // statement that ran out of time means the database does not answer.
    void Failed(const QString& error);

private:
    static constexpr int HoldOffMs = 30000;

    void MarkNotAnswering(const QString& said);
    void Close();
    void Open();
    void OpenConnection();
    void AddStationColumn();
    QString IndexesLeftText(const records::IndexUpkeep& upkeep) const;

    ValuesDatabaseConfig config_;
    QString name_;
    bool open_ = false;
    QString error_;
    bool notAnswering_ = false;
    bool told_ = false;
    bool failed_ = false;
    bool refused_ = false;
    bool timedOut_ = false;
    QString timeOutWords_;      // what the server said of the time-out noted last
    QString notAnsweringSaid_;  // what it said of the time-out that made it not answer (empty: nothing)
    QString indexesTimeOutWords_;
    bool lost_ = false;
    bool writing_ = false;
    QSqlError prepareError_;
    bool refusalTold_ = false;
    int64_t writtenRow_ = 0;
    bool indexesChecked_ = false;
    records::KeyRule keyRule_ = records::KeyRule::Marks;
    bool bytewise_ = false;
    bool findReadsWholeTable_ = false;
    QString indexProblem_;
    std::function<void(const QString&)> busy_;
    bool stationColumn_ = false;
    bool stationColumnTried_ = false;
    QElapsedTimer holdOff_;
    std::map<QString, std::unique_ptr<QSqlQuery>> statements_;
    records::StationNameOnServer stationName_;
};

// The results database's settings as the station's connection holds them, the station's name
// settled as far as its program folder can tell (the connection is made, not opened, when there
// is none).
const ValuesDatabaseConfig& ValuesLinkConfig(Station& st);
// Where this station runs, as its connection holds it (made, not opened, when there is none).
const records::StationPlace& ValuesLinkPlace(Station& st);

// A use of the station's connection (made on first use, opened when it is not open). What the
// station's name gives to tell is told once, by the first use after the connection found it.
class ValuesConnection {
public:
    explicit ValuesConnection(Station& st);
    bool IsOpen() const { return link_->IsOpen(); }
    const QString& Error() const { return link_->Error(); }
    const ValuesDatabaseConfig& Config() const { return link_->Config(); }
    QSqlDatabase Db() const { return link_->Db(); }
    ValuesDatabaseLink& Link() const { return *link_; }

private:
    ValuesDatabaseLink* link_;
};

namespace records {

// Runs a statement of the connection with its values bound; the query (to read from, then
// finish) or null with error set. A statement prepared before another station changed the table
// is prepared again once. A connection the server closed is opened again once, and the statement
// run through the new one (not inside a write's transaction, which its caller runs again whole).
QSqlQuery* Run(const ValuesConnection& c, const QString& statement, const QVariantList& values,
               QString& error);
// Runs a statement that returns no rows; false with error set when it fails.
bool RunOnly(const ValuesConnection& c, const QString& statement, const QVariantList& values, QString& error);

// Begins the write's transaction, holding off every other writer until it ends (a wait for
// another station's write ends with the timeout).
bool BeginWrite(const ValuesConnection& c, QString& error);
// Ends the write's transaction: committed when `ok`, else rolled back. False, with error, when it
// was not committed.
bool EndWrite(const ValuesConnection& c, bool ok, QString& error);

}  // namespace records
