#pragma once
// Pricing: the price list files and their lookup, and the price calculator's commands. Every
// routine works on st.definitions.Price; the window FrmPrice shows that state.
#include <QString>
#include <QStringList>

#include "core/station.h"

// ---- Price list files ----
// Blanks and tabs become "#", runs of "#" one "#", and the text ends with "#".
QString RemoveSpace(const QString& text);
// The words of a squeezed text, cut at each "#" (a leading "#" gives an empty first word).
QStringList SqueezedWords(const QString& squeezed);
// Clears the list and adds the words of a squeezed text, empty words included.
void FillDataCombo(const QString& squeezed, PriceChoice& list);
// Row 0 of the grid from a header line: one column per word after the empty cell (0, 0).
void SetClarityList(const QString& line, PriceGrid& grid);
// A row of the grid from a row line: word k in column k; extra words dropped, missing ones empty.
void SetColorPrice(const QString& line, PriceGrid& grid);
// The cell of the grid for the selected entries of the row and column lists (labels are names or
// ranges "X-Y" of the lists); row or column 0 where no label matches.
QString GetCellData(const PriceGrid& grid, const PriceChoice& rows, const PriceChoice& columns);
// The lines of a price file as the item reader gives them (an empty line gives an empty item).
bool ReadPriceItems(const QString& path, QStringList& items, QString* error = nullptr);
// The path of a file that "Price\Price.txt" names: "\" as "/", relative to the program folder.
// Empty, with the reason, for an empty name, an absolute name or one that climbs out with "..".
QString PriceFilePath(const Station& st, const QString& name, QString* problem);

// Reads "Price\Price.txt": the colour and clarity lists and the price-list entries (the shape
// list gets their names, none selected).
void PriceFile(Station& st);
// Loads the block of the selected entry's price list that holds the weight: multiplier and price
// grid. A weight in no block, or a file that cannot be read, leaves grid and multiplier empty.
void ReadPrice(Station& st);
// Fills the cut-class list and loads the discount block for the weight and the selected colour.
void ReadDiscount(Station& st);
// Sets the discount, price-per-carat and total boxes from the grids and the selections.
void GetDPrice(Station& st);

// ---- The calculator's commands (what its controls do) ----
// Loads the calculator afresh: the side panel's weight, the index, the first entry priced, the
// root ROOT1.
void LoadPriceCalculator(Station& st);
void PriceShapeChosen(Station& st, int index);
void PriceWeightEdited(Station& st, const QString& text);
// The spin buttons: the weight by one step of CmbSteps up or down (not below 0).
void PriceWeightStep(Station& st, bool up);
void PriceStepChosen(Station& st, int index);
void PriceColourChosen(Station& st, int index);
void PriceClarityChosen(Station& st, int index);
void PriceCutClassChosen(Station& st, int index);
// A price per carat or a discount typed by the operator: the total, not rounded.
void PriceManualEdited(Station& st, const QString& pricePerCarat, const QString& discount);

// ---- The tree ----
// The node of the key, or null.
PriceNode* FindPriceNode(Station& st, const QString& key);
// "Plan " k "(" weight " ct,$" price ")" and the like: a node's text for its numbers.
QString PriceNodeText(const QString& name, const QString& weight, const QString& price);
void PriceNewPlan(Station& st);     // BtnADD
void PriceAddSubPlan(Station& st);  // BtnSubPlans, "Add"
void PriceCopy(Station& st);        // "Copy"
void PriceCut(Station& st);         // "Cut"
void PricePaste(Station& st);       // "Paste"
void PriceUpdate(Station& st);      // "Update"
void PriceDeleteNode(Station& st);  // "Delete" of "Plans"
void PriceNewRoot(Station& st);     // "New Root"
void PriceDeleteRoot(Station& st);  // "Delete" of "Option"
void RankRootPlans(Station& st);    // "Make Soft"

// The price calculator FrmPrice: loaded on first use (and after "X"), then shown again as it was.
void ShowPriceCalculator(Station& st);
