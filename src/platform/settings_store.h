#pragma once
// The per-user settings store: text values addressed by the application title, a section and a
// key. It is the user's own store (an INI file named after the application title:
// "$XDG_CONFIG_HOME/TITLE/TITLE.conf", "~/.config" when the variable is not set), or an INI file
// given in its place. Only that one file counts: no organisation-wide or system-wide file behind it.
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QSettings;
class QTemporaryDir;

class SettingsStore {
public:
    // file: an INI file that stands in for the user's own store (tests); empty for the user's own.
    // The file is read only when it is a regular file of a settings file's size: anything else in
    // its place (a named pipe, a folder, a device, a huge file) is neither read nor written, and
    // the store starts empty and keeps what is saved only while it lives (Problem() says why).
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
    // Why the file was not taken (its values are not read and nothing is written to it); empty
    // when it is the store.
    QString Problem() const { return problem_; }
    // The user's own store of an application title, as the store names it.
    static QString UserFileName(const QString& applicationTitle);

private:
    // Holds the values of a store whose file was refused; it goes with the store.
    std::unique_ptr<QTemporaryDir> scratch_;
    std::unique_ptr<QSettings> settings_;
    QString title_;
    QString file_;
    QString problem_;
};
