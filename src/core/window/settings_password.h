#pragma once
// The numeric settings password: its file "pas.pas", which holds a salted PBKDF2-SHA256 hash of
// the number (never the digits), and the comparison the password window makes.
#include <QByteArray>
#include <QString>
#include <cstdint>

#include "core/core_state.h"

class Station;

// What reading "pas.pas" found.
struct PasswordFileContent {
    enum class Kind { Missing, Hashed, Legacy, Damaged };
    Kind What = Kind::Missing;
    PasswordHash Hash;  // Hashed and Legacy (a legacy number is hashed as it is read)
    QString Problem;    // Damaged: why the file cannot be used (no part of its content)
};

// PBKDF2 with HMAC-SHA256 (RFC 8018), 32 bytes.
QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations);
// A new salted hash of a whole-number password.
PasswordHash HashSettingsPassword(int value);
// True when the entered value is exactly the whole number the hash was made from.
bool PasswordHashMatches(const PasswordHash& hash, double entered);
// The one line the file holds for a hash: "$pbkdf2-sha256$<iterations>$<salt>$<key>" (base64).
QByteArray PasswordFileLine(const PasswordHash& hash);

// Reads "pas.pas": a hash line, or a legacy number in the clear (its first item, leading blanks
// skipped, up to the first comma or line end; the number may be followed by other characters).
PasswordFileContent ReadPasswordFile(const QString& path);
// Replaces "pas.pas" with the hash line (written aside and renamed over the old file).
bool WritePasswordFile(const QString& path, const PasswordHash& hash, QString* error = nullptr);

// The password window's load: reads "pas.pas" of the program folder into the station's stored
// password. A missing file keeps the configured default; a damaged one is named, keeps the file
// and locks the settings (no entry matches until the file is mended).
void ReadSettingsPassword(Station& st);
// An entry compared with the stored password (the unrounded value, as the window compares it).
bool SettingsPasswordMatches(const Station& st, double entered);
