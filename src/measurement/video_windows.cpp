#include "measurement/video_windows.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "core/core_services.h"
#include "definitions/definitions_services.h"
#include "measurement/measurement_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

constexpr uint32_t Magenta = 0xFF00FF;

QScrollBar* Bar(QWidget* parent, const char* name, int max) {
    auto* b = new QScrollBar(Qt::Horizontal, parent);
    b->setObjectName(name);
    b->setRange(0, max);
    b->setPageStep(10);
    b->setMinimumWidth(200);
    return b;
}

QLabel* Label(QWidget* parent, const QString& name, const QString& text = QString()) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QColor FromRgbValue(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
uint32_t ToRgbValue(const QColor& c) {
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
           (static_cast<uint32_t>(c.blue()) << 16);
}

}  // namespace

form5::form5(Station& st) : st_(st) {
    setObjectName("form5");
    setWindowTitle("Video Brightness & Contrast Settings - I");
    auto* g = new QGridLayout(this);
    HScroll2 = Bar(this, "HScroll2", 255);
    HScroll1 = Bar(this, "HScroll1", 255);
    HScroll3 = Bar(this, "HScroll3", 255);
    Label2 = Label(this, "Label2");
    Label1 = Label(this, "Label1");
    Label3 = Label(this, "Label3");
    g->addWidget(new QLabel("   Brightness", this), 0, 0);
    g->addWidget(HScroll2, 0, 1);
    g->addWidget(Label2, 0, 2);
    g->addWidget(new QLabel("     Contrast", this), 1, 0);
    g->addWidget(HScroll1, 1, 1);
    g->addWidget(Label1, 1, 2);
    g->addWidget(new QLabel("      Gamma", this), 2, 0);
    g->addWidget(HScroll3, 2, 1);
    g->addWidget(Label3, 2, 2);
    auto wire = [this](QScrollBar* bar, QLabel* label, int slot, void (*send)(Station&, int)) {
        connect(bar, &QScrollBar::valueChanged, this, [this, bar, label, slot, send](int v) {
            label->setText(QString::number(v));
            st_.definitions.Calibration1[slot] = static_cast<int16_t>(v);
            send(st_, v);
            (void)bar;
        });
    };
    wire(HScroll2, Label2, 28, &SetVideoBrightness);
    wire(HScroll1, Label1, 29, &SetVideoContrast);
    wire(HScroll3, Label3, 30, &SetVideoSaturation);
}

void form5::Load() {
    if (st_.View().Exists()) SetMainTransparency(st_, Magenta, 0, 1);
    const VideoValueSet v = MeasuringVideoSettings(st_);
    for (auto [bar, label, value] :
         {std::tuple{HScroll2, Label2, v.Brightness}, std::tuple{HScroll1, Label1, v.Contrast},
          std::tuple{HScroll3, Label3, v.Saturation}}) {
        const QSignalBlocker block(bar);
        bar->setValue(value);
        label->setText(QString::number(bar->value()));
    }
    ApplyMeasuringVideoValues(st_);
}

void form5::closeEvent(QCloseEvent* e) {
    // The values go into the Calibration-1 record, moved or not.
    auto& c = st_.definitions.Calibration1;
    c[28] = static_cast<int16_t>(HScroll2->value());
    c[29] = static_cast<int16_t>(HScroll1->value());
    c[30] = static_cast<int16_t>(HScroll3->value());
    st_.definitions.LiveCalibrationSave = true;
    SaveLiveCalibration1(st_);
    st_.definitions.LiveCalibrationSave = false;
    e->accept();
}

Color_Sel::Color_Sel(Station& st) : st_(st) {
    setObjectName("Color_Sel");
    setWindowTitle("Color Selection");
    auto* g = new QGridLayout(this);
    const char* names[6] = {"Diamond 3D", "Rough 3D",      "Dia-Line",
                            "X - Line",   "[ = Brut Line", "] = Adj Line"};
    for (int i = 0; i < 6; ++i) {
        g->addWidget(new QLabel(names[i], this), i, 0);
        Label7[i] = Label(this, QString("Label7(%1)").arg(i));
        Label7[i]->setToolTip("Color");
        Label7[i]->setMinimumSize(40, 18);
        Label7[i]->setAutoFillBackground(true);
        Label7[i]->installEventFilter(this);
        HScroll1[i] = Bar(this, "", 100);
        HScroll1[i]->setObjectName(QString("HScroll1(%1)").arg(i));
        Label2[i] = Label(this, QString("Label2(%1)").arg(i));
        Label2[i]->setToolTip("0 Means transperent -100 means Full Opaque");
        Check1[i] = new QCheckBox(this);
        Check1[i]->setObjectName(QString("Check1(%1)").arg(i));
        Check1[i]->setToolTip("Fill or width of Line ");
        Check1[i]->setVisible(i < 2);
        g->addWidget(Label7[i], i, 1);
        g->addWidget(HScroll1[i], i, 2);
        g->addWidget(Label2[i], i, 3);
        g->addWidget(Check1[i], i, 4);
        connect(HScroll1[i], &QScrollBar::valueChanged, this, [this, i](int v) {
            if (loading_) return;
            Label2[i]->setText(QString::number(v));
            st_.measurement.OverlayColorTable[i].Opacity = static_cast<int16_t>(v);
            if (st_.View().Exists()) SetMainTransparency(st_, Magenta, v, 2);
        });
        connect(Check1[i], &QCheckBox::toggled, this, [this, i](bool on) {
            if (loading_) return;
            auto& o = st_.measurement.OverlayColorTable[i];
            o.Fill = on ? 1 : 0;
            if (!st_.View().Exists()) return;
            if (on)
                SetMainTransparency(st_, Magenta, 150, 1);
            else
                SetMainTransparency(st_, Magenta, o.Opacity, 2);
        });
    }
}

