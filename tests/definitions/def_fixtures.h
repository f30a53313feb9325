/*
 * Builds and reads the little-endian records the settings tests store in files, and drives the
 * definition windows through their boxes. A test writes a record, opens the window, types, closes
 * it and reads slots back from the file.
 */
#pragma once
// Small binary fixtures of the settings records.
#include <QByteArray>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QtEndian>
#include <cstring>
#include <map>

#include "definitions/definition_windows.h"
#include "test_support.h"

// 200 bytes give slots 0 to 99; slots not named stay 0. Slot 92, for example, lies at byte 184.
inline QByteArray Int16Record(const std::map<int, int>& values) {
    QByteArray b(200, '\0');
    for (const auto& [slot, v] : values) qToLittleEndian<qint16>(static_cast<qint16>(v), b.data() + 2 * slot);
    return b;
}

inline QByteArray DoubleRecord(const std::map<int, double>& values) {
    QByteArray b(800, '\0');
    for (const auto& [slot, v] : values) qToLittleEndian<double>(v, b.data() + 8 * slot);
    return b;
}

// There is no length check, so callers make sure the record reaches the slot.
inline int Int16At(const QByteArray& b, int slot) {
    return qFromLittleEndian<qint16>(b.constData() + 2 * slot);
}
inline double DoubleAt(const QByteArray& b, int slot) {
    return qFromLittleEndian<double>(b.constData() + 8 * slot);
}

// Replaces a box's text as a user would type it.
inline void TypeInto(QLineEdit* box, const QString& text) {
    box->selectAll();
    // Empty text sends no keys, so the selection has to be deleted explicitly.
    if (text.isEmpty()) QTest::keyClick(box, Qt::Key_Delete);
    for (QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClicks(box, QString(c));
        } else {
            // Key code 0 carries the character as event text alone, which the line edit inserts.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(box, &press);
        }
    }
}

template <typename W>
W* OpenWindow(Station& st, DefinitionWindow which) {
    return qobject_cast<W*>(ShowDefinitionWindow(st, which));
}

// Gives null when no box has that number.
inline QLineEdit* Box(QWidget* w, int n) {
    return w->findChild<QLineEdit*>(QStringLiteral("FieldBoxes_%1").arg(n));
}
