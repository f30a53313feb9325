/*
 * Keeps named export profiles and a hashed supervisor password in an INI settings store, and
 * writes the values of Out.txt to a text or CSV file as a profile says. An export takes the model
 * from Out.txt, looks it up in Shapepath.txt to find a template, and lets the template decide
 * which values go out and in what order. The profile then picks the target file, the layout and
 * whether to append. The profile and password functions share no open object: each opens the store
 * anew, so only the stored text passes between them.
 */
#include "records/stone_export.h"

#include <QDir>
#include <QFileInfo>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSettings>
#include <memory>

#include "base/text_files.h"
#include "definitions/definitions_services.h"
#include "records/station_boxes.h"

namespace {

const char* const Title = "Dia-Data Export";
const QString Root = QStringLiteral("SOFTWARE/Quarel/brimtok");
// Used only when a password is set; the check reads the count out of the stored text, so changing
// this leaves stored passwords valid.
constexpr int HashIterations = 100000;

// Each call gives a new object. QSettings writes pending changes when it is destroyed, so a caller
// that sets one value on a temporary needs no sync.
std::unique_ptr<QSettings> Store(const Station& st) {
    if (!st.seams.ExportProfilesFile.isEmpty())
        return std::make_unique<QSettings>(st.seams.ExportProfilesFile, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "Quarel", "brimtok");
}

QString ProfileKey(const QString& name, const char* value) { return Root + "/" + name + "/" + value; }

// A number stored as text: empty or no number reads as 0.
int StoredNumber(const QSettings& s, const QString& key) { return s.value(key).toString().trimmed().toInt(); }

// The 32 is the key length in bytes. Stored keys have this length too, so another number here
// would make every stored password fail to match.
QByteArray Derive(const QString& password, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              32);
}

// The program folder's file of that name, whatever its case.
QString ProgramFile(const Station& st, const QString& name) {
    return boxes::EntryAnyCase(QDir(st.ProgramFolder()).absolutePath(), name);
}

// A template path as "Shapepath.txt" gives it: "\" as "/", relative to the program folder.
QString TemplatePath(const Station& st, QString path) {
    path.replace('\\', '/');
    return QDir::isAbsolutePath(path) ? path : QDir(st.ProgramFolder()).absoluteFilePath(path);
}

// Takes out spaces only, inner ones included; tabs stay.
QString WithoutBlanks(QString text) { return text.remove(' '); }

}  // namespace

QStringList GetProfiles(Station& st) {
    auto s = Store(st);
    // Only groups are listed, so LastProfile and SupervisorPassword, which are plain keys at this
    // level, do not show up as profiles.
    s->beginGroup(Root);
    return s->childGroups();
}

QString LastProfile(Station& st) { return Store(st)->value(Root + "/LastProfile").toString(); }

void SetLastProfile(Station& st, const QString& name) { Store(st)->setValue(Root + "/LastProfile", name); }

ExportProfile ReadExportProfile(Station& st, const QString& name) {
    ExportProfile p;
    // A name that cannot be a profile gives the same result as a default-constructed profile,
    // without a message.
    if (!ProfileNameProblem(name).isEmpty()) return p;
    auto s = Store(st);
    auto text = [&](const char* value) { return s->value(ProfileKey(name, value)).toString(); };
    auto number = [&](const char* value) { return StoredNumber(*s, ProfileKey(name, value)); };
    p.ExpPath = text("ExpPath");
    p.ExProcedure = number("ExProcedure");
    p.AppendFile = text("AppendFile");
    p.OverWriteFile = text("OverWriteFile");
    p.FileTypes = number("FileTypes");
    p.DataFormat = number("DataFormat");
    p.IncludeBookmark = number("IncludeBookmark") == 1;
    p.IncludeSymbol = number("IncludeSymbol") == 1;
    p.IncludeTag = number("IncludeTag") == 1;
    p.Symbol = text("Symbol");
    p.Tag = text("Tag");
    return p;
}

QString ProfileNameProblem(const QString& name) {
    if (name.trimmed().isEmpty()) return QStringLiteral("A profile needs a name.");
    // QSettings reads "/" as a step into a subgroup and turns "\" into "/", so such a name would
    // land in a nested group and GetProfiles would list only its first part.
    if (name.contains('/') || name.contains('\\'))
        return QStringLiteral("A profile name cannot hold \"/\" or \"\\\": ") + name;
    return {};
}

