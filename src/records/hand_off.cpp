// The hand-off file "orvik.tmp": the current stone as one result record for outside programs,
// and the stone the next start-up continues with.
#include <QFile>
#include <QFileInfo>

#include "base/numeric.h"
#include "base/record_file.h"
#include "base/text_files.h"
#include "records/records_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

const QString HandOffName = QStringLiteral("orvik.tmp");
const QString HandOffBatch = QStringLiteral("ORACLE.BAT");

}  // namespace

bool WriteHandOffFile(Station& st) {
    const QString path = st.FilePath(HandOffName);
    // Readers lock record 1 of the file; the new file replaces the old one whole while that
    // lock is held here.
    RecordFile old;
    QString why;
    bool written = false;
    if (old.Open(path, resultrec::RecordLength, RecordFile::Mode::ReadWrite, &why)) {
        RecordFile::FileLock lock(old, st.records.LockWaitMs);
        written =
            lock.Locked() && textfile::WriteBytesAtomic(path, st.records.ResultWriteBuffer.Bytes(), &why);
        if (!lock.Locked() && why.isEmpty()) why = QStringLiteral("another program holds it");
    }
    if (!written && !st.records.HandOffErrorReported) {
        st.records.HandOffErrorReported = true;
        st.Ask().Message(QStringLiteral("The hand-off file \"orvik.tmp\" could not be written: ") + why,
                         HandOffName, PromptIcon::Warning);
    }
    return written;
}

void StartHandOffBatch(Station& st) {
    const QString path = st.FilePath(HandOffBatch);
    if (!QFileInfo(path).isFile()) {
        if (!st.records.HandOffBatchMissingReported) {
            st.records.HandOffBatchMissingReported = true;
            st.Ask().Message(QStringLiteral("The batch file \"ORACLE.BAT\" is not in the program folder."),
                             HandOffBatch, PromptIcon::Information);
        }
        return;
    }
    StartProgram(QStringLiteral("/bin/sh"), {path}, st.ProgramFolder());
}

void HandOffResultRecord(Station& st) {
    PackResultRecord(st);
    // The batch reads the file: it is not started when the file could not be written.
    if (WriteHandOffFile(st)) StartHandOffBatch(st);
}

void RestoreLastResult(Station& st) {
    RecordFile f;
    if (!f.Open(st.FilePath(HandOffName), resultrec::RecordLength, RecordFile::Mode::ReadOnly)) return;
    // A program that holds the file's lock (the hand-off's readers lock record 1) is waited for
    // as a save waits for another station.
    f.SetReadWait(st.records.LockWaitMs);
    QByteArray record;
    if (!f.Read(1, record)) {
        // Empty or short: the defaults stay.
        if (f.ReadWaitedOut())
            st.Ask().Message(
                QStringLiteral("The stone last handed off was not read back: another program is "
                               "writing \"orvik.tmp\". The station starts with the default stone."),
                HandOffName, PromptIcon::Warning);
        return;
    }
    f.Close();
    if (!UnpackResultBytes(st, record)) return;
    const double plan = num::Nearest(st.records.ResultReadBuffer.Number(4));
    if (plan >= 0 && plan < PlanSlots) st.stonemodel.PlanSlot = static_cast<int>(plan);
    RefreshProportions(st);
}
