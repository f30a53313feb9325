#pragma once
// The "Graph Settings" window: show box, style, colour and lock of the six guide lines.
#include <QWidget>
#include <array>
#include <cstdint>

class Station;
class QCheckBox;
class QComboBox;
class QPushButton;
class QToolButton;

// A sample or preview line: a colour (red in the low byte, as the register stores it) and a
// style 1 solid, 2 dash, 3 dot, 4 dash-dot, 5 dash-dot-dot.
class GuideLine : public QWidget {
    Q_OBJECT
public:
    explicit GuideLine(QWidget* parent = nullptr);
    int32_t BorderColor() const { return color_; }
    void SetBorderColor(int32_t c);
    int BorderStyle() const { return style_; }
    void SetBorderStyle(int s);
    QSize sizeHint() const override { return {60, 8}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int32_t color_ = 0;
    int style_ = 1;
};

class Auto_Form12 : public QWidget {
    Q_OBJECT
public:
    explicit Auto_Form12(Station& st);

    // Kinds 0 "X Line", 1 "Y Line", 2 "Culet Line", 3 "Girdle Line", 4 "Botton Line",
    // 5 "Crown Line".
    std::array<QCheckBox*, 6> CheckB{};
    std::array<QComboBox*, 6> CmbLineStyle{};
    std::array<GuideLine*, 6> Lines{};
    std::array<QToolButton*, 6> BtnImage{};
    std::array<QCheckBox*, 2> CheckL{};
    // Preview lines 0..5; kinds 4 and 5 have a second line each (44 and 55).
    std::array<GuideLine*, 6> ViewLines{};
    GuideLine* ViewLines44 = nullptr;
    GuideLine* ViewLines55 = nullptr;
    std::array<GuideLine*, 9> DG{};
    QToolButton* BtnGraphColor = nullptr;
    QPushButton* BtnHide = nullptr;

    void CheckB_Click(int i);
    void CmbLineStyle_Click(int i);
    // Copies the colour of line kind i to its preview line(s).
    void GrpLine(int i);
    // The second preview line of kinds 4 and 5, else null.
    GuideLine* SecondViewLine(int i) const;

private:
    Station& st_;
};
