/*
 * Puts the main window and its two panels where the layout file says, and starts the helper
 * programs of the menus. setwindowsize also takes the video offsets from the end of that file and
 * then the measuring view's extents, which depend on the sizes just set. The program starters do
 * nothing when they find no file or program to run.
 */
#include <QFileInfo>
#include <QLayout>
#include <QStandardPaths>

#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "core/core_services.h"
#include "core/main1.h"
#include "measurement/measurement_services.h"

namespace {

// 1440 twips to the inch at 96 pixels to the inch; a stored 1500 becomes 100 pixels.
constexpr double TwipsPerPixel = 15.0;

int Px(const QString& twips) { return num::NearestInt(num::ReadNumber(twips) / TwipsPerPixel); }

// The windows of the layout file's six blocks, in order; null where the window does not exist.
std::array<QWidget*, 6> LayoutWindows(Station& st) {
    // The nulls hold the places of their blocks, so that the index stays the block number:
    // BrutingPanel is block 4, items 20 to 24.
    return {st.windows.Main.get(), nullptr, st.windows.SidePanel.get(), nullptr,
            st.windows.BrutingPanel.get(), nullptr};
}

}  // namespace

void setwindowsize(Station& st) {
    main1* w = st.windows.Main.get();
    if (!w) return;
    // Stays set while windows are moved and is cleared at the end; a return added in between must
    // clear it too.
    w->layingOut_ = true;
    for (QWidget* tw : LayoutWindows(st))
        if (tw && tw->isMinimized()) tw->showNormal();
    QStringList items;
    if (textfile::ReadItems(st.FilePath("winpos.txt"), items)) {
        const auto windows = LayoutWindows(st);
        int i = 0;
        // Five items a block, the first unused here, then left, top, width and height. The third
        // block starts at item 10 and has its position in 11 and 12. A block cut short by the
        // file's end is not applied, and a null window still uses up its five items.
        for (int block = 0; block < 6 && i + 5 <= items.size(); ++block, i += 5) {
            QWidget* tw = windows[block];
            if (!tw) continue;
            tw->move(Px(items[i + 1]), Px(items[i + 2]));
            tw->resize(Px(items[i + 3]), Px(items[i + 4]));
        }
        // The six blocks fill items 0 to 29, so the offsets are items 30 and 31, each read only if
        // the file reaches that far.
        if (items.size() >= 31) st.measurement.VideoOffsetX = static_cast<float>(num::ReadNumber(items[30]));
        if (items.size() >= 32)
            st.measurement.VideoOffsetY = num::ToInt16(static_cast<float>(num::ReadNumber(items[31])));
    }
    // The measuring view takes its place in the window before its extents are read.
    if (w->layout()) w->layout()->activate();
    if (w->piicture1) {
        st.measurement.ScaleWidth = static_cast<float>(w->piicture1->width());
        st.measurement.ScaleHeight = static_cast<float>(w->piicture1->height());
    }
    w->layingOut_ = false;
}

void MinimizeToolWindows(Station& st) {
    // Hidden panels are passed over, since showMinimized would make them visible.
    for (QWidget* tw : {static_cast<QWidget*>(st.windows.SidePanel.get()),
                        static_cast<QWidget*>(st.windows.BrutingPanel.get())})
        if (tw && tw->isVisible()) tw->showMinimized();
}

void RunHelpBatch(Station& st, const QString& name) {
    const QString path = st.FilePath(name);
    // The shell gets the file as its argument, so the file needs no execute permission.
    if (QFileInfo::exists(path)) StartProgram("/bin/sh", {path}, st.ProgramFolder());
}

void RunCalculator(Station& st) {
    const QString program = QStandardPaths::findExecutable("gnome-calculator").isEmpty()
                                ? QStandardPaths::findExecutable("galculator")
                                : QStandardPaths::findExecutable("gnome-calculator");
    if (!program.isEmpty()) StartProgram(program, {}, st.ProgramFolder());
}

void RunTextEditor(Station& st) {
    QString program = qEnvironmentVariable("EDITOR");
    // EDITOR is looked up as a single program name: a value with arguments, such as "edit --wait",
    // is not found and xdg-open is taken.
    if (program.isEmpty() || QStandardPaths::findExecutable(program).isEmpty())
        program = QStandardPaths::findExecutable("xdg-open");
    if (!program.isEmpty()) StartProgram(program, {}, st.ProgramFolder());
}