void Color_Sel::Load() {
    loading_ = true;
    for (int i = 0; i < 6; ++i) {
        const auto& o = st_.measurement.OverlayColorTable[i];
        Label2[i]->setText(QString::number(o.Opacity));
        HScroll1[i]->setValue(o.Opacity);
        QPalette pal = Label7[i]->palette();
        pal.setColor(QPalette::Window, FromRgbValue(o.Color));
        Label7[i]->setPalette(pal);
        Check1[i]->setChecked(o.Fill != 0);
    }
    loading_ = false;
}

void Color_Sel::ChooseColor(int row, const QColor* chosen) {
    if (row < 0 || row > 5) return;
    auto& o = st_.measurement.OverlayColorTable[row];
    // A cancelled dialog keeps the colour the object had.
    if (chosen && chosen->isValid()) o.Color = ToRgbValue(*chosen);
    QPalette pal = Label7[row]->palette();
    pal.setColor(QPalette::Window, FromRgbValue(o.Color));
    Label7[row]->setPalette(pal);
}

bool Color_Sel::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < 6; ++i) {
            if (o != Label7[i]) continue;
            const QColor c =
                QColorDialog::getColor(FromRgbValue(st_.measurement.OverlayColorTable[i].Color), this);
            ChooseColor(i, c.isValid() ? &c : nullptr);
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void Color_Sel::closeEvent(QCloseEvent* e) {
    for (auto& o : st_.measurement.OverlayColorTable) {
        o.Red = o.Color & 0xFF;
        o.Green = (o.Color >> 8) & 0xFF;
        o.Blue = (o.Color >> 16) & 0xFF;
    }
    RefreshProportions(st_);
    e->accept();
}

void ShowVideoBrightnessWindow(Station& st) {
    if (!st.core.SettingsAccess) return;  // behind the settings password
    st.windows.Get<form5>(st).Load();
    st.windows.Get<form5>(st).show();
}

void ShowColorSelection(Station& st) {
    st.windows.Get<Color_Sel>(st).Load();
    st.windows.Get<Color_Sel>(st).show();
}

CameraPropertyPage::CameraPropertyPage(Station& st) : st_(st) {
    setObjectName("CameraPropertyPage");
    setWindowTitle("Camera Properties");
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    grid_ = new QGridLayout;
    layout->addLayout(grid_);
    lblNone = Label(this, "lblNone", "This camera offers no controls.");
    layout->addWidget(lblNone);
    BtnClose = new QPushButton("Close", this);
    BtnClose->setObjectName("BtnClose");
    connect(BtnClose, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnClose);
    layout->addLayout(buttons);
}

void CameraPropertyPage::Load() {
    for (Row& r : Rows) {
        delete r.Name;
        delete r.Slider;
        delete r.Value;
    }
    Rows.clear();
    const std::vector<CameraControl> controls =
        st_.platform.Cam ? st_.platform.Cam->Controls() : std::vector<CameraControl>{};
    int line = 0;
    for (const CameraControl& c : controls) {
        Row r;
        r.Id = c.Id;
        r.Name = Label(this, QString("Name%1").arg(c.Id), c.Name);
        r.Slider = new QSlider(Qt::Horizontal, this);
        r.Slider->setObjectName(QString("Control%1").arg(c.Id));
        r.Slider->setRange(c.Minimum, c.Maximum);
        r.Slider->setSingleStep(c.Step);
        r.Slider->setPageStep(std::max(c.Step, (c.Maximum - c.Minimum) / 16));
        r.Slider->setValue(c.Value);
        r.Slider->setEnabled(c.Enabled);
        r.Slider->setMinimumWidth(240);
        r.Value = Label(this, QString("Value%1").arg(c.Id), QString::number(c.Value));
        r.Value->setMinimumWidth(48);
        grid_->addWidget(r.Name, line, 0);
        grid_->addWidget(r.Slider, line, 1);
        grid_->addWidget(r.Value, line, 2);
        ++line;
        Rows.push_back(r);
        connect(r.Slider, &QSlider::valueChanged, this, [this, id = c.Id](int v) {
            for (const Row& row : Rows)
                if (row.Id == id) Changed(row, v);
        });
    }
    lblNone->setVisible(Rows.empty());
    adjustSize();
}

void CameraPropertyPage::Changed(const Row& row, int value) {
    if (!st_.platform.Cam) return;
    st_.platform.Cam->SetControl(row.Id, value);
    // The row shows what the camera holds now (it may round the value or refuse it).
    for (const CameraControl& c : st_.platform.Cam->Controls()) {
        if (c.Id != row.Id) continue;
        const QSignalBlocker block(row.Slider);
        row.Slider->setValue(c.Value);
        row.Value->setText(QString::number(c.Value));
    }
}
