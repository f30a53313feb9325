// A plan record as the side panel's paste box and the Entry Window's scan box take it.
#include "base/numeric.h"
#include "core/core_services.h"
#include "records/records_services.h"

#include "records/entry_window.h"
#include "stonemodel/stonemodel_services.h"

// Writes into record while it reads, so a false return can leave the entry name and earlier
// numbers already changed; use record only after true. problem may be null.
bool ParsePlanRecord(const QString& text, PastedPlanRecord& record, QString* problem) {
    auto fail = [&](const QString& why) {
        if (problem) *problem = why;
        return false;
    };
    const qsizetype bracket = text.lastIndexOf(']');
    const QString body = bracket >= 0 ? text.mid(bracket + 1) : text;
    // Fields end at ";"; the text after the last ";" is no field; an empty field ends the record.
    QStringList fields;
    qsizetype from = 0;
    // "[x]A;B;;C;" gives the fields A and B: the bracketed start is cut off and the empty field
    // before C ends the scan. "A;B" gives only A.
    for (qsizetype end = body.indexOf(';'); end >= 0; end = body.indexOf(';', from)) {
        const QString field = body.mid(from, end - from);
        if (field.isEmpty()) break;
        fields << field;
        from = end + 1;
    }
    if (fields.isEmpty()) return fail("The record holds no field ended by \";\".");
    record.Entry = fields[0];
    // Positions count from 1 and rise, so the first missing field is the one reported. A record
    // needs at least sixteen ended fields, since the girdle is field 16.
    const std::pair<int, double*> wanted[] = {{8, &record.DiameterMm},
                                              {10, &record.CrownHeight},
                                              {11, &record.CrownAngle},
                                              {14, &record.PavilionAngle},
                                              {16, &record.Girdle}};
    for (const auto& [n, value] : wanted) {
        if (n > fields.size()) return fail(QString("Field %1 is missing.").arg(n));
        bool ok = false;
        *value = num::ReadNumber(fields[n - 1], &ok);
        if (!ok) return fail(QString("Field %1 (\"%2\") is not a number.").arg(n).arg(fields[n - 1]));
    }
    return true;
}

bool TakePlanRecord(Station& st, const QString& text, const QString& title) {
    if (RefuseMachineCommand(st, GuardedCommand::RecordLoad)) return false;
    PastedPlanRecord r;
    QString problem;
    if (!ParsePlanRecord(text, r, &problem)) {
        st.Ask().Message("The record was not taken. " + problem, title, PromptIcon::Warning);
        return false;
    }
    auto& sm = st.stonemodel;
    auto& p = sm.Plans;
    const int k = sm.PlanSlot;
    // The parse has succeeded here, so a record with a bad field changes neither the entry box nor
    // the plan slot.
    st.records.Entry.TxtEntries[11] = r.Entry;
    ShowEntryBoxes(st);
    // The plan keeps its diameter in pixels: 5 mm at 100 pixels per mm is stored as 500.
    p.Diameter[k] = r.DiameterMm * st.definitions.PixelsPerMm;
    p.CrownHeight[k] = r.CrownHeight;
    p.TopAngle[k] = static_cast<float>(r.CrownAngle);
    p.BottomAngle[k] = r.PavilionAngle;
    p.Girdle[k] = r.Girdle;
    // The change check comes last, once the new values are in the slot; with no command handler
    // set it is called directly.
    if (st.events.Commands.CommandWanted)
        st.events.Commands.CommandWanted(KeyCommand::ShortcutChangeCheck);
    else
        RefreshWhenPlanChanged(st, ChangeCheckOrder::ShortcutKeys);
    return true;
}
