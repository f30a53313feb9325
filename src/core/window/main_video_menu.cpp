// The Video menu of the main window: freeze, grab, live preview, real image, brightness.
#include <QCoreApplication>

#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "display/display_services.h"
#include "measurement/measurement_services.h"
#include "reports/reports_services.h"

namespace {

// Carries out the freeze, grab, preview, real image and brightness commands on state kept in the
// station. A frame taken by GrabFrame is read from MeasuringPicture and reaches the window as a
// still through View(), or directly as BackgroundPicture during the preview. Passing false here
// hands over a null image, which clears the still, and hides the marker with it.
void ShowStill(Station& st, bool frozen) {
    st.View().SetStill(frozen ? st.measurement.MeasuringPicture : QImage());
    st.View().ShowFrozenMarker(frozen);
}

}  // namespace

// Names what the next click will do, whereas BrightnessCaption names the setting now in force.
QString FreezeCaption(const Station& st) { return st.measurement.ViewFrozen ? "Un&Freeze" : "&Freeze"; }

QString BrightnessCaption(const Station& st) {
    return st.measurement.MeasuringBrightnessOn ? "&Brt-2" : "&Brt-1";
}

void FreezeClick(Station& st) {
    main1& w = GetMain1(st);
    if (!st.measurement.ViewFrozen) {
        // The frame is taken before any state changes, so a failed grab leaves still, caption and
        // flags as they were.
        if (!GrabFrame(st)) {
            st.Ask().Message("No frame from the camera: the view stays live.", "Freeze");
            return;
        }
        ShowStill(st, true);
        SetViewFrozen(st, true);
        st.measurement.FrozenFlag = 1;
    } else {
        ShowStill(st, false);
        SetViewFrozen(st, false);
        st.measurement.FrozenFlag = 0;
    }
    w.update();
}

void GrabClick(Station& st) {
    if (!st.measurement.ViewFrozen) {
        FreezeClick(st);
        QCoreApplication::processEvents();
        // Tested again because a failed grab leaves the view live; a second FreezeClick would then
        // try to freeze and repeat its message.
        if (st.measurement.ViewFrozen) FreezeClick(st);
        st.measurement.FrozenFlag = 0;
    } else {
        QCoreApplication::processEvents();
    }
}

void LivePreviewClick(Station& st) {
    main1& w = GetMain1(st);
    if (!st.core.PreviewFlag) {
        w.prviu->setText("&Preview");
        st.core.PreviewFlag = 1;
        w.Timer5->start();
    } else {
        w.prviu->setText("&Live");
        w.Timer5->stop();
        st.core.PreviewFlag = 0;
        w.BackgroundPicture = QImage();
        w.piicture1->update();
    }
}

void LivePreviewTick(Station& st) {
    if (!st.core.PreviewFlag) return;
    // A failed grab keeps the previous picture, while the overlay is still redrawn.
    if (GrabFrame(st)) GetMain1(st).BackgroundPicture = st.measurement.MeasuringPicture;
    RedrawOverlay(st);
}

void PreviewTick(Station& st) { LivePreviewTick(st); }

void RealImageClick(Station& st) {
    GetMain1(st);
    // The count tells whether RealImagePictures took a frame itself: if it goes from 7 to 8, the
    // condition below is already true and no second frame is grabbed.
    const int grabbed = st.measurement.GrabCount;
    RealImagePictures(st);
    // The view shows the new frame as a still, also when "Size%" made no pictures.
    if (st.measurement.GrabCount != grabbed || GrabFrame(st)) ShowStill(st, true);
    SetViewFrozen(st, true);
}

void BrightnessToggleClick(Station& st) {
    main1& w = GetMain1(st);
    bool& measuring = st.measurement.MeasuringBrightnessOn;
    measuring = !measuring;
    const VideoValueSet v = measuring ? MeasuringVideoSettings(st) : LiveVideoSettings(st);
    SetVideoBrightness(st, v.Brightness);
    SetVideoContrast(st, v.Contrast);
    // The caption reads the flag flipped above through the reference, so it must come after the
    // flip.
    w.ae0->setText(BrightnessCaption(st));
}
