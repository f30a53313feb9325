#pragma once
// Random-access files of fixed-length records. Each record write happens under an
// open-file-description record lock (F_OFD_SETLKW), so another handle of this process or another
// program sees whole records only. A read waits for a record another handle is writing, for as
// long as SetReadWait allows.
#include <QByteArray>
#include <QString>
#include <cstdint>

class RecordFile {
public:
    RecordFile() = default;
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    enum class Mode { ReadOnly, ReadWrite };
    // Opens (ReadWrite makes the file where nothing stands at its name; never through a link whose
    // target is missing).
    bool Open(const QString& path, int recordLength, Mode mode, QString* error = nullptr);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int RecordLength() const { return recordLength_; }

    // Number of whole records in the file.
    int64_t Count() const;
    // Records are numbered from 1. A record past the end reads as false.
    bool Read(int64_t number, QByteArray& record, QString* error = nullptr) const;
    // How long Read waits for another handle's lock on its record, in milliseconds (below 0, as
    // at the start: as long as it takes).
    void SetReadWait(int waitMs) { readWaitMs_ = waitMs; }
    // Whether the last Read failed because another handle held its record past that wait.
    bool ReadWaitedOut() const { return readWaitedOut_; }
    // Writes a record (padded with blanks or cut to the record length) under a record lock.
    bool Write(int64_t number, const QByteArray& record, QString* error = nullptr);
    // Writes bytes into record `number` from its byte `offset` on (what lies past the record's end
    // is left out), locked as Write is: a part of a record put back as it was.
    bool WritePart(int64_t number, int offset, const QByteArray& bytes, QString* error = nullptr);
    // Puts what was written into the file on the disk (its data, and its length where that
    // changed); false when the disk did not take it (errno kept).
    bool SyncData();
    // Cuts the file back to its first `records` records (a write that failed halfway leaves no
    // part of a record behind); the caller holds the file's lock.
    bool Truncate(int64_t records, QString* error = nullptr);
    // Reads up to `count` whole records from record `first` on in one read (no record lock:
    // the caller holds the file's lock or reads records no other handle changes). Only whole
    // records come back; false when none could be read.
    bool ReadMany(int64_t first, int64_t count, QByteArray& records) const;
    // The file's identity on its file system, so that a file put in place of another is told
    // apart from the same file grown.
    struct Identity {
        uint64_t Device = 0;
        uint64_t Inode = 0;
        bool operator==(const Identity&) const = default;
    };
    bool FileIdentity(Identity& identity) const;

    // Locks the whole file for a count-check-append sequence; the lock ends with the guard.
    // waitMs: how long to wait for another holder to let go (below 0: as long as it takes).
    class FileLock {
    public:
        explicit FileLock(RecordFile& f, int waitMs = -1);
        ~FileLock();
        bool Locked() const { return locked_; }

    private:
        RecordFile& f_;
        bool locked_ = false;
    };

private:
    int fd_ = -1;
    int recordLength_ = 0;
    bool wholeLocked_ = false;
    int readWaitMs_ = -1;
    mutable bool readWaitedOut_ = false;
    friend class FileLock;
};
