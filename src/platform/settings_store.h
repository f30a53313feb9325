#pragma once
// The per-user settings store: text values addressed by the application title, a section and a
// key. It is held in one INI file (the station keeps it in its program folder, so that each
// station folder has its own).
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QSettings;

class SettingsStore {
public:
    SettingsStore(const QString& file, const QString& applicationTitle);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The stored text; none when the key holds nothing.
    std::optional<QString> Value(const QString& section, const QString& key) const;
    QString Value(const QString& section, const QString& key, const QString& fallback) const;
    // A whole number: the fallback when the key holds nothing or no number.
    int Number(const QString& section, const QString& key, int fallback) const;
    void Save(const QString& section, const QString& key, const QString& value);
    void DeleteSection(const QString& section);
    // Writes what was saved to the file; false when it could not be written.
    bool Flush();

private:
    QString Key(const QString& section, const QString& key) const;
    std::unique_ptr<QSettings> ini_;
    QString title_;
};
