// The fitting workspace's views: the toolbar window's results list and fit button, the fitting
// window, and what the workspace asks of the main window.
#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QSignalBlocker>

#include "app/app_services.h"
#include "core/core_services.h"
#include "mapping3d/fitting_services.h"
#include "mapping3d/frm_shape_fitter.h"
#include "measurement/cover_windows.h"
#include "measurement/measurement_services.h"

namespace {

// The results list's keys go to the fitting workspace as Windows key codes.
class ResultListKeys : public QObject {
public:
    ResultListKeys(Station& st, QObject* parent) : QObject(parent), st_(st) {}

protected:
    // A key with a code is taken here: returning true keeps the list widget from acting on it as
    // well. Other keys go on to the list unchanged. Modifiers are not looked at, so C and Ctrl+C
    // both give 67.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return QObject::eventFilter(watched, e);
        const auto* k = static_cast<QKeyEvent*>(e);
        int code = 0;
        switch (k->key()) {
        case Qt::Key_Delete: code = 46; break;
        case Qt::Key_Insert: code = 45; break;
        case Qt::Key_Return:
        case Qt::Key_Enter: code = 13; break;
        case Qt::Key_C: code = 67; break;
        default: return QObject::eventFilter(watched, e);
        }
        FitResultListKey(st_, code);
        return true;
    }

private:
    Station& st_;
};

// Rebuilds the list from the station's results. Signals are blocked meanwhile, because clearing
// and selecting would emit itemSelectionChanged, whose handler would write a half-built selection
// back to the station.
void ShowFitResults(Station& st, main14& w) {
    const QSignalBlocker block(w.lstResults);
    const auto& lines = st.mapping3d.FitResultList;
    w.lstResults->clear();
    for (const FitResultLine& l : lines) {
        auto* item = new QListWidgetItem(l.Text, w.lstResults);
        item->setData(Qt::UserRole, l.Index);
        // Works only because the constructor above has already put the item into the list; an item
        // outside a list cannot be selected.
        item->setSelected(l.Selected);
    }
}

// Must run once per window, since a second run would connect each handler twice and send each
// click twice. The mark for this is a property on the window itself, so a window made anew is
// wired again.
void Wire(Station& st, main14& w) {
    w.setProperty("fittingWired", true);
    w.lstResults->installEventFilter(new ResultListKeys(st, w.lstResults));
    QObject::connect(w.lstResults, &QListWidget::itemSelectionChanged, w.lstResults, [&st, &w] {
        std::vector<bool> selected;
        for (int i = 0; i < w.lstResults->count(); ++i)
            selected.push_back(w.lstResults->item(i)->isSelected());
        // One flag per row in row order: with the second of three rows selected, this passes
        // false, true, false.
        SelectFitResults(st, selected);
    });
    QObject::connect(w.lstResults, &QListWidget::itemClicked, w.lstResults,
                     [&st] { FitResultListClick(st); });
    QObject::connect(w.lstResults, &QListWidget::itemDoubleClicked, w.lstResults,
                     [&st] { FitResultListDoubleClick(st); });
    QObject::connect(w.Image13, &QToolButton::clicked, w.Image13,
                     [&st, &w] { FitButtonClick(st, w.Check1->isChecked()); });
    // Shows results that were there before the window was wired.
    ShowFitResults(st, w);
}

}  // namespace

main14& FittingToolbarWindow(Station& st) {
    main14& w = ToolbarWindow(st);
    if (!w.property("fittingWired").toBool()) Wire(st, w);
    return w;
}

// The handlers keep a reference to the station, so it must outlive them.
void WireFitting(Station& st) {
    FittingEvents& h = st.events.Fitting;
    // Before the workspace's first use there is neither rough nor shape to take the density.
    h.DensityCheck = [&st] {
        if (FittingWorkspaceLoaded(st)) txtDensity_Validate(st, true);
    };
    // The first such event may also wire the toolbar window, which then fills its list twice,
    // harmlessly.
    h.ResultsChanged = [&st] { ShowFitResults(st, FittingToolbarWindow(st)); };
    h.FieldsChanged = [&st] {
        if (frmShapeFitter* w = st.windows.Find<frmShapeFitter>()) w->ShowFields();
    };
}
