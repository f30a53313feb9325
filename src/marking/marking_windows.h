#pragma once
// The two marking windows: mark11, the marking table's panel ("LASER Marking Window"), and
// frmMarkPanel, the manual facet-group marking ("Manual Marking Window"). Both show the state of
// the marking part and hand their buttons to its services.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>
#include <array>

class Station;
enum class KeyCommand;

class mark11 : public QWidget {
public:
    explicit mark11(Station& st);

    // Shows the positions, counters, delays, labels and status line as the state holds them.
    void ShowState();
    // The unload: the port byte with the laser off and "\last.txt"; then the window goes.
    void Unload();

    QPushButton* Command1 = nullptr;  // "&Park"
    QPushButton* comm07 = nullptr;    // "&Reset "
    QPushButton* Command3 = nullptr;  // "&Home "
    QPushButton* Command4 = nullptr;  // the 3D plan data's mark points
    QPushButton* Command6 = nullptr;  // "MARK "
    QLabel* Label1 = nullptr;         // MarkAngle
    QLabel* Label2 = nullptr;         // MarkHeight
    QLabel* Label3 = nullptr;         // MarkFocus
    std::array<QLabel*, 3> Label15{};
    QLabel* Label4 = nullptr;
    QLabel* Label18 = nullptr;
    QLineEdit* Text4 = nullptr;  // FocusOffset
    QLineEdit* Text5 = nullptr;  // MarkingDelay
    QLineEdit* Text6 = nullptr;  // MotorDelay
    QScrollBar* Vscr1 = nullptr;
    QScrollBar* Vscr2 = nullptr;
    QLabel* Label11 = nullptr;  // "    TOGGLE VIEWS"
    QLabel* Label9 = nullptr;   // vacuum
    QLabel* Label8 = nullptr;   // laser
    QLabel* Label12 = nullptr;  // lights
    QLabel* Label10 = nullptr;  // rotate and mark
    QLabel* Label6 = nullptr;   // " Danger !!! LASER ON"
    QLabel* Label7 = nullptr;   // status line

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Command(KeyCommand command, bool markingState);
    void FocusBack();
    void SetBoxesEnabled(bool on);
    void DelayEntered(QLineEdit* box, QScrollBar* bar, bool marking);
    void ShowDelays();
    Station& st_;
    bool unloaded_ = false;
};

class frmMarkPanel : public QWidget {
public:
    explicit frmMarkPanel(Station& st);

    void ShowState();
    // The unload: "Panel.txt" written; then the window goes.
    void Unload();

    QCheckBox* chktable = nullptr;
    QCheckBox* chkLower = nullptr;
    QCheckBox* chkc16 = nullptr;
    QCheckBox* chkc8M = nullptr;
    QCheckBox* chkUpper = nullptr;
    QCheckBox* chkp16 = nullptr;
    QCheckBox* chkp8M = nullptr;
    QCheckBox* chkCenter = nullptr;
    QCheckBox* chkTik = nullptr;
    QCheckBox* Chkwave = nullptr;
    QCheckBox* chkLine = nullptr;
    QCheckBox* chkMin = nullptr;
    QCheckBox* chkAll = nullptr;
    QComboBox* cmbTrial = nullptr;
    QLabel* Label2 = nullptr;  // "&Rpt"
    QLineEdit* txtFocus = nullptr;
    QLabel* Label3 = nullptr;  // "&Focus Adj"
    QLineEdit* txtHeight_P = nullptr;
    QLabel* Label4 = nullptr;  // "&Pav_Allow"
    QLineEdit* txtHeight_C = nullptr;
    QLabel* Label1 = nullptr;  // "&Crn_Allow"
    QLineEdit* Text6 = nullptr;
    QScrollBar* Vscr2 = nullptr;
    QPushButton* Command2 = nullptr;  // "&Reset"
    QPushButton* Command3 = nullptr;  // "&Park"
    QPushButton* Command1 = nullptr;  // "&Home"
    QPushButton* cmdMark = nullptr;   // "&START" / "&STOP"
    QPushButton* Command4 = nullptr;  // "&Mark and Init"
    QLabel* Label5 = nullptr;         // message line

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool KeyPress(QWidget* w, QKeyEvent* e);
    void AllowanceEntered(QLineEdit* box, QString& value, double limit, const QString& message);
    void FocusMain();
    Station& st_;
    bool unloaded_ = false;
    bool showing_ = false;
};
