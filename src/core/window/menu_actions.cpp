/*
 * Shows a small version box and starts outside helpers: a calculator, a text editor and shell
 * batch files. The calculator and editor share one path: a program is looked up among the
 * configured name or a list of defaults, then started in the station's program folder. A program
 * that is not found or does not start, or an absent batch file, ends in one message per distinct
 * text, remembered on the main window.
 */
#include "core/window/menu_actions.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"

abou::abou(Station& st, QWidget* parent) : QDialog(parent), st_(st) {
    setObjectName("abou");
    setWindowTitle("ABOUT US");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    VerDetails = new QLabel(QString("Version: %1.%2.%3")
                                .arg(STATION_VERSION_MAJOR)
                                .arg(STATION_VERSION_MINOR)
                                .arg(STATION_VERSION_PATCH),
                            this);
    VerDetails->setObjectName("VerDetails");
    Text5 = new QLineEdit(this);
    Text5->setObjectName("Text5");
    Text5->setReadOnly(true);
    // Without focus here, key presses go to the dialog, whose keyPressEvent closes the box.
    Text5->setFocusPolicy(Qt::NoFocus);
    // The date is the executable's last modification on disk, so replacing the file changes it.
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    Text5->setText("Date: " + exe.lastModified().toString("dd/MM/yyyy HH:mm:ss"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(VerDetails);
    layout->addWidget(Text5);
}

void abou::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

void abou::mousePressEvent(QMouseEvent*) { close(); }

void ShowAboutBox(Station& st) {
    // Closed, it goes; the next showing makes it afresh.
    abou& box = st.windows.Get<abou>(st);
    box.setAttribute(Qt::WA_DeleteOnClose);
    box.show();
    box.raise();
}

QString MciCommand(const QString&) { return QString(); }

namespace {

// Tells the operator once per run that an outside program or batch file is not there.
// The main window keeps what it has reported for as long as it lives.
void ReportMissingOnce(Station& st, const QString& what) {
    // Makes the main window if there is none yet, since the list of reported texts is a property
    // of it.
    main1& w = GetMain1(st);
    QStringList reported = w.property("missingProgramsReported").toStringList();
    if (reported.contains(what)) return;
    // The whole message text is the key, so two different batch names are each told once. It is
    // stored before the message is shown.
    w.setProperty("missingProgramsReported", reported << what);
    st.Ask().Message(what, InformationTitle, PromptIcon::Information);
}

// The configured program, else the first of the defaults found on the PATH.
QString ProgramOf(const QString& configured, const QStringList& defaults) {
    // A configured name that is not found gives an empty result; the defaults are not tried in its
    // place.
    if (!configured.isEmpty()) return QStandardPaths::findExecutable(configured);
    for (const QString& d : defaults)
        if (QString p = QStandardPaths::findExecutable(d); !p.isEmpty()) return p;
    return QString();
}

void StartConfigured(Station& st, const QString& configured, const QStringList& defaults,
                     const QString& label) {
    const QString program = ProgramOf(configured, defaults);
    if (program.isEmpty() || !StartProgram(program, {}, st.ProgramFolder()))
        ReportMissingOnce(
            st, QString("The %1 %2 cannot be started; \"station.ini\" names it under [programs].")
                    .arg(label, configured.isEmpty() ? QString("of the desktop") : "\"" + configured + "\""));
}

}  // namespace

void RunHelpBatch(Station& st, const QString& name) {
    const QString path = st.FilePath(name);
    if (!QFileInfo(path).isFile()) {
        ReportMissingOnce(st, QString("The batch file \"%1\" is not in the program folder.").arg(name));
        return;
    }
    // The script is an argument to the shell, so the file needs no execute permission.
    StartProgram("/bin/sh", {path}, st.ProgramFolder());
}

void RunCalculator(Station& st) {
    StartConfigured(st, st.platform.Calculator, {"gnome-calculator", "galculator", "kcalc", "xcalc"},
                    "calculator");
}

void RunTextEditor(Station& st) {
    QStringList defaults;
    // With EDITOR set to nano the list is nano, then xdg-open; unset or empty, xdg-open alone.
    if (const QString editor = qEnvironmentVariable("EDITOR"); !editor.isEmpty()) defaults << editor;
    defaults << "xdg-open";
    StartConfigured(st, st.platform.TextEditor, defaults, "text editor");
}
