#include "core/window/menu_actions.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "core/core_services.h"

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
    Text5->setFocusPolicy(Qt::NoFocus);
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

void RunUserBatch(Station& st) {
    const QString path = st.FilePath("your.bat");
    if (!QFileInfo(path).isFile()) {
        if (!st.core.UserBatchMissingReported) {
            st.core.UserBatchMissingReported = true;
            st.Ask().Message("The batch file \"your.bat\" is not in the program folder.", InformationTitle,
                             PromptIcon::Information);
        }
        return;
    }
    StartProgram("/bin/sh", {path}, st.ProgramFolder());
}

QString MciCommand(const QString&) { return QString(); }

void RunHelpBatch(Station& st, const QString& name) {
    const QString path = st.FilePath(name);
    if (QFileInfo::exists(path)) StartProgram("/bin/sh", {path}, st.ProgramFolder());
}

void RunCalculator(Station& st) {
    const QString program = QStandardPaths::findExecutable("gnome-calculator").isEmpty()
                                ? QStandardPaths::findExecutable("galculator")
                                : QStandardPaths::findExecutable("gnome-calculator");
    if (!program.isEmpty()) StartProgram(program, {}, st.ProgramFolder());
}

void RunTextEditor(Station& st) {
    QString program = qEnvironmentVariable("EDITOR");
    if (program.isEmpty() || QStandardPaths::findExecutable(program).isEmpty())
        program = QStandardPaths::findExecutable("xdg-open");
    if (!program.isEmpty()) StartProgram(program, {}, st.ProgramFolder());
}
