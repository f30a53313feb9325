#pragma once
// The image print windows "Image Print": imagform (the top and side pictures under the value
// labels) and imagfor1 (the side picture alone). The operator magnifies and drags the pictures,
// hides the labels, loads the stone's own pictures and prints the window. What they compute is
// in image_print.h.
#include <QAction>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollBar>
#include <array>

#include "reports/image_print.h"

// A picture stretched over its box; an empty one shows the window behind it.
class ImagePicture : public QWidget {
    Q_OBJECT
public:
    ImagePicture(QWidget* parent, const QString& name);
    QImage Picture;
    // Loads a picture file; false (and the picture kept) when there is no such file.
    bool LoadFile(const QString& path);

protected:
    void paintEvent(QPaintEvent*) override;
};

class ImagePrintWindow : public QMainWindow {
    Q_OBJECT
public:
    ImagePrintWindow(Station& st, ImagePrintKind kind, const QString& name);

    QWidget* Sheet = nullptr;  // the window's inside, which prints
    QPushButton* Command1 = nullptr;
    QScrollBar* HScroll1 = nullptr;
    std::array<QLineEdit*, 1> labl{};
    std::array<QLineEdit*, 15> label1{};   // imagform only
    std::array<ImagePicture*, 2> Image{};  // Image0, Image1 (imagform only)
    QAction* sel = nullptr;                // "&Select-0" / "&Select-1"
    QAction* save = nullptr;
    QAction* load = nullptr;
    QAction* labs = nullptr;     // "No &labels" / "&labels"
    QAction* scrl = nullptr;     // "&Magnify" / "No &Magnify"
    QAction* automag = nullptr;  // "&Auto-Magnify"
    QAction* refr = nullptr;     // "E&xit" of the File menu
    QAction* pro = nullptr;      // "&Print"
    QAction* ext = nullptr;      // "E&xit"

    ImagePrintView View;
    bool Dragging = false;
    QPoint Grab;  // twips

    // The load: layout values, pictures, magnifications, labels.
    void Load();
    // The layout after a size or magnification change.
    void Arrange();
    // Writes the layout file (once).
    void Unload();

    void sel_Click();
    void load_Click();
    void labs_Click();
    void scrl_Click();
    void automag_Click();
    void HScroll1_Change(int value);
    // "&Print" and "PRINT": the window's inside on the printer, then the window goes.
    void Print();

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    // Lets the window go from the station's registry.
    virtual void Release() = 0;

    Station& st_;
    ImagePrintKind kind_;

private:
    void MovePicture(int k, QPoint twips);
    void ShowSelected();
    // The magnification of the selected picture on the scroll bar and in labl(0).
    void ShowMagnification();
    bool unloaded_ = false;
    bool arranging_ = false;
};

class imagform : public ImagePrintWindow {
    Q_OBJECT
public:
    explicit imagform(Station& st);

protected:
    void Release() override;
};

class imagfor1 : public ImagePrintWindow {
    Q_OBJECT
public:
    explicit imagfor1(Station& st);

protected:
    void Release() override;
};
