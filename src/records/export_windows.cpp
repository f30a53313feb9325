/*
 * Builds and runs the windows through which a stone's data is exported. The export window holds a
 * copy of the chosen profile, re-read when a profile is picked, when the window is brought up and
 * when the settings dialog closes; Export hands that copy and the typed identifier to
 * ExportStoneData. The settings dialog works on a list copied from the export window and stores
 * profiles at once, so closing it has nothing left to save. The password dialog's result only
 * decides whether the settings menu is shown. ShowStoneDataExport is the way in and keeps the
 * order: load once, show, activate.
 */
#include "records/export_windows.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>

#include "records/records_services.h"

namespace {

// Returns the pointer in its own type, so that a control or action can be created, named and
// stored in one expression. Qt's findChild can then look it up by that name.
template <typename W>
W* Named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

}  // namespace

// ---- "Dia-Data Export" ----

FrmDiaData::FrmDiaData(Station& st) : QWidget(nullptr, Qt::Window), st_(st) {
    setObjectName("FrmDiaData");
    setWindowTitle("Dia-Data Export");
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QMenuBar(this);
    layout->setMenuBar(bar);
    mnuPassword = Named(bar->addAction("&Password..."), "mnuPassword");
    mnuSettings = Named(bar->addMenu("&Settings"), "mnuSettings");
    mnuOptions = Named(mnuSettings->addAction("&Options..."), "mnuOptions");
    mnuHideSettings = Named(mnuSettings->addAction("Hide Settings"), "mnuHideSettings");
    auto* profileFrame = new QGroupBox("PROFILE", this);
    auto* pl = new QVBoxLayout(profileFrame);
    CmbProfile = Named(new QComboBox(profileFrame), "CmbProfile");
    pl->addWidget(CmbProfile);
    auto* stoneFrame = new QGroupBox("STONE DATA", this);
    auto* sl = new QHBoxLayout(stoneFrame);
    txtQuarel = Named(new QLineEdit(stoneFrame), "txtQuarel");
    txtQuarel->setMaxLength(25);
    sl->addWidget(txtQuarel);
    BtnDone = Named(new QPushButton("OK", stoneFrame), "BtnDone");
    // Not shown and in no layout: its enabled state is what counts, since CmbProfile_Click and
    // Export both test it before doing their work.
    BtnDone->hide();
    layout->addWidget(profileFrame);
    layout->addWidget(stoneFrame);
    CmbProfile->installEventFilter(this);
    txtQuarel->installEventFilter(this);
    // The activated signal comes only from the user's choice, not from setCurrentIndex. Code that
    // changes the selection itself has to call CmbProfile_Click when the profile must be read
    // again.
    connect(CmbProfile, &QComboBox::activated, this, [this] { CmbProfile_Click(); });
    connect(txtQuarel, &QLineEdit::returnPressed, this, &FrmDiaData::Export);
    connect(mnuPassword, &QAction::triggered, this, &FrmDiaData::ShowPassword);
    connect(mnuOptions, &QAction::triggered, this, [this] {
        // Made anew for each opening, so it copies the list as it stands now. When exec returns,
        // the dialog's done has already refreshed Profile here.
        FrmSeting setting(st_, *this);
        setting.exec();
    });
    connect(mnuHideSettings, &QAction::triggered, this, [this] {
        // The menu's entry in the bar is its menuAction; setVisible on the QMenu itself would act
        // on the popup instead.
        mnuSettings->menuAction()->setVisible(false);
        mnuPassword->setEnabled(true);
    });
}

// Runs once for each window made, before it is first shown. It fills the list but reads no
// profile; the Form_Activate that follows does that.
void FrmDiaData::Form_Load() {
    mnuSettings->menuAction()->setVisible(false);
    GetProfiles();
}

// Runs on each ShowStoneDataExport call, not on every change of focus. The current stone is packed
// into the result record first, and the profile is re-read even when the list is kept.
void FrmDiaData::Form_Activate() {
    PackResultRecord(st_);
    if (CmbProfile->count() == 0) GetProfiles();
    CmbProfile_Click();
}

void FrmDiaData::GetProfiles() {
    CmbProfile->clear();
    // The leading :: reaches the free function; without it the name would mean this method, which
    // takes no arguments.
    CmbProfile->addItems(::GetProfiles(st_));
    const int last = CmbProfile->findText(LastProfile(st_));
    // A remembered name that is no longer listed falls back to the first profile, and an empty
    // list to -1. With three profiles and no match, findText gives -1 and index 0 is chosen.
    CmbProfile->setCurrentIndex(last >= 0 ? last : (CmbProfile->count() > 0 ? 0 : -1));
}

