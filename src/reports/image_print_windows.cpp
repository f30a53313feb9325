/*
 * Builds the two image print windows from code and keeps each one in step with its saved layout.
 * Opening constructs the widgets, fills View through Load and then shows the window; Arrange turns
 * View into pixel places each time the window is shown or resized or the magnification changes.
 * Menu, scroll bar and mouse handlers change View together with the widgets, because Unload saves
 * only View and the window's geometry. Closing runs Unload first and Release last. View holds
 * places in twips, the widgets hold pixels.
 */
#include "reports/image_print_windows.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>

#include "base/numeric.h"
#include "definitions/print_services.h"
#include "reports/report_faces.h"
#include "reports/reports_services.h"

namespace {

constexpr int TwipsPerPixel = 15;
// Rounding makes a trip through pixels and back land on a multiple of 15: 1000 twips become 67
// pixels, which Twips turns into 1005.
int Px(double twips) { return num::NearestInt(twips / TwipsPerPixel); }
QPoint Px(QPoint twips) { return {Px(twips.x()), Px(twips.y())}; }
// Corner and size are rounded separately, so equal widths stay equal wherever they stand. The
// right edge can differ by a pixel from its own rounding: left 8 and width 8 give 1 + 1 = 2, while
// 16 twips alone give 1.
QRect Px(const QRect& twips) { return {Px(twips.topLeft()), QSize(Px(twips.width()), Px(twips.height()))}; }
QPoint Twips(QPoint px) { return px * TwipsPerPixel; }

const QString Caption = QStringLiteral("Image Print");

using reports::Face;

// A borderless read-only text box at (x, y) twips, w x h twips.
QLineEdit* TextBox(QWidget* parent, const QString& name, int x, int y, int w, int h, const QFont& font,
                   const QColor& colour = Qt::black) {
    auto* t = new QLineEdit(parent);
    t->setObjectName(name);
    t->setReadOnly(true);
    t->setFrame(false);
    // Never focused, so a printout shows no selected text.
    t->setFocusPolicy(Qt::NoFocus);
    t->setFont(font);
    t->setTextMargins(0, 0, 0, 0);
    t->setContentsMargins(0, 0, 0, 0);
    QPalette p = t->palette();
    p.setColor(QPalette::Text, colour);
    p.setColor(QPalette::Base, Qt::white);
    t->setPalette(p);
    t->setGeometry(Px(x), Px(y), Px(w), Px(h));
    // Kept on the widget so that SetText starts from the design size each time; starting from the
    // current font would let a text once shrunk stay small for good.
    t->setProperty("designPoints", font.pointSizeF());
    return t;
}

// A text box keeps its design size: where the DejaVu face, wider than the design's, would cut
// the text, the face gets smaller until the whole text fits.
void SetText(QLineEdit* t, const QString& text) {
    t->setText(text);
    // Shows the beginning of a text that is still too long at the smallest size.
    t->setCursorPosition(0);
    QFont f = t->font();
    double points = t->property("designPoints").toDouble();
    // The line edit keeps a margin of 2 pixels on each side.
    auto fits = [&] { return QFontMetrics(f).horizontalAdvance(text) + 4 <= t->width(); };
    // The lambda holds f by reference, so each pass measures the size just set. Steps of a quarter
    // point end at 5 points whether or not the text fits: from 8.25 that is at most 13 steps.
    for (f.setPointSizeF(points); !fits() && points > 5; f.setPointSizeF(points)) points -= 0.25;
    t->setFont(f);
}

}  // namespace

// ---- ImagePicture ----

ImagePicture::ImagePicture(QWidget* parent, const QString& name) : QWidget(parent) { setObjectName(name); }

// Replaces the shown picture only once the new file has been decoded. On a missing or unreadable
// file it returns false and the earlier picture stays.
bool ImagePicture::LoadFile(const QString& path) {
    if (!QFileInfo(path).isFile()) return false;
    QImage picture(path);
    if (picture.isNull()) return false;
    Picture = picture;
    update();
    return true;
}

// Stretches the picture over the whole widget, so magnification and proportions come solely from
// the geometry that Arrange sets.
void ImagePicture::paintEvent(QPaintEvent*) {
    if (Picture.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), Picture);
}

