#pragma once
// The live bruting chart: the progress of the running job beside the bruting panel.
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

class QChart;
class QChartView;
class QLineSeries;
class QPushButton;
class QValueAxis;
class Station;

// One chart row: the two columns (series) of one point.
using BrutingChartRow = std::array<double, 2>;

class Auto_form4 : public QWidget {
    Q_OBJECT
public:
    explicit Auto_form4(Station& st);

    QChartView* MGraph = nullptr;
    QPushButton* Command1 = nullptr;  // "&1": toggles its caption and repaints
    // The chart kind: 0 the diameter chart, -1 the progress chart; set again at every repaint.
    int16_t togglegraf = 0;

    // The window's repaint. A row of the progress chart is added only when addRow is set (the
    // process timer's call); other repaints show the rows there are.
    void Repaint(bool addRow);
    void Command1_Click();
    // A fresh START: no rows.
    void ClearRows();

    const std::vector<BrutingChartRow>& Rows() const { return rows_; }
    // Minimum and maximum of value axis 1 (index 0) and value axis 2 (index 1).
    std::array<double, 2> AxisRange(int axis) const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ShowRows();
    void SetAxes(double min1, double max1, double min2, double max2);

    Station& st_;
    std::vector<BrutingChartRow> rows_;
    QChart* chart_ = nullptr;
    std::array<QLineSeries*, 2> series_{};
    std::array<QValueAxis*, 2> valueAxes_{};
    QValueAxis* rowAxis_ = nullptr;
};

// The chart window, made hidden on first use.
Auto_form4& GetAuto_form4(Station& st);
