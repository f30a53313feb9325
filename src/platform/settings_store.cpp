#include "platform/settings_store.h"

#include <QSettings>

SettingsStore::SettingsStore(const QString& file, const QString& applicationTitle)
    : ini_(std::make_unique<QSettings>(file, QSettings::IniFormat)), title_(applicationTitle) {}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::Key(const QString& section, const QString& key) const {
    return title_ + "/" + section + "/" + key;
}

std::optional<QString> SettingsStore::Value(const QString& section, const QString& key) const {
    const QVariant v = ini_->value(Key(section, key));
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
    ini_->setValue(Key(section, key), value);
}

void SettingsStore::DeleteSection(const QString& section) { ini_->remove(title_ + "/" + section); }

bool SettingsStore::Flush() {
    ini_->sync();
    return ini_->status() == QSettings::NoError;
}
