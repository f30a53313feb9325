#include "core/main1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>

#include "core/core_services.h"

main1::main1(Station& st) : st_(st) {
    setObjectName("main1");
    setWindowTitle("Station");
    piicture1 = new MeasuringView(st, this);
    piicture1->setObjectName("piicture1");
    setCentralWidget(piicture1);
}

main1::~main1() = default;

void main1::closeEvent(QCloseEvent* e) {
    e->accept();
    UnloadMainWindow(st_);
    QApplication::quit();
}

MeasuringView::MeasuringView(Station& st, QWidget* parent) : QWidget(parent), st_(st) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MeasuringView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QImage frame;
    if (st_.platform.Cam) frame = st_.platform.Cam->LiveFrame();
    if (frame.isNull())
        p.fillRect(rect(), Qt::black);
    else
        p.drawImage(rect(), frame);
}

main1& GetMain1(Station& st) {
    if (!st.windows.Main) st.windows.Main = std::make_unique<main1>(st);
    return *st.windows.Main;
}
