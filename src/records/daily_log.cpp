#include <QDate>
#include <QDir>

#include "core/core_services.h"
#include "records/database_services.h"
#include "records/station_boxes.h"
#include "core/register/register_services.h"

namespace {

constexpr int RegisterLines = 212;

// The register's first 212 keys or values joined by "#".
QString JoinedLine(const QStringList& items) {
    QStringList line = items.mid(0, RegisterLines);
    while (line.size() < RegisterLines) line << QString();
    return line.join('#');
}

}  // namespace

void AppendDailyLog(Station& st) { AppendDailyLog(st, st.bruting.BrutingRunState()); }

void AppendDailyLog(Station& st, const QString& runState) {
    const QString action = "Weight :#" + boxes::PanelText(st, "ScWeight") + "#Diameter :#" +
                           boxes::PanelText(st, "ScMainP(0)") + "#Action :#" + runState;
    CollectRegisterValues(st);
    const QString values = JoinedLine(st.core.RegisterValues);

    const QString folder = boxes::EntryAnyCase(st.ProgramFolder(), "INSP");
    const QString path = QDir(folder).filePath(QDate::currentDate().toString("ddMMyyyy") + ".txt");
    // A new (or empty) file starts with the key line; every call first ends the line before, so
    // the file never ends with a line break.
    const QByteArray header = textfile::EncodeCp1252(JoinedLine(st.core.RegisterKeys));
    const QByteArray text = textfile::EncodeCp1252("\r\n" + action + "\r\n" + values);

    QString error;
    if (!QDir().mkpath(folder))
        error = "the folder cannot be made";
    else
        textfile::AppendRegularFile(path, header, text, &error);
    if (error.isEmpty() || st.bruting.DailyLogFailureReported) return;
    st.bruting.DailyLogFailureReported = true;
    st.Ask().Message("The daily log " + QDir::toNativeSeparators(path) + " cannot be written (" + error +
                         "). The machine goes on; this is not shown again until the program starts anew.",
                     "Daily log", PromptIcon::Warning);
}
