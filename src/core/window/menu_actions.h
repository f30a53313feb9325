#pragma once
// The about box, and the actions of the main window's menus that need no window of their own.
#include <QDialog>
#include <QString>

class Station;
class QLabel;
class QLineEdit;

class abou : public QDialog {
    Q_OBJECT
public:
    explicit abou(Station& st, QWidget* parent = nullptr);
    QLabel* VerDetails = nullptr;
    QLineEdit* Text5 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    Station& st_;
};

void ShowAboutBox(Station& st);
// Help batch files, calculator and editor.
void RunHelpBatch(Station& st, const QString& name);
void RunCalculator(Station& st);
void RunTextEditor(Station& st);
// Commands for an overlay video device: there is none, the answer is always empty.
QString MciCommand(const QString& command);
// Copies the whole screen, with the main window shown (made if need be), to the clipboard; false
// when the desktop gave no picture of it.
bool GrabScreen(Station& st);