void FrmDiaData::CmbProfile_Click() {
    if (!BtnDone->isEnabled()) return;
    const QString name = CmbProfile->currentText();
    // An empty list gives an empty name, which must not replace the remembered profile. The read
    // below still runs with it, so Profile is set in either case.
    if (!name.isEmpty()) SetLastProfile(st_, name);
    Profile = ReadExportProfile(st_, name);
    // The identifier can be typed only for procedure 0, "CREATE" in the settings dialog.
    txtQuarel->setEnabled(Profile.ExProcedure == 0);
}

void FrmDiaData::Export() {
    if (!BtnDone->isEnabled()) {
        st_.Ask().Message("Export process aborted", "Dia-Data Export", PromptIcon::Information);
        return;
    }
    switch (ExportStoneData(st_, Profile, txtQuarel->text())) {
    case ExportResult::Stopped:
        // Stopped keeps the window open for another try. The focus moves only for procedure 0,
        // because the field is disabled for the others.
        if (Profile.ExProcedure == 0) txtQuarel->setFocus();
        break;
    case ExportResult::Exported:
    case ExportResult::CloseWindow: close(); break;
    }
}

// Cancelling the password dialog leaves the menu as it was; a menu already shown is not hidden
// again.
void FrmDiaData::ShowPassword() {
    FrmPassword password(st_);
    if (password.exec() == QDialog::Accepted) mnuSettings->menuAction()->setVisible(true);
}

bool FrmDiaData::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter in the profile list goes on to the next useful step: the export itself when no
        // identifier can be typed, otherwise the identifier field. Both Enter keys count, as Qt
        // reports the keypad's separately.
        if (watched == CmbProfile && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            if (Profile.ExProcedure != 0)
                Export();
            else
                txtQuarel->setFocus();
            // The key is used up here, so the combo box does not handle it as well.
            return true;
        }
    } else if (watched == txtQuarel && event->type() == QEvent::FocusIn) {
        // Selecting is put off until the event loop runs again, since a mouse click that gives the
        // focus would place the cursor afterwards and undo the selection. With txtQuarel as
        // context, the call is dropped if the field is gone by then.
        QTimer::singleShot(0, txtQuarel, [this] { txtQuarel->selectAll(); });
    }
    return QWidget::eventFilter(watched, event);
}

// Uses the station's existing window when there is one, so Form_Load and its hiding of the
// settings menu are not repeated, and a menu once revealed stays so.
FrmDiaData& ShowStoneDataExport(Station& st) {
    FrmDiaData* w = st.windows.Find<FrmDiaData>();
    if (!w) {
        w = &st.windows.Get<FrmDiaData>(st);
        w->Form_Load();
    }
    w->show();
    w->raise();
    w->Form_Activate();
    return *w;
}

// ---- "Setting" ----

