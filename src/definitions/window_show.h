#pragma once
// Showing a single-instance window of the definitions that unloads when it closes.
#include <QVariant>
#include <QWidget>

#include "core/station.h"

// Marks a window as unloaded from its close event: it is gone for the next show even before its
// deletion has run.
inline void MarkUnloaded(QWidget* w) { w->setProperty("unloaded", true); }

// The window of class W, made (loaded) on first use or after it unloaded, shown and raised; a
// window that unloaded while it loaded stays unshown.
template <class W>
W& ShowSingleWindow(Station& st) {
    if (W* old = st.windows.Find<W>(); old && old->property("unloaded").toBool()) delete old;
    W& w = st.windows.Get<W>(st);
    if (w.property("unloaded").toBool()) return w;
    w.show();
    w.raise();
    w.activateWindow();
    return w;
}
