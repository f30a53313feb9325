#pragma once
// The key rule of a stone (its kapan, lot and serial) for every character a record holds
// (Windows-1252), in one place: the upper case a record stores kapan and lot in, the data file's
// key of a text (RecordKey, records_services.h) and a row's key of it (RowKeyText,
// values_statements.h) are all made by UpperCaseAsStored. The database compares no folded letter:
// it reads only the outline of each key, which names no letter beyond ASCII (KeyMarksOf in
// values_statements.h), and the station keeps the rows whose key is the stone's (KeyMarks).
#include <QString>
#include <QStringList>

namespace records {

// The lower-case letters of Windows-1252 beyond ASCII whose upper case is a letter of it too, and
// that upper case, in one order.
extern const QString FoldedFrom;
extern const QString FoldedTo;

// A text in the upper case a record stores: ASCII letters and FoldedFrom's in their upper case, a
// sharp s as "SS"; every other character as it stands. A micro sign and a florin sign stay
// themselves (their upper case, a Greek capital Mu and a Latin capital F with hook, has no
// Windows-1252 code and would be stored as "?").
QString UpperCaseAsStored(const QString& text);

// The characters that the start of a key is read from: printable ASCII, one byte and one
// character on every server encoding (SQL_ASCII counts bytes), and never the fold of another.
bool ReadAlike(QChar c);

// The outlines of a row's key (KeyMarksOf, values_statements.h: its first 7 characters, a sharp s
// as "SS", each printable ASCII character as it stands and every other one a "*", blanks at the end
// of no account) that a row whose key is `key` (RowKeyText) may have. Where the database reads
// characters that is one; where it reads bytes (`bytewise`, SQL_ASCII: a character beyond ASCII is
// a "*" for each byte of it in UTF-8, 7 bytes are read, and a sharp s stays two bytes) one for each
// way the row may spell the key's "SS" as a sharp s. Each once.
QStringList KeyMarks(const QString& key, bool bytewise);

// The starts of a row's key as the station's previous rule read them (KeyStartOf: its text's first printable
// ASCII characters, up to the first other character, in the first 7 after the leading blanks, in upper case,
// blanks at the end of no account) that a row whose key is `key` (RowKeyText) may have: the key itself, and
// the part of it before each place where the row's first other character may stand (the key's first one that
// is not ReadAlike, or a sharp s before it where the key holds "SS", or "S" as its seventh character). Each
// once, the key first; at most KeyStartsBound (values_statements.h).
QStringList KeyStarts(const QString& key);

}  // namespace records
