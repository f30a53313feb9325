/*
 * Copies groups of definition files between the program folder and a lab's folder inside it, and
 * holds the window that starts these copies. Loading and saving share one routine that differs
 * only in direction and in how it treats a missing lab folder. Each file is handled by itself and
 * its name is gathered into an outcome, from which the window builds its message. The chosen lab
 * name is kept in the station's definitions, so the next window opens with it.
 */
#include "definitions/lab_sets.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "core/station.h"
#include "definitions/definitions_services.h"
#include "definitions/window_show.h"

namespace {
// One ending for each file of a family. The empty first entry only holds the place for the ending
// that AddFamily's caller may give.
const char* const Suffixes[10] = {"", "_m", "_p", "_o", "_h", "_r", "_b", "_t", "_n", "_w"};

// The stem "clas" gives "clas", "clas_m" and so on, while "mxmn" with first ending "1" gives
// "mxmn1", "mxmn_m" and so on.
void AddFamily(QStringList& files, const QString& stem, const QString& firstSuffix = QString()) {
    for (int i = 0; i < 10; ++i) files << stem + (i == 0 ? firstSuffix : QString::fromLatin1(Suffixes[i]));
}

// Copies one file over another through a temporary file renamed over it.
bool CopyOver(const QString& from, const QString& to) {
    namespace fs = std::filesystem;
    const fs::path target = to.toStdString();
    // The temporary file lies beside the target, so the rename stays within one file system.
    const fs::path temp = (to + QStringLiteral(".lab-copy")).toStdString();
    std::error_code ec;
    // The target keeps its old content until the copy is complete. Overwriting is allowed so that
    // a temporary file left by an earlier run does not block this one.
    fs::copy_file(from.toStdString(), temp, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(temp, target, ec);
    if (ec) fs::remove(temp, ec);
    return QFileInfo(to).isFile() && !QFileInfo::exists(to + QStringLiteral(".lab-copy")) && !ec;
}

LabCopyOutcome Copy(Station& st, const QString& lab, LabGroup group, bool load) {
    LabCopyOutcome out;
    // The name is joined to the program folder below, so a name with folder parts would lead out
    // of it.
    if (!IsPlainFileName(lab)) {
        out.Refusal =
            QStringLiteral("The lab name \"") + lab +
            QStringLiteral("\" must be a plain folder name (no folders, no \"..\"). Nothing was copied.");
        return out;
    }
    const QString labFolder = QDir(st.ProgramFolder()).filePath(lab);
    if (load) {
        if (!QFileInfo(labFolder).isDir()) {
            // labo::Click looks at the start of this text to choose the message's caption, so the
            // two must be changed together.
            out.Refusal = QStringLiteral("There is no such directory ! try Again ");
            return out;
        }
    } else if (!QFileInfo(labFolder).isDir() && !QDir(st.ProgramFolder()).mkdir(lab)) {
        out.Refusal = QStringLiteral("The lab folder ") + QDir::toNativeSeparators(labFolder) +
                      QStringLiteral(" cannot be made. Nothing was copied.");
        return out;
    }
    // The only place where the direction is decided; the loop below is the same for load and save.
    const QDir from(load ? labFolder : st.ProgramFolder()), to(load ? st.ProgramFolder() : labFolder);
    for (const QString& name : LabGroupFiles(group)) {
        const QString source = from.filePath(name);
        // A file missing from the source leaves the target's file as it is. After loading an
        // incomplete lab set, the program folder therefore holds a mixture of the lab's files and
        // its own earlier ones.
        if (!QFileInfo(source).isFile()) {
            out.Skipped << name;
            continue;
        }
        (CopyOver(source, to.filePath(name)) ? out.Copied : out.Failed) << name;
    }
    // The refresh-only command.
    Tell(st.events.Commands.CommandWanted, KeyCommand::ChangeCheck);
    return out;
}
}  // namespace

QStringList LabGroupFiles(LabGroup group) {
    QStringList files;
    // Each family adds ten names, so " All" gives fifty and " Clas-Files" twenty, because it has
    // two families.
    if (group == LabGroup::All || group == LabGroup::HotKeys) AddFamily(files, QStringLiteral("pet0"));
    if (group == LabGroup::All || group == LabGroup::ClasFiles) {
        AddFamily(files, QStringLiteral("clas"));
        AddFamily(files, QStringLiteral("mxmn"), QStringLiteral("1"));
    }
    if (group == LabGroup::All || group == LabGroup::Criticals) AddFamily(files, QStringLiteral("crit"));
    if (group == LabGroup::All || group == LabGroup::Parameter) AddFamily(files, QStringLiteral("set0"));
    return files;
}

LabCopyOutcome LoadLabSet(Station& st, const QString& lab, LabGroup group) {
    return Copy(st, lab, group, true);
}
LabCopyOutcome SaveLabSet(Station& st, const QString& lab, LabGroup group) {
    return Copy(st, lab, group, false);
}

QString LabCopyReport(const QString& headline, const LabCopyOutcome& out) {
    QString text = headline;
    auto list = [&text](const char* what, const QStringList& names) {
        // An empty list adds no line. A save that finds two files and misses one reads "Successful
        // Saving", then "Copied: pet0, pet0_m", then "Not there, skipped: pet0_p".
        if (!names.isEmpty()) text += QStringLiteral("\n") + what + names.join(QStringLiteral(", "));
    };
    list("Copied: ", out.Copied);
    list("Not there, skipped: ", out.Skipped);
    list("Could not be copied: ", out.Failed);
    return text;
}

// ---- The window ----

labo::labo(Station& st) : st_(st) {
    setObjectName(QStringLiteral("labo"));
    // The window frees itself when closed, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    if (st.core.StartupDoneFlag) setWindowFlag(Qt::WindowStaysOnTopHint, false);
    auto* central = new QWidget(this);
    central->setStyleSheet(QStringLiteral("background: white;"));
    auto* grid = new QGridLayout(central);
    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::Dirs | QDir::NoDotAndDotDot);
    model_->setRootPath(st.ProgramFolder());
    Dir1 = new QTreeView(central);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setModel(model_);
    Dir1->setRootIndex(model_->index(st.ProgramFolder()));
    // Leaves only the name column of the file system model.
    for (int c = 1; c < model_->columnCount(); ++c) Dir1->hideColumn(c);
    grid->addWidget(Dir1, 0, 0, 3, 1);
    Text1 = new QLineEdit(QStringLiteral("lb-01"), central);
    Text1->setObjectName(QStringLiteral("Text1"));
    grid->addWidget(Text1, 0, 1);
    auto* groups = new QGroupBox(central);
    auto* column = new QVBoxLayout(groups);
    const char* captions[5] = {" All", " Hot-Keys", " Clas-Files", " Criticals", " parameter"};
    // The button's place in this list is its LabGroup value, which Group() casts straight back, so
    // captions and enum must keep the same order.
    for (int i = 0; i < 5; ++i) {
        Option1[i] = new QRadioButton(captions[i], groups);
        Option1[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        column->addWidget(Option1[i]);
    }
    Option1[0]->setChecked(true);
    grid->addWidget(groups, 1, 1);
    auto* buttons = new QHBoxLayout;
    const char* texts[3] = {"&Load", "&Save", "E&xit"};
    for (int i = 0; i < 3; ++i) {
        Command1[i] = new QPushButton(texts[i], central);
        Command1[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { Click(i); });
        buttons->addWidget(Command1[i]);
    }
    grid->addLayout(buttons, 2, 1);
    setCentralWidget(central);
    connect(Dir1, &QTreeView::clicked, this,
            [this](const QModelIndex& i) { ChooseFolder(model_->filePath(i)); });
    // The title doubles as the memory of the chosen lab: closeEvent stores it back unless it is
    // the default caption. That caption, with its trailing space, must read the same in both
    // places.
    const QString& lab = st.definitions.CurrentLabName;
    setWindowTitle(lab.isEmpty() ? QStringLiteral("Labs Window ") : lab);
    // Decided once, when the window is built; Click asks again because the access may have changed
    // since.
    const bool open = st.core.SettingsAccess;
    Command1[0]->setEnabled(open);
    Command1[1]->setEnabled(open);
}

void labo::ChooseFolder(const QString& path) {
    // Trailing slashes are removed first, or the part after the last slash would be empty:
    // "/prog/lb-02/" gives "lb-02".
    QString p = QDir::fromNativeSeparators(path);
    while (p.endsWith(QLatin1Char('/')) && p.size() > 1) p.chop(1);
    const QString name = p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
    // Choosing in the tree sets the box, the title and the stored name together. A name typed into
    // the box changes neither the title nor the stored name, though Click copies with it.
    Text1->setText(name);
    setWindowTitle(name);
    st_.definitions.CurrentLabName = name;
}

LabGroup labo::Group() const {
    // The radio buttons share one parent and so exclude each other; at most one is found.
    for (int i = 0; i < 5; ++i)
        if (Option1[i]->isChecked()) return static_cast<LabGroup>(i);
    return LabGroup::All;
}

void labo::Click(int index) {
    if (index == 2) {
        close();
        return;
    }
    if (!st_.core.SettingsAccess) return;
    const bool load = index == 0;
    const LabCopyOutcome out =
        load ? LoadLabSet(st_, Text1->text(), Group()) : SaveLabSet(st_, Text1->text(), Group());
    // A refusal means that no file was touched, so its text replaces the report.
    if (!out.Refusal.isEmpty()) {
        st_.Ask().Message(out.Refusal, load && out.Refusal.startsWith(QStringLiteral("There is no such"))
                                           ? QStringLiteral("No Directory")
                                           : QStringLiteral("Labs Window "));
        return;
    }
    st_.Ask().Message(
        LabCopyReport(load ? QStringLiteral("Successful Loading ") : QStringLiteral("Successful Saving"),
                      out),
        QStringLiteral("Successful"));
}

void labo::closeEvent(QCloseEvent* e) {
    if (windowTitle() != QStringLiteral("Labs Window ")) st_.definitions.CurrentLabName = windowTitle();
    MarkUnloaded(this);
    e->accept();
}
