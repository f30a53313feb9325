#pragma once
// The camera, light and jog panel: live video brightness and contrast, the magnifier switch, the
// measure and entry buttons, the Y-line angle and the jog labels.
#include <QWidget>
#include <array>

class Station;
class ClickBox;
class MouseLabel;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

class Auto_Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Auto_Form1(Station& st);

    // Video brightness and contrast, 0..255 (register lines 16 and 17).
    QScrollBar* ScrBright = nullptr;
    QScrollBar* ScrContrast = nullptr;
    // The typed brightness and contrast.
    QLineEdit* TxtBrightVal = nullptr;
    QLineEdit* TxtContrastVal = nullptr;
    // "Measure- "A"" and "Entry-"V"".
    std::array<QPushButton*, 2> Command1{};
    // The Y-line angle and its readout.
    QScrollBar* FlatScrollBar1 = nullptr;
    QLabel* Label1 = nullptr;
    MouseLabel* center_ = nullptr;
    ClickBox* Text1 = nullptr;
    MouseLabel* Image2 = nullptr;
    MouseLabel* ennl = nullptr;
    QLineEdit* Text2 = nullptr;
    std::array<MouseLabel*, 4> Label2{};
    MouseLabel* label3 = nullptr;
    // The picture center_ shows (program folder + "\images\center.jpg" or "center_.jpg").
    QString CenterPicture;

    void ScrBright_Change();
    void ScrContrast_Change();
    // Enter in a typed box, or the box losing the focus: the scroll bar takes a value it can
    // hold; anything else brings back the text the box had when its editing began.
    void TakeTypedValue(QLineEdit* box, QScrollBar* bar);
    void FlatScrollBar1_Change();
    void center_Click();
    void Text1_Click();
    void Image2_Click();
    void ennl_Click();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetCenterPicture(const QString& name);

    Station& st_;
};