// ---- ImagePrintWindow ----

ImagePrintWindow::ImagePrintWindow(Station& st, ImagePrintKind kind, const QString& name)
    : st_(st), kind_(kind) {
    const bool form = kind == ImagePrintKind::Form;
    setObjectName(name);
    setWindowTitle(Caption);
    // The customize hint drops the default title bar buttons, so only the ones named here are
    // asked for; minimize and maximize are not among them.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    Sheet = new QWidget(this);
    Sheet->setObjectName(QStringLiteral("Sheet"));
    // Never narrower than its design, so that no label or picture is cut on the page.
    Sheet->setMinimumWidth(Px(ImagePrintLeastWidth(kind)));
    Sheet->setAutoFillBackground(true);
    QPalette p = Sheet->palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::blue);
    Sheet->setPalette(p);
    Sheet->setFont(Face("DejaVu Sans", 8, true));
    setCentralWidget(Sheet);

    // The pictures lie under every other control.
    Image[0] = new ImagePicture(Sheet, QStringLiteral("Image0"));
    // Design place only: Load moves the picture to its stored position and Arrange gives it its
    // magnified size.
    Image[0]->setGeometry(Px(form ? QRect(0, 1680, 3495, 2895) : QRect(0, 480, 3495, 2895)));
    Image[0]->installEventFilter(this);
    if (form) {
        Image[1] = new ImagePicture(Sheet, QStringLiteral("Image1"));
        Image[1]->setGeometry(Px(QRect(2040, 1560, 3495, 2895)));
        Image[1]->installEventFilter(this);
    }
    // Sheet and pictures send their mouse events through eventFilter, which does the dragging for
    // all of them.
    Sheet->installEventFilter(this);

    Command1 = new QPushButton(QStringLiteral("PRINT"), Sheet);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(Px(QRect(0, 0, 735, 255)));
    connect(Command1, &QPushButton::clicked, this, &ImagePrintWindow::Print);

    HScroll1 = new QScrollBar(Qt::Horizontal, Sheet);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    HScroll1->setGeometry(Px(QRect(form ? 960 : 840, 0, 1335, 255)));
    // The value is the magnification times 100, so the bar covers 1.00 to 10.00 in steps of 0.01.
    HScroll1->setRange(100, 1000);
    HScroll1->setSingleStep(1);
    HScroll1->setPageStep(10);
    HScroll1->setValue(100);
    // Connected after the range is set, because raising the minimum to 100 already changes the
    // value from 0. An earlier connection would run HScroll1_Change before labl[0] exists.
    connect(HScroll1, &QScrollBar::valueChanged, this, &ImagePrintWindow::HScroll1_Change);

    const QFont narrow = Face("DejaVu Sans Condensed", 8.25);
    labl[0] = TextBox(Sheet, QStringLiteral("labl_0"), form ? 2520 : 2280, 0, 615, 255,
                      Face("DejaVu Sans Condensed", 8.25, false, true));

    if (form) {
        // Rows at y 360, 600, 840, 1080; columns at x 0, 960, 2400, 3360.
        const int rows[4][4] = {{0, 2, 3, 1}, {4, 5, 6, 7}, {8, 9, 10, 11}, {12, -1, 13, 14}};
        const int columns[4] = {0, 960, 2400, 3360};
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                const int i = rows[r][c];
                // The cell marked -1 stays free because box 12, 2415 wide from x 0, runs across
                // it.
                if (i < 0) continue;
                const int width = i == 12 ? 2415 : c == 1 ? 1335 : 855;
                QFont f = narrow;
                QColor colour = Qt::black;
                if (i == 0) {
                    f.setBold(true);
                    colour = QColor(64, 0, 64);
                }
                if (i == 3) f.setItalic(true);
                // Box 9, for example, sits in row 2 and column 1: x 960, y 360 + 480 = 840, width
                // 1335.
                label1[i] = TextBox(Sheet, QStringLiteral("label1_%1").arg(i), columns[c], 360 + 240 * r,
                                    width, 225, f, colour);
            }
        }
    }

    QMenu* fil = menuBar()->addMenu(QStringLiteral("&File"));
    fil->setObjectName(QStringLiteral("fil"));
    // Without a menu the action goes straight onto the menu bar, as Print and the second Exit do.
    auto item = [this](QMenu* m, const char* name, const char* text) {
        QAction* a =
            m ? m->addAction(QString::fromLatin1(text)) : menuBar()->addAction(QString::fromLatin1(text));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    sel = item(fil, "sel", "&Select-0");
    save = item(fil, "save", "&Save");
    load = item(fil, "load", "&Load");
    labs = item(fil, "labs", "No &labels");
    scrl = item(fil, "scrl", "&Magnify");
    automag = item(fil, "automag", "&Auto-Magnify");
    automag->setCheckable(true);
    automag->setChecked(true);
    refr = item(fil, "refr", "E&xit");
    pro = item(nullptr, "pro", "&Print");
    ext = item(nullptr, "ext", "E&xit");
    connect(sel, &QAction::triggered, this, &ImagePrintWindow::sel_Click);
    connect(load, &QAction::triggered, this, &ImagePrintWindow::load_Click);
    connect(labs, &QAction::triggered, this, &ImagePrintWindow::labs_Click);
    connect(scrl, &QAction::triggered, this, &ImagePrintWindow::scrl_Click);
    connect(automag, &QAction::triggered, this, &ImagePrintWindow::automag_Click);
    // Both Exit items use close, so they pass through closeEvent and the layout is saved.
    connect(refr, &QAction::triggered, this, &QWidget::close);
    connect(pro, &QAction::triggered, this, &ImagePrintWindow::Print);
    connect(ext, &QAction::triggered, this, &QWidget::close);
}