FrmSeting::FrmSeting(Station& st, FrmDiaData& exportWindow)
    : QDialog(&exportWindow), st_(st), export_(exportWindow) {
    setObjectName("FrmSeting");
    setWindowTitle("Setting");
    ChooseFolder = [this] {
        return QFileDialog::getExistingDirectory(this, "Select a export path", TxtPath->text(),
                                                 QFileDialog::ShowDirsOnly);
    };
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QMenuBar(this);
    layout->setMenuBar(bar);
    QMenu* file = bar->addMenu("&File");
    mnuSave = Named(file->addAction("&Save"), "mnuSave");
    mnuSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuSaveAs = Named(file->addAction("Save as..."), "mnuSaveAs");
    mnuDelete = Named(file->addAction("Delete Profile"), "mnuDelete");
    mnuExit = Named(file->addAction("&Exit"), "mnuExit");

    layout->addWidget(new QLabel("PROFILES", this));
    CmbProfile = Named(new QComboBox(this), "CmbProfile");
    layout->addWidget(CmbProfile);
    layout->addWidget(new QLabel("EXPORT DATA FORMAT", this));
    auto* pathRow = new QHBoxLayout;
    TxtPath = Named(new QLineEdit(this), "TxtPath");
    // The path changes only through the folder browser or by showing a profile, not by typing.
    TxtPath->setReadOnly(true);
    BtnExportPath = Named(new QPushButton("...", this), "BtnExportPath");
    pathRow->addWidget(TxtPath);
    pathRow->addWidget(BtnExportPath);
    layout->addLayout(pathRow);

    auto* procedure = new QGroupBox("PROCEDURE", this);
    auto* pg = new QGridLayout(procedure);
    const char* procedures[3] = {"CREATE", "APPEND", "OVERWRITE"};
    for (int i = 0; i < 3; ++i) {
        // Radio buttons with the same parent exclude each other, so the group box as parent keeps
        // this choice apart from the file type and data format. The index i is the value kept as
        // ExProcedure.
        OpnProcedure[i] =
            Named(new QRadioButton(procedures[i], procedure), QString("OpnProcedure(%1)").arg(i));
        pg->addWidget(OpnProcedure[i], i, 0);
    }
    TxtAppend = Named(new QLineEdit(procedure), "TxtAppend");
    TxtOverWrite = Named(new QLineEdit(procedure), "TxtOverWrite");
    pg->addWidget(TxtAppend, 1, 1);
    pg->addWidget(TxtOverWrite, 2, 1);
    layout->addWidget(procedure);

    auto* types = new QGroupBox("FILE TYPES", this);
    auto* tl = new QHBoxLayout(types);
    OpnTypes[0] = Named(new QRadioButton("TXT", types), "OpnTypes(0)");
    OpnTypes[1] = Named(new QRadioButton("CSV", types), "OpnTypes(1)");
    for (auto* b : OpnTypes) tl->addWidget(b);
    layout->addWidget(types);

    auto* format = new QGroupBox("DATA FORMAT", this);
    auto* fl = new QHBoxLayout(format);
    OpnDataFormat[0] = Named(new QRadioButton("ROW", format), "OpnDataFormat(0)");
    OpnDataFormat[1] = Named(new QRadioButton("COLOUMN", format), "OpnDataFormat(1)");
    for (auto* b : OpnDataFormat) fl->addWidget(b);
    layout->addWidget(format);

    auto* include = new QGroupBox("INCLUDE", this);
    auto* il = new QGridLayout(include);
    CHKBookmark = Named(new QCheckBox("BOOKMARKS", include), "CHKBookmark");
    CHKSymbol = Named(new QCheckBox("INCLUDE SYMBOL", include), "CHKSymbol");
    CHKTags = Named(new QCheckBox("TAGS", include), "CHKTags");
    TxtSymbol = Named(new QLineEdit(include), "TxtSymbol");
    TxtSymbol->setMaxLength(1);
    TxtTag = Named(new QLineEdit(include), "TxtTag");
    il->addWidget(CHKBookmark, 0, 0);
    il->addWidget(CHKSymbol, 1, 0);
    il->addWidget(TxtSymbol, 1, 1);
    il->addWidget(CHKTags, 2, 0);
    il->addWidget(TxtTag, 2, 1);
    layout->addWidget(include);

    connect(CmbProfile, &QComboBox::activated, this, [this] { CmbProfile_Click(); });
    connect(BtnExportPath, &QPushButton::clicked, this, &FrmSeting::BtnExportPath_Click);
    connect(mnuSave, &QAction::triggered, this, &FrmSeting::Save);
    connect(mnuSaveAs, &QAction::triggered, this, &FrmSeting::SaveAs);
    connect(mnuDelete, &QAction::triggered, this, &FrmSeting::DeleteProfile);
    // Leaving through reject still ends in done, which refreshes the export window.
    connect(mnuExit, &QAction::triggered, this, &QDialog::reject);
    // Must come last: it fills the controls created above.
    Load();
}

// Copies the names and the selection from the export window, not from the stored profiles, so that
// window's list has to be up to date first.
void FrmSeting::Load() {
    CmbProfile->clear();
    for (int i = 0; i < export_.CmbProfile->count(); ++i)
        CmbProfile->addItem(export_.CmbProfile->itemText(i));
    CmbProfile->setCurrentIndex(export_.CmbProfile->currentIndex());
    CmbProfile_Click();
}

void FrmSeting::CmbProfile_Click() {
    const ExportProfile p = ReadExportProfile(st_, CmbProfile->currentText());
    TxtPath->setText(p.ExpPath);
    // The clamp keeps the index inside the three buttons: a stored 7 checks button 2, and -1
    // checks button 0.
    OpnProcedure[std::clamp(p.ExProcedure, 0, 2)]->setChecked(true);
    TxtAppend->setText(p.AppendFile);
    TxtOverWrite->setText(p.OverWriteFile);
    OpnTypes[p.FileTypes != 0 ? 1 : 0]->setChecked(true);
    OpnDataFormat[p.DataFormat != 0 ? 1 : 0]->setChecked(true);
    CHKBookmark->setChecked(p.IncludeBookmark);
    CHKSymbol->setChecked(p.IncludeSymbol);
    CHKTags->setChecked(p.IncludeTag);
    TxtSymbol->setText(p.Symbol);
    TxtTag->setText(p.Tag);
}

