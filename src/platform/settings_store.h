#pragma once
// The per-user settings store: text values addressed by the application title, a section and a
// key. It is the user's own store (QSettings in user scope, named after the application title:
// on Linux "$XDG_CONFIG_HOME/TITLE/TITLE.conf", "~/.config" when the variable is not set), or
// an INI file given in its place.
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QSettings;

class SettingsStore {
public:
    // file: an INI file that stands in for the user's own store (tests); empty for the user's own.
    explicit SettingsStore(const QString& applicationTitle, const QString& file = QString());
    ~SettingsStore();
    SettingsStore(SettingsStore&&) noexcept;
    SettingsStore& operator=(SettingsStore&&) noexcept;

    // The stored text; none when the key holds nothing.
    std::optional<QString> Value(const QString& section, const QString& key) const;
    QString Value(const QString& section, const QString& key, const QString& fallback) const;
    // A whole number: the fallback when the key holds nothing or no number.
    int Number(const QString& section, const QString& key, int fallback) const;
    void Save(const QString& section, const QString& key, const QString& value);
    void DeleteSection(const QString& section);
    // True while the store holds no value at all (its user's first use).
    bool IsEmpty() const;
    // Takes every value that an INI file of the older kind holds under this store's application
    // title (keys "TITLE/section/key"), as it stands. The file is read only when it is a regular
    // file of a settings file's size (a named pipe in its place is refused, not waited on); false
    // with the reason when it could not be read, and nothing is taken then.
    bool TakeFromIniFile(const QString& path, QString* why = nullptr);
    // Writes what was saved; false when it could not be written.
    bool Flush();
    // The file that holds the store.
    QString FileName() const;

private:
    std::unique_ptr<QSettings> settings_;
    QString title_;
};