// Must run before the window is shown, since showEvent arranges from View, which holds only its
// defaults until here.
void ImagePrintWindow::Load() {
    const bool form = kind_ == ImagePrintKind::Form;
    View = LoadImagePrintView(st_, kind_);
    if (form) {
        Image[0]->LoadFile(st_.FilePath(QStringLiteral("u2.bmp")));
        Image[1]->LoadFile(st_.FilePath(QStringLiteral("u1.bmp")));
    } else {
        Image[0]->LoadFile(st_.FilePath(QStringLiteral("u1.bmp")));
    }
    ShowSelected();
    // The window's place is that of its inside, which every window manager keeps as asked.
    setGeometry(Px(View.Window));
    for (int k = 0; k < 2; ++k)
        if (Image[k]) Image[k]->move(Px(View.Picture[k]));
    // Setting the check mark from code does not emit triggered, so automag_Click does not run
    // here.
    automag->setChecked(View.AutoMagnify);
    if (form) {
        const std::array<QString, 15> texts = ImageFormLabels(st_);
        for (int i = 0; i < 15; ++i) SetText(label1[i], texts[i]);
        label1[14]->setVisible(ImagePrintFancyShape(st_));
    }
    ShowMagnification();
    // Hidden to match the menu text "&Magnify", from which scrl_Click reads whether the bar is
    // shown.
    HScroll1->hide();
    labl[0]->hide();
}

// Command1 is the first control made after the pictures and so the lowest of them; going right
// under it puts a picture above the other one but below every control.
void ImagePrintWindow::ShowSelected() {
    // The selected picture goes in front of the other, still under the controls.
    if (Image[View.Selected]) Image[View.Selected]->stackUnder(Command1);
}

void ImagePrintWindow::ShowMagnification() {
    // A changed value runs HScroll1_Change, which writes the magnification back in hundredths
    // (2.456 gives 246, then 2.46) and arranges. An unchanged value emits nothing, so the text is
    // set separately below.
    HScroll1->setValue(MagnificationScrollValue(View.Magnification[View.Selected]));
    SetText(labl[0], MagnificationText(View.Magnification[View.Selected]));
}

// View keeps the exact twips while the widget gets rounded pixels; both must change together, or
// Unload would save an old place.
void ImagePrintWindow::MovePicture(int k, QPoint twips) {
    if (!Image[k]) return;
    View.Picture[k] = twips;
    Image[k]->move(Px(twips));
}

