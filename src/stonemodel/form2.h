#pragma once
// The emerald parameters dialog "Emarald Parameters": the eight step values, stepped with the
// mouse and the keys and checked for a consistent centre step.
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <array>

#include "stonemodel/emerald_parameters.h"

class Station;

class Form2 : public QMainWindow {
    Q_OBJECT
public:
    explicit Form2(Station& st);

    std::array<QLabel*, 8> text2{};          // the shown values, objectName "text2_<n>"
    std::array<QLineEdit*, 8> Text1{};       // hidden focus boxes, objectName "Text1_<n>"
    std::array<QPushButton*, 2> Command1{};  // hidden "&Load", "&Save"

    int Selected() const { return selected_; }
    const EmeraldValues& Values() const { return values_; }
    // A left (+1) or right (-1) click on value i.
    void StepValue(int i, int direction);
    void Load();  // "&Load"
    void Save();  // "&Save"

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void ShowValues();
    void Select(int i);
    void KeyOn(int i, QKeyEvent* k);

    Station& st_;
    EmeraldValues values_{};
    int selected_ = 0;
    bool edited_ = false;
};
