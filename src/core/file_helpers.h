#pragma once
// Checked opening of files with the replace and create prompts, the file error messages, the
// per-shape file suffixes.
#include <QFile>
#include <QString>
#include <cstdint>
#include <memory>

class Station;

// Error numbers of the file layer that the messages know.
namespace FileErrors {
constexpr int BadFileName = 52, FileNotFound = 53, BadFileMode = 54, FileAlreadyOpen = 55, DiskFull = 57,
              PastEndOfFile = 62, BadName = 64, DeviceUnavailable = 68, DiskNotReady = 71,
              PathFileAccess = 75, PathNotFound = 76;
}

// Open modes: 1 sequential output (replaces), 2 sequential input, 3 append, 4 random access with
// a record length, 5 binary.
struct CheckedFile {
    std::unique_ptr<QFile> File;  // null when nothing was opened
    int16_t Mode = 0;
    int16_t RecordLength = 0;
    explicit operator bool() const { return File != nullptr; }
};

// Refuses a name with ; < = > ? [ ] * or a blank in its file-name part (the program folder's own
// path is not checked); with ask non-zero asks before replacing (mode 1) or creating a file.
// Cancel, a bad mode or a file error (after its one message) give an empty result.
CheckedFile OpenFileChecked(Station& st, QString& name, int16_t mode, int16_t recordLength, int16_t ask);

// Shows the message of a file error, titled "File Error"; 0 retry, 1..3 give up.
int16_t FileErrorText(Station& st, int errorNumber);
