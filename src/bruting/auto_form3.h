#pragma once
// The operator side panel.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <array>

class Station;

// A label that acts as a button: its caption is the state it shows.
class PanelButtonLabel : public QLabel {
    Q_OBJECT
public:
    explicit PanelButtonLabel(const QString& caption, QWidget* parent = nullptr);
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// The back colour and the text colour of a label or button.
void SetBackColour(QWidget* w, const QColor& colour);
QColor BackColour(const QWidget* w);
void SetForeColour(QWidget* w, const QColor& colour);
QColor ForeColour(const QWidget* w);

class Auto_Form3 : public QWidget {
    Q_OBJECT
public:
    explicit Auto_Form3(Station& st);

    // RESET.
    QPushButton* Command8 = nullptr;
    // Rotation: "ROTATE" / "STILL".
    PanelButtonLabel* Command13 = nullptr;
    // Slide: "SLIDE" / "STILL".
    PanelButtonLabel* Command14 = nullptr;
    // Probe: "Probe ON" / "Probe OFF", with its text box.
    QPushButton* Command6 = nullptr;
    QLineEdit* Text11 = nullptr;
    // Speed level: "SLOW" / "MED" / "FAST".
    PanelButtonLabel* Command31 = nullptr;
    // The receive buffer of the controller link (hidden).
    QLineEdit* label31 = nullptr;
    // The angle of the last encoder count.
    QLabel* label32 = nullptr;
    // Element 1: the stone angle.
    std::array<QLabel*, 2> Label5{};
    // Blinks the speed label at FAST.
    QTimer* Timer1 = nullptr;

    void Command8_Click();
    void Command13_Click();
    void Command14_Click();
    void Command6_Click();
    void Command31_Click();
    void Timer1_Timer();

private:
    Station& st_;
};
