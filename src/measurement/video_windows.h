#pragma once
// The video brightness window, the colour selection window and the camera's property page.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QScrollBar>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

class QGridLayout;
class QPushButton;
class QSlider;

class Station;

class form5 : public QWidget {
    Q_OBJECT
public:
    explicit form5(Station& st);
    QScrollBar* HScroll1 = nullptr;  // contrast
    QScrollBar* HScroll2 = nullptr;  // brightness
    QScrollBar* HScroll3 = nullptr;  // saturation ("Gamma")
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    // Reads the measuring values into the bars and applies them.
    void Load();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    Station& st_;
};

class Color_Sel : public QWidget {
    Q_OBJECT
public:
    explicit Color_Sel(Station& st);
    std::array<QLabel*, 6> Label7{};        // colour swatches
    std::array<QScrollBar*, 6> HScroll1{};  // opacities 0..100
    std::array<QLabel*, 6> Label2{};        // opacity values
    std::array<QCheckBox*, 6> Check1{};     // fill flags
    void Load();
    // The swatch's colour dialog result: the chosen colour, or nothing when cancelled.
    void ChooseColor(int row, const QColor* chosen);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    Station& st_;
    bool loading_ = false;
};

// The camera's own property page ("&Video_Settings"): one row for each control the camera offers,
// its name, a slider over its range and the value it holds. A change acts on the camera at once.
class CameraPropertyPage : public QDialog {
    Q_OBJECT
public:
    explicit CameraPropertyPage(Station& st);
    struct Row {
        uint32_t Id = 0;
        QLabel* Name = nullptr;
        QSlider* Slider = nullptr;
        QLabel* Value = nullptr;
    };
    std::vector<Row> Rows;
    QLabel* lblNone = nullptr;  // shown when the camera offers no control
    QPushButton* BtnClose = nullptr;
    // Reads the camera's controls afresh.
    void Load();

private:
    void Changed(const Row& row, int value);
    Station& st_;
    QGridLayout* grid_ = nullptr;
};
