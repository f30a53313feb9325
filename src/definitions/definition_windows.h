#pragma once
// The record-editor windows of the settings records, calibration and per-shape tables, and the
// gauge dialog. Thin: loading reads the record through EditorRecord, closing applies and writes.
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <vector>

#include "definitions/definitions_services.h"

class RecordEditorWindow : public QMainWindow {
    Q_OBJECT
public:
    RecordEditorWindow(Station& st, const RecordSpec& spec, const QString& objectName);

    // FieldBoxes(n): objectName "FieldBoxes_<n>".
    std::vector<QLineEdit*> FieldBoxes;
    QAction* prt = nullptr;   // "&Print"
    QAction* exit = nullptr;  // "E&xit"

    // Opens the file and shows record 1.
    void LoadRecord();
    const EditorRecord& Record() const { return rec_; }
    // The 16-bit check of a box that loses the focus: false (message shown, focus back) when
    // its number does not fit.
    bool CheckBoxRange(int box);

protected:
    // The instance's open step: the file name.
    virtual QString FileName() = 0;
    // The instance's apply: false refuses the close.
    virtual bool Apply() = 0;
    // Called after a record is shown and after every edit of a box.
    virtual void AfterShow() {}
    virtual void AfterEdit(int box) {}
    virtual bool BoxEnabled(int box) const;
    virtual bool KeyCheck() const { return false; }
    // What is wrong with the value of a box beyond the slot's range ("" when nothing).
    virtual QString BoxValueProblem(int box, double value) const { return QString(); }

    // Shows the record's texts in the boxes.
    void RefreshBoxes();
    // Writes the record when something was edited; reports a failure.
    bool WriteIfEdited();
    void AddBox(QWidget* parent, int box, const QString& caption, class QGridLayout* grid, int row,
                int column);
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

    // The record was started afresh (the file was missing, empty or short) and nothing has been
    // typed into it: a calibration window then applies nothing.
    bool FreshUnedited() const { return load_ == RecordLoad::Created && !rec_.AnyEdited(); }

    Station& st_;
    EditorRecord rec_;
    RecordLoad load_ = RecordLoad::Missing;
};

class CLRS : public RecordEditorWindow {
    Q_OBJECT
public:
    explicit CLRS(Station& st);

protected:
    QString FileName() override { return QStringLiteral("CLRS"); }
    bool Apply() override;
    bool KeyCheck() const override { return true; }
};

class clas : public RecordEditorWindow {
    Q_OBJECT
public:
    explicit clas(Station& st);
    std::vector<QLabel*> PavilionHeightLabels;  // beside the nine pavilion-angle boxes
    QAction* Refresh = nullptr;                 // "&Refresh"
    void RefreshLabels();

protected:
    QString FileName() override;
    bool Apply() override;
    void AfterShow() override;
};

class mxmn1 : public RecordEditorWindow {
    Q_OBJECT
public:
    explicit mxmn1(Station& st);

protected:
    QString FileName() override;
    bool Apply() override;
    void AfterShow() override;
};

// The standards ("set0") and auto-plan ("pet0") windows share their layout.
class PresetTableWindow : public RecordEditorWindow {
    Q_OBJECT
public:
    PresetTableWindow(Station& st, const RecordSpec& spec, const QString& objectName, bool lengths);

protected:
    void AfterShow() override;
    void AfterEdit(int box) override;
};

class set0 : public PresetTableWindow {
    Q_OBJECT
public:
    explicit set0(Station& st);

protected:
    QString FileName() override;
    bool Apply() override;
};

class pet0 : public PresetTableWindow {
    Q_OBJECT
public:
    explicit pet0(Station& st);

protected:
    QString FileName() override;
    bool Apply() override;
};

class form1 : public RecordEditorWindow {
    Q_OBJECT
public:
    explicit form1(Station& st);

protected:
    QString FileName() override { return Calibration1FileName(st_); }
    bool Apply() override;
    bool BoxEnabled(int box) const override;
    QString BoxValueProblem(int box, double value) const override;
};

class rec2 : public RecordEditorWindow {
    Q_OBJECT
public:
    explicit rec2(Station& st);

protected:
    QString FileName() override { return Calibration2FileName(st_); }
    bool Apply() override;
};

class filldef : public RecordEditorWindow {
    Q_OBJECT
public:
    explicit filldef(Station& st);

protected:
    QString FileName() override { return QStringLiteral("comp.cfg"); }
    bool Apply() override;
};

// Gauge calibration ("Cal").
class txtnm : public QMainWindow {
    Q_OBJECT
public:
    explicit txtnm(Station& st);
    QLineEdit* Text1 = nullptr;       // old diameter, read only
    QLineEdit* Text2 = nullptr;       // new diameter
    QPushButton* Command1 = nullptr;  // "ok"
    QAction* exit = nullptr;
    GaugeOutcome Outcome;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    Station& st_;
    bool done_ = false;
};
