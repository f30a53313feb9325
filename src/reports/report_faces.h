#pragma once
// The faces of the report windows' designs (MS Sans Serif, Arial Narrow, ...) are asked for by
// name; fontconfig answers with the nearest DejaVu face.
#include <QFont>
#include <QString>

namespace reports {

inline QFont Face(const char* family, double points, bool bold = false, bool italic = false) {
    QFont f(QString::fromLatin1(family));
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

}  // namespace reports