bool SaveExportProfile(Station& st, const QString& name, const ExportProfile& p) {
    if (const QString problem = ProfileNameProblem(name); !problem.isEmpty()) {
        st.Ask().Message(problem, "Setting", PromptIcon::Information);
        return false;
    }
    auto s = Store(st);
    auto set = [&](const char* value, const QString& text) { s->setValue(ProfileKey(name, value), text); };
    set("ExpPath", p.ExpPath);
    set("ExProcedure", QString::number(p.ExProcedure));
    set("AppendFile", p.AppendFile);
    set("OverWriteFile", p.OverWriteFile);
    set("Symbol", p.Symbol.left(1));
    set("Tag", p.Tag);
    set("FileTypes", QString::number(p.FileTypes));
    set("DataFormat", QString::number(p.DataFormat));
    set("IncludeBookmark", p.IncludeBookmark ? "1" : "0");
    set("IncludeSymbol", p.IncludeSymbol ? "1" : "0");
    set("IncludeTag", p.IncludeTag ? "1" : "0");
    // Written out now because status() can report a failed write only after the attempt; leaving
    // it to the destructor would lose the error.
    s->sync();
    return s->status() == QSettings::NoError;
}

bool DeleteExportProfile(Station& st, const QString& name) {
    // The check guards more than spelling: with an empty name the key below would be Root itself,
    // and remove() takes a key with everything under it, the password included.
    if (!ProfileNameProblem(name).isEmpty()) return false;
    auto s = Store(st);
    s->remove(Root + "/" + name);
    s->sync();
    return true;
}

void SetSupervisorPassword(Station& st, const QString& password) {
    QByteArray salt(16, '\0');
    // Four 32-bit numbers fill the 16 bytes of salt exactly; the two sizes have to change
    // together.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), 4);
    const QByteArray key = Derive(password, salt, HashIterations);
    Store(st)->setValue(Root + "/SupervisorPassword",
                        QString("$pbkdf2-sha256$%1$%2$%3")
                            .arg(HashIterations)
                            .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64())));
}

bool SupervisorPasswordMatches(Station& st, const QString& typed) {
    // The leading "$" makes the first part empty, hence five parts. Base64 has no "$", so salt and
    // key cannot split further. With no password stored there is one part, and nothing matches.
    const QStringList parts = Store(st)->value(Root + "/SupervisorPassword").toString().split('$');
    // "", "pbkdf2-sha256", iterations, salt, key
    if (parts.size() != 5 || parts[1] != "pbkdf2-sha256") return false;
    const int iterations = parts[2].toInt();
    const QByteArray salt = QByteArray::fromBase64(parts[3].toLatin1());
    const QByteArray key = QByteArray::fromBase64(parts[4].toLatin1());
    if (iterations <= 0 || salt.isEmpty() || key.isEmpty()) return false;
    const QByteArray derived = Derive(typed, salt, iterations);
    // Compared in full, whatever differs first.
    int diff = derived.size() ^ key.size();
    // Only the shared length is walked; a difference in length is already in diff, e.g. 32 ^ 16 =
    // 48, which no later |= can clear.
    for (qsizetype i = 0; i < std::min(derived.size(), key.size()); ++i) diff |= derived[i] ^ key[i];
    return diff == 0;
}

// The choice of name here must stay the same as in ExportStoneData, which checks the name before
// this path is built. ExProcedure 0 with identifier "A12" and FileTypes 0 gives "A12.txt" in
// ExpPath.
QString ExportFilePath(const ExportProfile& p, const QString& identifier) {
    const QString name = p.ExProcedure == 1   ? p.AppendFile
                         : p.ExProcedure == 2 ? p.OverWriteFile
                                              : identifier;
    return QDir(p.ExpPath).filePath(name + (p.FileTypes != 0 ? ".csv" : ".txt"));
}

