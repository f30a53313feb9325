#pragma once
// The price calculator's state: its lists, grids and boxes, and the tree of priced stones. The
// window FrmPrice shows it; the price routines and the tree commands work on it.
#include <QString>
#include <QStringList>
#include <set>
#include <vector>

// A drop-down list: its entries in order and the selected position (-1: none).
struct PriceChoice {
    QStringList Entries;
    int Selected = -1;
    bool HasSelection() const { return Selected >= 0 && Selected < Entries.size(); }
    QString SelectedText() const { return HasSelection() ? Entries[Selected] : QString(); }
    void Clear() {
        Entries.clear();
        Selected = -1;
    }
};

// A price-list entry of "Price\Price.txt".
struct PriceListEntry {
    QString Name;
    QString PriceFile;
    QString DiscountFile;  // "#": none
};

// A grid of text cells: row 0 holds the column labels, column 0 the row labels.
using PriceGrid = std::vector<QStringList>;

enum class PriceNodeKind { Root, Plan, SubPlan };

// A node of the tree. Weight and price are kept as numbers; the text only shows them.
struct PriceNode {
    PriceNodeKind Kind = PriceNodeKind::Root;
    QString Key;
    QString Text;
    QString Image;  // "rough", "plan", "plans", "good", "bad", "diam"
    double Weight = 0, Price = 0;
    int Number = 0;  // a plan's k, a sub plan's D number
    std::vector<PriceNode> Children;
};

struct PriceCalculatorState {
    bool Loaded = false;
    // The lists.
    PriceChoice Shapes;  // CmdShape: the entry names
    std::vector<PriceListEntry> ListEntries;
    PriceChoice Colours, Clarities, CutClasses;
    PriceChoice Steps{{"0.1", "1", "0.01"}, 0};  // CmbSteps
    // The boxes.
    QString Weight;         // TxtWgt
    QString PricePerCarat;  // TxtPPC
    QString Discount;       // TxtDISC
    QString Total;          // TxtWithDisc
    QString Multiplier;     // TxtMagnify
    // MSF and MSFD.
    PriceGrid PriceCells, DiscountCells;
    // Colour positions of the last discount block that held the weight.
    int ColourRangeStart = 0, ColourRangeEnd = 0;

    // The tree: roots in order, the root counter, the current root (CMBProjects' text), the
    // current node and the node held for Paste.
    std::vector<PriceNode> Roots;
    int RootCounter = 0;
    QString CurrentRoot;
    QString CurrentNode;
    QString HeldNode;
    bool HeldForCut = false;

    // What the operator was told about the price files since the window was loaded, so that a
    // file that cannot be read is named once, not at every change of the weight.
    std::set<QString> ToldProblems;
};