// The reverse of CmbProfile_Click. Out-of-range values come back as shown: an ExProcedure stored
// as 7 is displayed as 2 and would be saved as 2.
ExportProfile FrmSeting::Shown() const {
    ExportProfile p;
    p.ExpPath = TxtPath->text();
    for (int i = 0; i < 3; ++i)
        if (OpnProcedure[i]->isChecked()) p.ExProcedure = i;
    p.AppendFile = TxtAppend->text();
    p.OverWriteFile = TxtOverWrite->text();
    p.FileTypes = OpnTypes[1]->isChecked() ? 1 : 0;
    p.DataFormat = OpnDataFormat[1]->isChecked() ? 1 : 0;
    p.IncludeBookmark = CHKBookmark->isChecked();
    p.IncludeSymbol = CHKSymbol->isChecked();
    p.IncludeTag = CHKTags->isChecked();
    p.Symbol = TxtSymbol->text();
    p.Tag = TxtTag->text();
    return p;
}

void FrmSeting::BtnExportPath_Click() {
    // At most 260 characters are kept, and an empty answer from the browser empties the box.
    TxtPath->setText(ChooseFolder ? ChooseFolder().left(260) : QString());
}

// Overwrites the selected profile without asking. A name is asked for only while the list is
// empty, and nothing is stored if it is cancelled, empty or refused by ProfileNameProblem.
void FrmSeting::Save() {
    QString name = CmbProfile->currentText();
    if (CmbProfile->count() == 0) {
        if (!st_.Ask().AskText("Enter profile name...", "Setting", name) || name.isEmpty()) return;
        if (const QString problem = ProfileNameProblem(name); !problem.isEmpty()) {
            st_.Ask().Message(problem, "Setting", PromptIcon::Information);
            return;
        }
        CmbProfile->addItem(name);
        CmbProfile->setCurrentIndex(CmbProfile->count() - 1);
    }
    SaveExportProfile(st_, name, Shown());
}

void FrmSeting::SaveAs() {
    QString name;
    if (!st_.Ask().AskText("Enter profile name...", "Setting", name) || name.isEmpty()) return;
    if (const QString problem = ProfileNameProblem(name); !problem.isEmpty()) {
        st_.Ask().Message(problem, "Setting", PromptIcon::Information);
        return;
    }
    int existing = -1;
    // Names are compared without regard to case, so "Daily" finds an existing "DAILY" instead of
    // adding a second entry.
    for (int i = 0; i < CmbProfile->count(); ++i)
        if (CmbProfile->itemText(i).toUpper() == name.toUpper()) existing = i;
    if (existing >= 0) {
        if (st_.Ask().Ask("Profile already exist\nDo you want to over write it", "Setting",
                          PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
            return;
        // The profile named in the answer is overwritten, and listed once.
        name = CmbProfile->itemText(existing);
        // Selecting in code does not emit activated, so the old profile is not loaded over the
        // values about to be saved.
        CmbProfile->setCurrentIndex(existing);
    } else {
        CmbProfile->addItem(name);
        CmbProfile->setCurrentIndex(CmbProfile->count() - 1);
    }
    SaveExportProfile(st_, name, Shown());
}

void FrmSeting::DeleteProfile() {
    const QString name = CmbProfile->currentText();
    if (name.isEmpty()) {
        st_.Ask().Message("Choose the profile to delete first.", "Setting", PromptIcon::Information);
        return;
    }
    if (st_.Ask().Ask("Are sure for the deletion of profile \"" + name + "\"", "Setting",
                      PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    DeleteExportProfile(st_, name);
    // The export window's list is rebuilt first because Load copies from it; the other way round,
    // the deleted profile would still be listed here.
    export_.GetProfiles();
    Load();
}

// Accepting, rejecting and closing the dialog all pass through done. The export window re-reads
// its selected profile here, since Save may have changed it.
void FrmSeting::done(int r) {
    QDialog::done(r);
    export_.CmbProfile_Click();
}

// ---- "Password" ----

FrmPassword::FrmPassword(Station& st) : QDialog(nullptr), st_(st) {
    setObjectName("FrmPassword");
    setWindowTitle("Password");
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox("VERIFY USER", this);
    auto* fl = new QHBoxLayout(frame);
    Text1 = Named(new QLineEdit(frame), "Text1");
    Text1->setEchoMode(QLineEdit::Password);
    fl->addWidget(Text1);
    BtnOK = Named(new QPushButton("OK", this), "BtnOK");
    // As the default button it is also pressed by Enter in the password field.
    BtnOK->setDefault(true);
    layout->addWidget(frame);
    layout->addWidget(BtnOK);
    connect(BtnOK, &QPushButton::clicked, this, &FrmPassword::BtnOK_Click);
}

// Only a match ends the dialog as accepted, which ShowPassword waits for. Otherwise it stays open
// with the text selected, so that typing replaces it.
void FrmPassword::BtnOK_Click() {
    if (SupervisorPasswordMatches(st_, Text1->text())) {
        accept();
        return;
    }
    st_.Ask().Message("Invalid Password", "Password", PromptIcon::Information);
    Text1->setFocus();
    Text1->selectAll();
}
