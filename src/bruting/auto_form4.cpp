/*
 * Draws a two-line chart against the row number: progress against the target, or measured against
 * planned diameter. Repaint is the centre: it picks the kind from the ModeAuto tick, sets the
 * value axes, updates rows_ and lets ShowRows pass the rows to Qt. Both kinds share rows_, but
 * progress rows pile up call by call while the diameter chart rebuilds the whole list. The free
 * functions at the end reach the window through the station.
 */
#include "bruting/auto_form4.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "bruting/bruting_panel_internal.h"
#include "bruting/bruting_services.h"
#include "core/register/register_services.h"
#include "measurement/measurement_services.h"

namespace {

constexpr int PhotoCountLine = 124;  // PhotoNum of the register editor
const QColor ChartBack(0xE6, 0xE5, 0xE3);

// "hh:mm:ss" as seconds; a part that is not a number counts 0.
double TimeTextSeconds(const QString& text) {
    const QStringList parts = text.split(':');
    double seconds = 0;
    // Each part shifts the sum by a factor of 60: "01:02:03" runs 1, 62, 3723. The return below
    // drops the sum unless there were exactly three parts, so "02:03" gives 0.
    for (const QString& part : parts) seconds = seconds * 60 + num::ReadNumber(part);
    return parts.size() == 3 ? seconds : 0;
}

// A length in pixels as millimetres with three decimals, as the chart shows it.
double Millimetres(double pixels, double pixelsPerMm) {
    // The round trip through text makes the value plotted equal to the one displayed: 1234 pixels
    // at 200 per mm become 6.17. The caller must rule out a zero scale first, as Repaint does.
    return num::ReadNumber(num::Format(pixels / pixelsPerMm, u"0.000"));
}

}  // namespace