void ImagePrintWindow::Arrange() {
    // The resize below can come back here through resizeEvent, and the flag stops that recursion.
    // Qt may also deliver a resize before the constructor has made Sheet.
    if (arranging_ || !Sheet) return;
    arranging_ = true;
    const ImagePrintArrangement a =
        ArrangeImagePrint(st_, kind_, View, Sheet->width() * TwipsPerPixel, width() * TwipsPerPixel);
    // Only the height is set, derived from the width. In free mode an inside of 3615 twips at a
    // proportion of 0.75 gives 2711.25 + 705, rounded to 3416 twips or 228 pixels.
    if (Px(a.WindowHeight) != height()) resize(width(), Px(a.WindowHeight));
    for (int k = 0; k < 2; ++k) {
        if (!Image[k]) continue;
        Image[k]->setGeometry(Px(a.Picture[k]));
        // With auto-magnify on this replaces a dragged place by the computed one; in free mode it
        // writes back the same place.
        View.Picture[k] = a.Picture[k].topLeft();
    }
    arranging_ = false;
}

void ImagePrintWindow::Unload() {
    // Reached both from closeEvent and from OpenImagePrint; the flag keeps the layout from being
    // written twice.
    if (unloaded_) return;
    unloaded_ = true;
    // Uses the geometry without the frame, the same measure Load sets, so the window does not
    // creep by its frame at each opening.
    View.Window = QRect(Twips(geometry().topLeft()), geometry().size() * TwipsPerPixel);
    QString problem;
    if (!SaveImagePrintLayout(st_, kind_, View, &problem))
        st_.Ask().Message(QStringLiteral("The window's layout was not kept: %1").arg(problem), Caption,
                          PromptIcon::Warning);
}

void ImagePrintWindow::sel_Click() {
    if (kind_ == ImagePrintKind::Single) {
        View.Selected = 0;
        ShowSelected();
        return;
    }
    // The menu text is the state: "&Select-0" means that this click selects picture 1.
    const bool toOne = sel->text() == QLatin1String("&Select-0");
    sel->setText(toOne ? QStringLiteral("&Select-1") : QStringLiteral("&Select-0"));
    View.Selected = toOne ? 1 : 0;
    ShowSelected();
    ShowMagnification();
}

void ImagePrintWindow::load_Click() {
    QString problem;
    const QString stem = StonePictureStem(st_, &problem);
    if (stem.isNull()) {
        st_.Ask().Message(problem, Caption, PromptIcon::Warning);
        return;
    }
    // A file that cannot be loaded leaves the present picture in place, without a message.
    Image[0]->LoadFile(st_.FilePath(stem + QStringLiteral("1.bmp")));
    if (Image[1]) Image[1]->LoadFile(st_.FilePath(stem + QStringLiteral("2.bmp")));
}

void ImagePrintWindow::labs_Click() {
    if (kind_ == ImagePrintKind::Single) return;
    label1[14]->setVisible(ImagePrintFancyShape(st_));
    const bool hide = labs->text() == QLatin1String("No &labels");
    labs->setText(hide ? QStringLiteral("&labels") : QStringLiteral("No &labels"));
    // Hiding takes all 15 boxes, showing only the first 14: box 14 depends on the stone's shape
    // and was set above.
    for (int i = 0; i < (hide ? 15 : 14); ++i) label1[i]->setVisible(!hide);
}

void ImagePrintWindow::scrl_Click() {
    const bool show = scrl->text() == QLatin1String("&Magnify");
    scrl->setText(show ? QStringLiteral("No &Magnify") : QStringLiteral("&Magnify"));
    if (show) ShowMagnification();
    HScroll1->setVisible(show);
    labl[0]->setVisible(show);
}

void ImagePrintWindow::automag_Click() {
    // The check mark has already moved: the new mode shows at the next layout.
    View.AutoMagnify = automag->isChecked();
    // Stored inverted, 1 for the free layout, which is how LoadImagePrintView reads this value.
    st_.reports.ImageLayouts[static_cast<int>(kind_)][10] = View.AutoMagnify ? 0 : 1;
}

void ImagePrintWindow::HScroll1_Change(int value) {
    View.Magnification[View.Selected] = value / 100.0f;
    SetText(labl[0], MagnificationText(View.Magnification[View.Selected]));
    Arrange();
}

