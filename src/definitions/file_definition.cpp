/*
 * Checks the file definition and copies it from an editor record into the station's definitions
 * and the entry screen's boxes. Start-up data takes the path through LoadFileDefinition, which
 * reads comp.cfg and hands the record to ApplyFileDefinition. A refusal at either stage leaves the
 * stored definition as it was, because the checks come before the first assignment.
 */
#include "core/core_services.h"
#include "definitions/definitions_services.h"

// The whole name is refused if it holds a folder separator, a colon, a control character or two
// dots in a row. So "lot7.dat" passes, while "..", "a/b" and also "a..b" fail.
bool IsPlainFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (QChar c : name) {
        if (c == '/' || c == '\\' || c == ':' || c.unicode() < 32 || c.unicode() == 127) return false;
    }
    return !name.contains(QLatin1String(".."));
}

bool ApplyFileDefinition(Station& st, const EditorRecord& rec) {
    // A typed text whose first 8 characters are blanks would be stored as blanks: refused.
    for (int field = 0; field < 3; ++field) {
        // Text is what was typed and TextValue is what the record keeps of it. Nine blanks
        // followed by "AB" give a filled Text but a blank TextValue, so the loop stops there; a
        // field left wholly blank passes.
        if (rec.Text(field).trimmed().isEmpty() || !rec.TextValue(field).trimmed().isEmpty()) continue;
        st.Ask().Message(QStringLiteral("\"") + rec.Text(field).trimmed() +
                             QStringLiteral("\" does not start within the 8 characters that the file "
                                            "definition keeps. Nothing was changed."),
                         QStringLiteral(" File-Defination"), PromptIcon::Warning);
        return false;
    }
    const QString name = rec.TextValue(0);
    const QString trimmed = name.trimmed();
    // A blank name is the state of a new file; the data file routines decide about it.
    if (!trimmed.isEmpty() && !IsPlainFileName(trimmed)) {
        st.Ask().Message(QStringLiteral("The data file name \"") + trimmed +
                             QStringLiteral("\" must be a plain file name (no folders, no \"..\"). "
                                            "Nothing was changed."),
                         QStringLiteral(" File-Defination"), PromptIcon::Warning);
        return false;
    }
    auto& f = st.definitions.FileDefinition;
    // The name is stored as the record gives it, with its padding; only the checks above worked on
    // the trimmed copy.
    f.DataFileName = name;
    f.Company = rec.TextValue(1);
    f.Operator = rec.TextValue(2);
    f.StandardsPrefix = rec.TextValue(3);
    f.DataDirectory = rec.TextValue(4);
    auto& boxes = st.records.Entry.TxtEntries;
    boxes[3] = f.DataFileName;
    boxes[0] = f.Company;
    boxes[2] = f.Operator;
    return true;
}

void LoadFileDefinition(Station& st, DefinitionProblems& problems) {
    EditorRecord rec(recspec::FileDefinition());
    QString why;
    const QString name = QStringLiteral("comp.cfg");
    const RecordLoad r = rec.Load(st, name, EditorRecord::Mode::ReadOnly, &why);
    if (r != RecordLoad::Loaded) {
        problems.Add(name, why);
        return;
    }
    // The name is tested here before ApplyFileDefinition sees it, so that a bad one joins the
    // collected problems instead of raising that function's own prompt.
    const QString dataName = rec.TextValue(0).trimmed();
    if (!dataName.isEmpty() && !IsPlainFileName(dataName)) {
        problems.Add(name,
                     QStringLiteral("the data file name \"%1\" is not a plain file name").arg(dataName));
        return;
    }
    ApplyFileDefinition(st, rec);
}