ExportResult ExportStoneData(Station& st, const ExportProfile& p, const QString& identifier) {
    auto tell = [&st](const QString& text) { st.Ask().Message(text, Title, PromptIcon::Information); };
    if (p.ExProcedure == 0 && identifier.isEmpty()) {
        tell("Enter Quarel...");
        return ExportResult::Stopped;
    }
    // The file's name is one file-name component, whoever typed it.
    const QString fileName = p.ExProcedure == 1   ? p.AppendFile
                             : p.ExProcedure == 2 ? p.OverWriteFile
                                                  : identifier;
    if (!IsPlainFileName(fileName)) {
        tell("The export file name \"" + fileName + "\" is not one plain file name, so nothing is exported.");
        return ExportResult::Stopped;
    }
    if (p.ExpPath.isEmpty() || !QFileInfo(p.ExpPath).isDir()) {
        tell("Export path not found.");
        return ExportResult::Stopped;
    }
    const QString shapePath = ProgramFile(st, "Shapepath.txt");
    if (!QFileInfo(shapePath).isFile()) {
        tell("ShapePath.txt file not found");
        return ExportResult::Stopped;
    }
    const QString outPath = ProgramFile(st, "Out.txt");
    if (!QFileInfo(outPath).isFile()) {
        tell("Out.txt file not exist.");
        return ExportResult::CloseWindow;
    }
    QStringList out, shapes;
    textfile::ReadItems(outPath, out);
    textfile::ReadItems(shapePath, shapes);

    // Model name: the text after "#" of the last item naming MODEL_NAME.
    QString model;
    // No break here, so a later item replaces an earlier one. Spaces are taken out of the model,
    // so Shapepath.txt has to spell it without them to be found below.
    for (const QString& item : out)
        if (item.contains("MODEL_NAME")) model = WithoutBlanks(item.section('#', 1));
    QString templatePath;
    for (const QString& item : shapes)
        if (item.contains(model)) {
            // The first item containing the model text ends the search, so the order in
            // Shapepath.txt counts. "Round=Shapes\R1.txt" gives "Shapes\R1.txt", looked for under
            // the program folder.
            templatePath = item.section('=', 1).trimmed();
            break;
        }
    const QString templateFile = TemplatePath(st, templatePath);
    QStringList items;
    if (templatePath.isEmpty() || !QFileInfo(templateFile).isFile() ||
        !textfile::ReadItems(templateFile, items)) {
        tell("Shape parameter's template file(" + templatePath + ") not found");
        return ExportResult::Stopped;
    }

    // out.txt as names and values; its first item cannot be exported.
    QList<std::pair<QString, QString>> values;
    for (qsizetype i = 1; i < out.size(); ++i) {
        // "Depth # 61.5" becomes the pair "DEPTH" and "61.5". Template items are upper-cased the
        // same way before the lookup, so case does not matter.
        const QString item = WithoutBlanks(out[i]);
        values.append({item.section('#', 0, 0).trimmed().toUpper(), item.section('#', 1)});
    }
    // The first of several equal names wins. No value differs from an empty one: in the line
    // layout a missing name is skipped, while an empty value still gets its line.
    auto valueOf = [&values](const QString& wanted) -> std::optional<QString> {
        for (const auto& [name, value] : values)
            if (name == wanted) return value;
        return std::nullopt;
    };

    const QString path = ExportFilePath(p, identifier);
    const bool column = p.DataFormat == 1;
    QByteArray existing;
    const bool append = p.ExProcedure == 1;
    // The old content serves only to tell whether the file already holds something, so that a file
    // appended to gets its heading row once. When overwriting, existing stays empty and each
    // export writes the heading.
    if (append && QFileInfo(path).exists()) textfile::ReadRegularFile(path, existing, 64 * 1024 * 1024);
    QString text;
    if (column && p.IncludeBookmark && p.ExProcedure != 0 && existing.isEmpty()) {
        for (const QString& item : items)
            if (item.trimmed() != "[NumericalParameters]") text += item + ",";
        text += "\r\n";
    }
    for (const QString& item : items) {
        const QString wanted = item.trimmed().toUpper();
        const std::optional<QString> value = valueOf(wanted);
        if (column) {
            // A value out.txt lacks keeps its cell, so the later values stay under their names.
            if (item.trimmed() != "[NumericalParameters]") text += value.value_or(QString()) + ",";
        } else if (value) {
            // With tag "T", symbol "=" and the name included, a depth of 61.5 gives the line
            // "TDEPTH=61.5"; with all three off, just "61.5".
            text += (p.IncludeTag ? p.Tag : QString()) + (p.IncludeBookmark ? wanted : QString()) +
                    (p.IncludeSymbol ? p.Symbol : QString()) + *value + "\r\n";
        }
    }
    // In the column layout the whole export is one row, each cell closed by a comma: values 61.5
    // and a missing one give "61.5,," and then this line end.
    if (column) text += "\r\n";
    QString why;
    // Anything but append replaces the target's content, so ExProcedure 0 also overwrites an
    // earlier export of the same identifier.
    const bool written = append ? textfile::AppendRegularFile(path, {}, textfile::EncodeCp1252(text), &why)
                                : textfile::WriteBytesAtomic(path, textfile::EncodeCp1252(text), &why);
    if (!written) {
        st.Ask().Message("The export file " + path + " could not be written: " + why, Title,
                         PromptIcon::Warning);
        return ExportResult::Stopped;
    }
    return ExportResult::Exported;
}
