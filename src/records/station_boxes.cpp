#include "records/station_boxes.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>

#include "core/core_services.h"
#include "core/register/register_services.h"

namespace boxes {

namespace {

// The window of a holder letter when it has been made.
QWidget* ExistingWindow(Station& st, char holder) {
    switch (holder) {
    case 'S':
    case 'B':
    case 'E': return MadeRegisterHolderWindow(st, holder);
    default: return nullptr;
    }
}

// The text of a text box or label named name in window w; false when there is none.
bool ControlText(QWidget* w, const QString& name, QString& text) {
    if (!w) return false;
    if (auto* box = w->findChild<QLineEdit*>(name)) {
        text = box->text();
        return true;
    }
    if (auto* label = w->findChild<QLabel*>(name)) {
        text = label->text();
        return true;
    }
    return false;
}

void SetControlText(QWidget* w, const QString& name, const QString& text) {
    if (!w) return;
    if (auto* box = w->findChild<QLineEdit*>(name))
        box->setText(text);
    else if (auto* label = w->findChild<QLabel*>(name))
        label->setText(text);
}

}  // namespace

QString HeldText(Station& st, const HeldLine& line) { return HeldRegisterText(st, line.Line); }

void SetHeldText(Station& st, const HeldLine& line, const QString& text) {
    SetHeldRegisterText(st, line.Line, text);
}

QString PanelText(Station& st, const QString& name) {
    QString text;
    if (ControlText(ExistingWindow(st, 'S'), name, text)) return text;
    return st.stonemodel.Panel.At(name);
}

void SetPanelText(Station& st, const QString& name, const QString& text) {
    st.stonemodel.Panel.Text[name] = text;
    SetControlText(ExistingWindow(st, 'S'), name, text);
}

void SetSidePanelRecordNumber(Station& st, const QString& text) {
    SetControlText(ExistingWindow(st, 'S'), "TxtRec", text);
}

void SetRegisterEditorBox(Station& st, const QString& name, const QString& text) {
    SetControlText(ExistingWindow(st, 'E'), name, text);
}

QString RegisterEditorBox(Station& st, const QString& name) {
    QString text;
    ControlText(ExistingWindow(st, 'E'), name, text);
    return text;
}

QString EntryAnyCase(const QString& folder, const QString& name) {
    QDir dir(folder);
    if (dir.exists(name)) return dir.filePath(name);
    for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    return dir.filePath(name);
}

}  // namespace boxes