void ImagePrintWindow::Print() {
    // Remembered before the controls are hidden for the page, so that a failed printout can
    // restore the bar as it was.
    const bool scrollShown = HScroll1->isVisible();
    Command1->hide();
    HScroll1->hide();
    const PrintOutcome out = PrintWindowPage(st_, Sheet, Caption, objectName());
    HScroll1->show();
    // Nothing printed (the operator was told why): the window stays for another try.
    if (out.Result != PrinterResult::Printed) {
        Command1->show();
        HScroll1->setVisible(scrollShown);
        return;
    }
    close();
}

// Unload needs the window's geometry and View, so it goes first. Release gives the window up, and
// nothing here touches a member after it.
void ImagePrintWindow::closeEvent(QCloseEvent* e) {
    Unload();
    e->accept();
    Release();
}

// The height follows from the width, so a height dragged by itself is set back.
void ImagePrintWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    Arrange();
}

// Load arranges only when it changes the scroll value; showing makes sure of a layout when that
// value stayed at 100.
void ImagePrintWindow::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    Arrange();
}

bool ImagePrintWindow::eventFilter(QObject* o, QEvent* e) {
    const bool onSheet = o == Sheet;
    const bool onPicture0 = o == Image[0];
    if (o == Image[1] && e->type() >= QEvent::MouseButtonPress && e->type() <= QEvent::MouseMove)
        return true;  // the side picture of imagform does not react to the mouse
    if (!onSheet && !onPicture0) return QMainWindow::eventFilter(o, e);
    // Paint, resize and other events that are not mouse events go on to the base class.
    auto* m = dynamic_cast<QMouseEvent*>(e);
    if (!m) return QMainWindow::eventFilter(o, e);
    const QPoint at = m->position().toPoint();
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (!Dragging) {
            // Measured in the pressed widget's own coordinates. A press 50 pixels into picture 0
            // stores 750 twips; with the pointer later at 200 on the sheet, the left edge goes to
            // 3000 - 750 = 2250. A second button pressed during a drag keeps the first point.
            Grab = Twips(at);
            Dragging = true;
        }
        // The right button on the window itself puts the selected picture back.
        if (onSheet && m->button() == Qt::RightButton) MovePicture(View.Selected, QPoint(0, 1080));
        return true;
    case QEvent::MouseMove: {
        if (!Dragging) return true;
        // Only a move over the bare window drags; over a picture or a control it does nothing.
        const QPoint onWindow = onSheet ? at : Image[0]->mapTo(Sheet, at);
        // Hidden children do not count for childAt, so a hidden scroll bar or label does not block
        // the drag.
        if (Sheet->childAt(onWindow)) return true;
        MovePicture(View.Selected, Twips(onWindow) - Grab);
        return true;
    }
    case QEvent::MouseButtonRelease: Dragging = false; return true;
    default: return QMainWindow::eventFilter(o, e);
    }
}

// ---- The two windows ----

imagform::imagform(Station& st) : ImagePrintWindow(st, ImagePrintKind::Form, QStringLiteral("imagform")) {}

// Releases only if the station still holds this very window, so one that has been replaced cannot
// release its successor. Each class has its own version because the station finds windows by type.
void imagform::Release() {
    if (st_.windows.Find<imagform>() == this) st_.windows.Release<imagform>();
}

imagfor1::imagfor1(Station& st) : ImagePrintWindow(st, ImagePrintKind::Single, QStringLiteral("imagfor1")) {}

void imagfor1::Release() {
    if (st_.windows.Find<imagfor1>() == this) st_.windows.Release<imagfor1>();
}

// ---- Opening ----

namespace {

// The window unloaded when it is open, then loaded afresh and shown.
template <class W>
void OpenImagePrint(Station& st) {
    if (W* open = st.windows.Find<W>()) {
        // Saves the old window's layout before it goes, so that the Load below starts from the
        // place the operator left.
        open->Unload();
        st.windows.Release<W>();
    }
    W& w = st.windows.Get<W>(st);
    w.Load();
    w.show();
    w.raise();
    w.activateWindow();
}

}  // namespace

void ShowImageForm(Station& st) { OpenImagePrint<imagform>(st); }

void ShowSingleImagePrint(Station& st) { OpenImagePrint<imagfor1>(st); }
