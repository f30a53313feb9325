#include "core/window/settings_password.h"

#include <QFile>
#include <QFileInfo>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <sys/stat.h>

#include "base/numeric.h"
#include "core/core_services.h"
#include "platform/platform_services.h"

namespace {

const QByteArray HashPrefix = "$pbkdf2-sha256$";
// Slow enough to make guessing a stolen file costly, quick enough for one entry.
constexpr int NewHashIterations = 20000;
// A file of more than this is no password file.
constexpr qint64 MaxFileSize = 4096;

QByteArray PasswordText(int value) { return QByteArray::number(value); }

// Equal lengths and contents, in a time that does not depend on where they differ.
bool SameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// The whole number an entry stands for; false when it has a fraction or lies outside 16 bits.
bool WholePassword(double entered, int& value) {
    if (entered != num::Floor(entered) || entered < -32768 || entered > 32767) return false;
    value = static_cast<int>(entered);
    return true;
}

// A password file that others may read or write becomes the owner's alone: an old file holding
// the number in the clear kept the mode it was made with until the password was next typed.
void TightenPasswordFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat sb {};
    if (::lstat(name.constData(), &sb) != 0 || !S_ISREG(sb.st_mode) || (sb.st_mode & 077) == 0) return;
    const QString mode = QString::number(sb.st_mode & 07777, 8).rightJustified(4, '0');
    if (::chmod(name.constData(), S_IRUSR | S_IWUSR) == 0)
        qCWarning(CoreLog).noquote() << "the password file" << path << "had mode" << mode
                                     << "(others could read it); it is now 0600";
    else
        qCWarning(CoreLog).noquote() << "the password file" << path << "has mode" << mode
                                     << "(others can read it) and could not be made 0600";
}

}  // namespace

QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password, salt, iterations, 32);
}

PasswordHash HashSettingsPassword(int value) {
    PasswordHash h;
    h.Salt.resize(16);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(h.Salt.data()), 4);
    h.Iterations = NewHashIterations;
    h.Key = Pbkdf2Sha256(PasswordText(value), h.Salt, h.Iterations);
    return h;
}

bool PasswordHashMatches(const PasswordHash& hash, double entered) {
    int value = 0;
    if (!hash.Valid() || !WholePassword(entered, value)) return false;
    return SameBytes(Pbkdf2Sha256(PasswordText(value), hash.Salt, hash.Iterations), hash.Key);
}

QByteArray PasswordFileLine(const PasswordHash& hash) {
    return HashPrefix + QByteArray::number(hash.Iterations) + '$' + hash.Salt.toBase64() + '$' +
           hash.Key.toBase64();
}

PasswordFileContent ReadPasswordFile(const QString& path) {
    PasswordFileContent c;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return c;
    c.What = PasswordFileContent::Kind::Damaged;
    // Read only as a regular file: a named pipe in its place cannot hold the station.
    QByteArray bytes;
    QString why;
    if (info.isFile() && info.size() > MaxFileSize) {
        c.Problem = "it is too long to be a password file";
        return c;
    }
    if (!textfile::ReadRegularFile(path, bytes, MaxFileSize, &why)) {
        c.Problem = "it cannot be read (" + why + ")";
        return c;
    }
    const qsizetype end = bytes.indexOf('\n');
    const QByteArray line = (end < 0 ? bytes : bytes.left(end)).trimmed();
    if (line.startsWith(HashPrefix)) {
        const QList<QByteArray> parts = line.mid(HashPrefix.size()).split('$');
        bool ok = false;
        PasswordHash h;
        if (parts.size() == 3) {
            h.Iterations = parts[0].toInt(&ok);
            h.Salt = QByteArray::fromBase64(parts[1]);
            h.Key = QByteArray::fromBase64(parts[2]);
        }
        if (!ok || h.Iterations > 10'000'000 || !h.Valid() || h.Key.size() != 32) {
            c.Problem = "its password hash is damaged";
            return c;
        }
        c.What = PasswordFileContent::Kind::Hashed;
        c.Hash = h;
        return c;
    }
    // A legacy file: the number in the clear, its first item up to a comma.
    const QString first = QString::fromLatin1(line).section(',', 0, 0);
    bool read = false;
    const double value = num::ReadNumber(first, &read);
    int whole = 0;
    if (!read || !WholePassword(value, whole)) {
        c.Problem = "it holds neither a password hash nor a password number";
        return c;
    }
    c.What = PasswordFileContent::Kind::Legacy;
    c.Hash = HashSettingsPassword(whole);
    return c;
}

bool WritePasswordFile(const QString& path, const PasswordHash& hash, QString* error) {
    return textfile::WriteOwnerOnlyAtomic(path, PasswordFileLine(hash) + "\r\n", error);
}

void ReadSettingsPassword(Station& st) {
    auto& c = st.core;
    const QString path = st.FilePath("pas.pas");
    TightenPasswordFile(path);
    const PasswordFileContent file = ReadPasswordFile(path);
    c.SettingsPasswordLegacy = file.What == PasswordFileContent::Kind::Legacy;
    switch (file.What) {
    case PasswordFileContent::Kind::Missing:
        // No file yet: the configured default, until a password is changed.
        c.SettingsPassword = HashSettingsPassword(st.platform.DefaultSettingsPassword);
        break;
    case PasswordFileContent::Kind::Hashed:
    case PasswordFileContent::Kind::Legacy: c.SettingsPassword = file.Hash; break;
    case PasswordFileContent::Kind::Damaged:
        c.SettingsPassword = PasswordHash{};
        c.SettingsAccess = false;
        ReportFileProblem(st,
                          QString("\"%1\": %2. The settings stay locked; the file is kept as it is.")
                              .arg(FileLabel(st, path), file.Problem),
                          "Password");
        break;
    }
}

bool SettingsPasswordMatches(const Station& st, double entered) {
    return PasswordHashMatches(st.core.SettingsPassword, entered);
}
