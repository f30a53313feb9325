#pragma once
// The price calculator: a borderless window over st.definitions.Price. Each control hands the
// operator's change to a pricing command and then shows the state again.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include "definitions/pricing_services.h"

class FrmPrice : public QWidget {
    Q_OBJECT
public:
    explicit FrmPrice(Station& st);

    QComboBox* CmdShape = nullptr;
    QLineEdit* TxtWgt = nullptr;
    QWidget* UpDown = nullptr;  // its arrows: UpDown_up, UpDown_down
    QToolButton* UpDownUp = nullptr;
    QToolButton* UpDownDown = nullptr;
    QComboBox* CmbSteps = nullptr;
    QComboBox* Color = nullptr;
    QComboBox* Clarity = nullptr;
    QComboBox* CutClass = nullptr;
    QLineEdit* TxtPPC = nullptr;
    QLineEdit* TxtDISC = nullptr;
    QLineEdit* TxtWithDisc = nullptr;
    QPushButton* BtnADD = nullptr;
    QPushButton* BtnSubPlans = nullptr;
    QTreeWidget* Tree = nullptr;
    QPushButton* Command1 = nullptr;  // "X"
    QPushButton* Command2 = nullptr;  // "--"
    QCheckBox* CHKFix = nullptr;      // hidden
    QMenu* MnuPlans = nullptr;
    QAction *MnuAdd = nullptr, *MnuCopy = nullptr, *MnuCut = nullptr, *MnuPaste = nullptr,
            *MnuUpdate = nullptr, *MnuDelete = nullptr;
    QMenu* MnuOption = nullptr;
    QAction *MnuNewRoot = nullptr, *MnuOpnSort = nullptr, *MnuOpnDelete = nullptr;

    // Shows the state in the controls.
    void Refresh();
    // A button released over the tree at pos (viewport coordinates): current node, current root,
    // and the pop-up menu of the node.
    void TreeReleased(Qt::MouseButton button, const QPoint& pos);
    // The tree item of a node key, or null.
    QTreeWidgetItem* ItemOf(const QString& key) const;
    // The icon of an image of ImgList ("rough", "plan", ...).
    static QIcon ImgList(const QString& image);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Run(void (*command)(Station&));
    void FillCombo(QComboBox* box, const PriceChoice& list);
    void Unload();

    Station& st_;
};
