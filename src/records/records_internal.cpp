#include "records/records_internal.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "core/station.h"
#include "base/result_record.h"
#include "stonemodel/stonemodel_services.h"

namespace records {

QString NameOf(const Station& st, int code) {
    const auto& names = st.core.ClassNames;
    if (code < 1 || code > static_cast<int>(names.size())) return QString();
    const QString& n = names[code - 1];
    return n.isEmpty() ? QString() : n.left(5).leftJustified(5, ' ');
}

QString CuletSizeName(const Station& st, int code) {
    const auto& names = st.core.SizeWords;
    if (code < 1 || code > static_cast<int>(names.size())) return QString();
    return names[code - 1];
}

QString GirdleNameFor(Station& st, double girdleValue) {
    GradeGirdleThickness(st, girdleValue - st.stonemodel.CurrentGirdleAllowance * 0.01);
    const int c = st.stonemodel.GirdleClass;
    const auto& names = st.core.GirdleNames;
    return c >= 0 && c < static_cast<int>(names.size()) ? names[c] : QString();
}

QString DirectoryText(const Station& st) {
    const QString held = st.definitions.FileDefinition.DataDirectory;
    const QString name = held.trimmed();
    if (name.isEmpty() || name == QLatin1String(".")) return QStringLiteral(".");
    // A folder is looked for inside the program folder only.
    const QString path = st.FilePath(name);
    if (name.contains(QLatin1String("..")) || !QDir(path).exists()) return QStringLiteral(".");
    return held;
}

bool LooksLikeRecord(const QByteArray& b) {
    using namespace resultrec;
    if (b.size() != RecordLength) return false;
    for (int f : {100, 250}) {
        if (b[f * FieldWidth + 6] != '\r' || b[f * FieldWidth + 7] != '\n') return false;
    }
    return true;
}

QString FreeDatedPath(const QString& before, const QString& after) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int k = 1; k <= 100; ++k) {
        const QString path = before + stamp + (k > 1 ? QStringLiteral("-") + QString::number(k) : QString()) + after;
        const QFileInfo fi(path);
        if (!fi.exists() && !fi.isSymLink()) return path;
    }
    return {};
}

}  // namespace records
