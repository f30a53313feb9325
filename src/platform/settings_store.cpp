#include "platform/settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include "base/text_files.h"

namespace {

QString Key(const QString& section, const QString& key) { return section + "/" + key; }

}  // namespace

QString SettingsStore::UserFileName(const QString& applicationTitle) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (folder.isEmpty()) return {};
    return folder + "/" + applicationTitle + "/" + applicationTitle + ".conf";
}

SettingsStore::SettingsStore(const QString& applicationTitle, const QString& file)
    : title_(applicationTitle), file_(file.isEmpty() ? UserFileName(applicationTitle) : file) {
    // The file's type and size are checked before anything opens it: a named pipe in its place
    // would hold the reader until something writes into it.
    const QFileInfo info(file_);
    QByteArray bytes;
    if (file_.isEmpty())
        problem_ = QStringLiteral("there is no folder for the user's settings");
    else if (info.exists() || info.isSymLink())
        textfile::ReadRegularFile(file_, bytes, textfile::MaxTextFileBytes, &problem_);
    if (problem_.isEmpty()) {
        settings_ = std::make_unique<QSettings>(file_, QSettings::IniFormat);
    } else {
        scratch_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/settings-store-XXXXXX");
        settings_ = std::make_unique<QSettings>(scratch_->filePath("store.conf"), QSettings::IniFormat);
    }
    settings_->setFallbacksEnabled(false);
}

SettingsStore::~SettingsStore() = default;
SettingsStore::SettingsStore(SettingsStore&&) noexcept = default;
SettingsStore& SettingsStore::operator=(SettingsStore&&) noexcept = default;

std::optional<QString> SettingsStore::Value(const QString& section, const QString& key) const {
    const QVariant v = settings_->value(Key(section, key));
    if (!v.isValid()) return std::nullopt;
    return v.toString();
}

QString SettingsStore::Value(const QString& section, const QString& key, const QString& fallback) const {
    return Value(section, key).value_or(fallback);
}

int SettingsStore::Number(const QString& section, const QString& key, int fallback) const {
    const auto v = Value(section, key);
    if (!v) return fallback;
    bool ok = false;
    const double d = v->trimmed().toDouble(&ok);
    if (!ok || d < -2147483648.0 || d > 2147483647.0) return fallback;
    return static_cast<int>(d);
}

void SettingsStore::Save(const QString& section, const QString& key, const QString& value) {
    settings_->setValue(Key(section, key), value);
}

void SettingsStore::DeleteSection(const QString& section) { settings_->remove(section); }

bool SettingsStore::IsEmpty() const { return settings_->allKeys().isEmpty(); }

bool SettingsStore::TakeFromIniFile(const QString& path, QString* why) {
    auto fail = [why](const QString& reason) {
        if (why) *why = reason;
        return false;
    };
    // The bytes are read once, the file's type checked before it is opened; QSettings then parses
    // a private copy of them.
    QByteArray bytes;
    QString reason;
    if (!textfile::ReadRegularFile(path, bytes, textfile::MaxTextFileBytes, &reason)) return fail(reason);
    QTemporaryFile copy(QDir::tempPath() + "/settings-store-XXXXXX");
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush())
        return fail(QStringLiteral("no private copy of it could be made to read it"));
    QSettings old(copy.fileName(), QSettings::IniFormat);
    if (old.status() != QSettings::NoError) return fail(QStringLiteral("it is not a settings file"));
    old.beginGroup(title_);
    for (const QString& key : old.allKeys()) {
        const QVariant v = old.value(key);
        // An unquoted comma makes a list of the value: it was one text when it was written.
        settings_->setValue(key, v.typeId() == QMetaType::QStringList ? v.toStringList().join(',') : v.toString());
    }
    old.endGroup();
    return true;
}

bool SettingsStore::Flush() {
    settings_->sync();
    return problem_.isEmpty() && settings_->status() == QSettings::NoError;
}

QString SettingsStore::FileName() const { return file_; }