Auto_form4::Auto_form4(Station& st) : st_(st) {
    setObjectName("Auto_form4");
    setWindowTitle("Auto_form4");
    // No border, not in the task bar.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ChartBack);
    setPalette(pal);
    resize(3000 / 15, 7755 / 15);

    chart_ = new QChart();
    chart_->setBackgroundBrush(ChartBack);
    chart_->legend()->hide();
    chart_->setMargins(QMargins(2, 2, 2, 2));
    chart_->setAnimationOptions(QChart::NoAnimation);
    rowAxis_ = new QValueAxis(chart_);
    rowAxis_->setLabelFormat("%d");
    // Dynamic ticks come from an anchor and an interval instead of a fixed count; ShowRows sets
    // both as the rows grow.
    rowAxis_->setTickType(QValueAxis::TicksDynamic);
    chart_->addAxis(rowAxis_, Qt::AlignBottom);
    const QColor colours[2] = {QColor(0, 0, 200), QColor(200, 0, 0)};
    for (int i = 0; i < 2; ++i) {
        valueAxes_[i] = new QValueAxis(chart_);
        valueAxes_[i]->setLabelFormat("%.3g");
        chart_->addAxis(valueAxes_[i], i == 0 ? Qt::AlignLeft : Qt::AlignRight);
        series_[i] = new QLineSeries(chart_);
        series_[i]->setName(QString::number(i + 1));
        series_[i]->setPen(QPen(colours[i], 2));
        series_[i]->setPointsVisible(true);
        // The series and both axes must belong to the chart before attachAxis can link them, so
        // this order matters.
        chart_->addSeries(series_[i]);
        series_[i]->attachAxis(rowAxis_);
        series_[i]->attachAxis(valueAxes_[i]);
    }
    valueAxes_[0]->setTickCount(6);  // five major divisions
    valueAxes_[0]->setMinorTickCount(0);

    MGraph = new QChartView(chart_, this);
    MGraph->setObjectName("MGraph");
    MGraph->setMinimumSize(100, 100);
    // Mouse events of a graphics view arrive at its viewport, so a filter on MGraph itself would
    // miss the double click.
    MGraph->viewport()->installEventFilter(this);
    Command1 = new QPushButton("&1", this);
    Command1->setObjectName("Command1");
    QFont bold("Arial");
    bold.setPointSizeF(8.25);
    bold.setBold(true);
    Command1->setFont(bold);
    Command1->setToolTip("CLick to Toggle the graph");
    Command1->setFocusPolicy(Qt::NoFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(MGraph);
    column->addWidget(Command1);
    connect(Command1, &QPushButton::clicked, this, &Auto_form4::Command1_Click);
    SetAxes(0, 1, 0, 1);
}

std::array<double, 2> Auto_form4::AxisRange(int axis) const {
    return {valueAxes_[axis]->min(), valueAxes_[axis]->max()};
}

void Auto_form4::SetAxes(double min1, double max1, double min2, double max2) {
    valueAxes_[0]->setRange(min1, max1);
    valueAxes_[1]->setRange(min2, max2);
}

void Auto_form4::ShowRows() {
    for (int c = 0; c < 2; ++c) {
        QList<QPointF> points;
        for (size_t r = 0; r < rows_.size(); ++r)
            points.append(QPointF(static_cast<double>(r + 1), rows_[r][c]));
        // Replacing the whole list at once spares a redraw per point.
        series_[c]->replace(points);
    }
    const int n = static_cast<int>(rows_.size());
    // With no row or one row the axis runs 0 to 2, so it never has zero width; five rows give 1 to
    // 5.
    rowAxis_->setRange(n > 1 ? 1 : 0, std::max(2, n));
    // A tick on whole rows, at most about ten of them.
    rowAxis_->setTickAnchor(1);
    // Rounds n / 10 up: 25 rows give an interval of 3, with ticks at 1, 4, ... 25. The lower bound
    // of 1 covers an empty list.
    rowAxis_->setTickInterval(std::max(1, (n + 9) / 10));
}

void Auto_form4::Repaint(bool addRow) {
    if (!st_.core.StartupDoneFlag) return;
    togglegraf = ModeTicked(st_, RegisterLine::ModeAuto) ? 0 : -1;

    if (togglegraf != 0) {
        // The progress chart: the amount fed (the run time in ZOET) against the target.
        const double target = st_.core.Job.Target.Value - st_.core.Job.Safety.Value;
        // Both axes take the same range, so the heights of the two lines can be compared directly.
        SetAxes(0, target, 0, target);
        if (addRow) {
            const double done = ModeTicked(st_, RegisterLine::ModeZoet)
                                    ? TimeTextSeconds(HeldRegisterText(st_, RegisterLine::TotalTime))
                                    : st_.core.Job.Fed.Value;
            // The target is stored with each row, so a later change of target or safety leaves the
            // earlier points where they were.
            rows_.push_back({done, target});
        }
        ShowRows();
        return;
    }

    // The diameter chart: the planned diameter against the diameter of each photo.
    const double k = st_.definitions.PixelsPerMm;
    // Written this way round, the test also stops a NaN scale; the chart then stays as it was.
    if (!(k > 0)) return;
    const auto& plans = st_.stonemodel.Plans;
    const auto& stats = st_.measurement.ViewDiameterStats;
    const double plan = Millimetres(plans.Diameter[0], k);
    // The range is widened to take in the plan: photos from 6.1 to 6.3 with a plan of 6.0 give an
    // axis from 6.0 to 6.3.
    const double low = std::min(num::RoundTo(stats.Minimum / k, 3), plan);
    const double high = std::max(num::RoundTo(stats.Maximum / k, 3), plan);
    SetAxes(low, high, low, high);
    const double photos = HeldRegisterNumber(st_, PhotoCountLine);
    // The cap at 20 comes before the conversion to int, so a huge count cannot overflow it; the
    // clamp then lifts a negative count to 0.
    const int n = std::clamp(num::NearestInt(std::min(photos, 20.0)), 0, 20);
    // The photo scan leaves every edge position at zero.
    const double edge = 0;
    // Assigning replaces the list, so repeated repaints do not lengthen it. The position is
    // doubled before scaling: 600 pixels at 200 per mm give 6.0.
    rows_.assign(n, BrutingChartRow{plan, Millimetres(2 * (plans.Obj_Pos_x[0] - edge), k)});
    ShowRows();
}

void Auto_form4::Command1_Click() {
    if (togglegraf == -1) {
        togglegraf = 0;
        Command1->setText("2");
    } else {
        togglegraf = -1;
        Command1->setText("1");
    }
    Repaint(false);
}

void Auto_form4::ClearRows() {
    rows_.clear();
    ShowRows();
}

void Auto_form4::keyPressEvent(QKeyEvent* e) {
    const QString text = e->text();
    // Keys without a single character below 256, such as the arrows, fall through to Qt's own
    // handling.
    if (text.size() == 1 && text[0].unicode() < 256) {
        Tell(st_.events.Commands.KeyPressed, static_cast<int16_t>(text[0].unicode()));
        return;
    }
    QWidget::keyPressEvent(e);
}

void Auto_form4::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    Repaint(false);
}

void Auto_form4::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Repaint(false);
}

bool Auto_form4::eventFilter(QObject* watched, QEvent* e) {
    // A double click on the chart repaints it.
    if (watched == MGraph->viewport() && e->type() == QEvent::MouseButtonDblClick) Repaint(false);
    // The double click is not consumed here, so the chart view still receives it.
    return QWidget::eventFilter(watched, e);
}

Auto_form4& GetAuto_form4(Station& st) { return st.windows.Get<Auto_form4>(st); }

void RepaintBrutingChart(Station& st, bool addRow) {
    // A run keeps its rows even where start-up has not shown the chart (made hidden then).
    if (st.core.StartupDoneFlag) GetAuto_form4(st).Repaint(addRow);
}

void ResetBrutingChartKind(Station& st) {
    // Find does not create the window, so a reset without a chart does nothing. The rows stay,
    // unlike in ResetBrutingChart.
    if (Auto_form4* w = st.windows.Find<Auto_form4>()) w->togglegraf = 0;
}

void ResetBrutingChart(Station& st) {
    if (Auto_form4* w = st.windows.Find<Auto_form4>()) {
        w->togglegraf = 0;
        w->ClearRows();
    }
}
