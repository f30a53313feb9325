// The price calculator's commands: pricing as the operator changes the boxes and lists, and the
// tree of roots, plans and sub plans in which priced stones are collected.
#include <algorithm>

#include "base/numeric.h"
#include "definitions/pricing_services.h"

namespace {

// The calculator's state lives in the station, so it outlasts any single command.
PriceCalculatorState& Price(Station& st) { return st.definitions.Price; }

// The colour check of a click of Color: a colour outside the remembered range reads the
// discount file again.
void ColourCheck(Station& st) {
    auto& P = Price(st);
    if (P.Colours.Selected < P.ColourRangeStart || P.Colours.Selected > P.ColourRangeEnd) ReadDiscount(st);
}

// An index outside the list means no choice, stored as -1.
void Select(PriceChoice& list, int index) {
    list.Selected = index >= 0 && index < list.Entries.size() ? index : -1;
}

// The node of the key and the list that holds it.
struct Found {
    // These point into the tree's vectors. Adding to or erasing from such a vector can leave them
    // dangling, so callers copy what they need first or search again.
    PriceNode* Node = nullptr;
    PriceNode* Parent = nullptr;
    std::vector<PriceNode>* Siblings = nullptr;
};

Found FindIn(std::vector<PriceNode>& nodes, PriceNode* parent, const QString& key) {
    for (PriceNode& n : nodes) {
        // The search goes depth first, and a root has no parent. Keys grow with the level, as in
        // "ROOT1", "ROOT1P2" and "ROOT1P2D3".
        if (n.Key == key) return {&n, parent, &nodes};
        if (Found f = FindIn(n.Children, &n, key); f.Node) return f;
    }
    return {};
}

Found Find(Station& st, const QString& key) {
    // CurrentNode and HeldNode are emptied when nothing is chosen or held, so an empty key finds
    // nothing.
    if (key.isEmpty()) return {};
    return FindIn(Price(st).Roots, nullptr, key);
}

bool IsPlan(const PriceNode* n) { return n && n->Kind == PriceNodeKind::Plan; }
bool IsSubPlan(const PriceNode* n) { return n && n->Kind == PriceNodeKind::SubPlan; }

// The shape entry's name, as the sub plans show it.
QString EntryName(Station& st) { return Price(st).Shapes.SelectedText(); }

// A plan's text for its totals.
void RewritePlan(PriceNode& plan) {
    // The text repeats the totals, so it must be rewritten whenever the plan's weight or price
    // changes.
    plan.Text = PriceNodeText(QStringLiteral("Plan %1").arg(plan.Number), num::GeneralText(plan.Weight),
                              num::GeneralText(plan.Price));
}

// SetIMAGE1: the image that follows the plan's number of sub plans.
void SetImageByCount(PriceNode& plan) {
    plan.Image = plan.Children.size() >= 2 ? QStringLiteral("plans") : QStringLiteral("plan");
}

// A new sub plan of the plan: the next D number after the largest one it has.
PriceNode& AddSubPlan(PriceNode& plan, const QString& text, double weight, double price) {
    // Gaps are not filled: with D1 and D3 present the next is D4, so a new key cannot match one
    // still in the plan.
    int next = 1;
    for (const PriceNode& s : plan.Children) next = std::max(next, s.Number + 1);
    PriceNode sub;
    sub.Kind = PriceNodeKind::SubPlan;
    sub.Key = plan.Key + "D" + QString::number(next);
    sub.Text = text;
    sub.Image = QStringLiteral("diam");
    sub.Weight = weight;
    sub.Price = price;
    sub.Number = next;
    plan.Children.push_back(sub);
    // The reference holds only until the plan's children change again.
    return plan.Children.back();
}

// Takes a sub plan out of its plan: the plan loses its weight and price (SetIMAGE2).
void RemoveSubPlan(PriceNode& plan, const QString& key) {
    auto it = std::find_if(plan.Children.begin(), plan.Children.end(),
                           [&](const PriceNode& n) { return n.Key == key; });
    if (it == plan.Children.end()) return;
    plan.Weight -= it->Weight;
    plan.Price -= it->Price;
    RewritePlan(plan);
    // The sub plan is still counted here, so three children now mean two after the erase, the same
    // limit as in SetImageByCount. The erase comes last because the totals above still read the
    // node.
    plan.Image = plan.Children.size() >= 3 ? QStringLiteral("plans") : QStringLiteral("plan");
    plan.Children.erase(it);
}

// What the boxes give a new node: total not empty and not 0.
bool TotalGiven(Station& st) {
    const auto& P = Price(st);
    return !P.Total.isEmpty() && num::ReadNumber(P.Total) != 0;
}

}  // namespace

// ---- Pricing ----

void LoadPriceCalculator(Station& st) {
    auto& P = Price(st);
    // Everything from an earlier session is dropped, the tree and the held node included.
    P = PriceCalculatorState{};
    P.Loaded = true;
    P.Weight = st.stonemodel.Panel.At(QStringLiteral("ScWeight"));
    PriceFile(st);
    // The shape list is looked at only after PriceFile has run. With no entries, no shape is
    // chosen, but the discount and the price are still worked out below.
    if (!P.Shapes.Entries.isEmpty()) PriceShapeChosen(st, 0);
    ReadDiscount(st);
    GetDPrice(st);
    // Matches the "ROOT1" made here, so PriceNewRoot goes on with "ROOT2".
    P.RootCounter = 1;
    PriceNode root;
    root.Kind = PriceNodeKind::Root;
    root.Key = root.Text = QStringLiteral("ROOT1");
    root.Image = QStringLiteral("rough");
    P.Roots.push_back(root);
    P.CurrentRoot = root.Key;
    P.Steps.Selected = 0;
}

void PriceShapeChosen(Station& st, int index) {
    Select(Price(st).Shapes, index);
    ReadPrice(st);
    // Another entry has its own discount file.
    ReadDiscount(st);
    GetDPrice(st);
}

void PriceWeightEdited(Station& st, const QString& text) {
    auto& P = Price(st);
    P.Weight = text;
    // A weight that reads as 0 is stored, but the earlier prices stay as they are. An empty box
    // does not stop here and is priced.
    if (!text.isEmpty() && num::ReadNumber(text) == 0) return;
    ReadPrice(st);
    ReadDiscount(st);
    ColourCheck(st);
    GetDPrice(st);
}

void PriceWeightStep(Station& st, bool up) {
    auto& P = Price(st);
    const double step = num::ReadNumber(P.Steps.SelectedText());
    const double w = num::ReadNumber(P.Weight);
    QString text;
    if (up)
        text = num::GeneralText(w + step);
    else
        text = w - step < 0 ? QStringLiteral("0") : num::GeneralText(w - step);
    // At most seven characters go into the weight box, and the price is worked out from this
    // shortened text.
    PriceWeightEdited(st, text.left(7));
}

void PriceStepChosen(Station& st, int index) { Select(Price(st).Steps, index); }

void PriceColourChosen(Station& st, int index) {
    Select(Price(st).Colours, index);
    // Must come before GetDPrice, so that a colour outside the range has had its discounts read
    // again.
    ColourCheck(st);
    GetDPrice(st);
}

void PriceClarityChosen(Station& st, int index) {
    Select(Price(st).Clarities, index);
    GetDPrice(st);
}

void PriceCutClassChosen(Station& st, int index) {
    Select(Price(st).CutClasses, index);
    GetDPrice(st);
}

void PriceManualEdited(Station& st, const QString& pricePerCarat, const QString& discount) {
    auto& P = Price(st);
    P.PricePerCarat = pricePerCarat;
    P.Discount = discount;
    // The discount is a percentage: 5000 per carat at 1.2 carats is 6000, and a discount of 10
    // leaves a total of 5400.
    const double t = num::ReadNumber(P.PricePerCarat) * num::ReadNumber(P.Weight);
    P.Total = num::GeneralText(t - t * num::ReadNumber(P.Discount) / 100);
}

// ---- The tree ----

PriceNode* FindPriceNode(Station& st, const QString& key) { return Find(st, key).Node; }

QString PriceNodeText(const QString& name, const QString& weight, const QString& price) {
    return name + "(" + weight + " ct,$" + price + ")";
}

void PriceNewPlan(Station& st) {
    auto& P = Price(st);
    if (!TotalGiven(st) || P.Roots.empty()) return;
    PriceNode* root = FindPriceNode(st, P.CurrentRoot);
    if (!root || root->Kind != PriceNodeKind::Root) return;
    // Counts on from the last plan, not from the number of plans. With plans 1 and 3 the next is
    // 4; once plan 3 is deleted, it is 2.
    const int k = root->Children.empty() ? 1 : root->Children.back().Number + 1;
    PriceNode plan;
    plan.Kind = PriceNodeKind::Plan;
    plan.Key = root->Key + "P" + QString::number(k);
    plan.Number = k;
    plan.Text = PriceNodeText(QStringLiteral("Plan %1").arg(k), P.Weight, P.Total);
    plan.Image = QStringLiteral("plan");
    plan.Weight = num::ReadNumber(P.Weight);
    plan.Price = num::ReadNumber(P.Total);
    // A new plan starts with one sub plan holding its whole weight and price. It is complete
    // before it is copied into the root, and its totals are already set, so they are not added
    // again.
    AddSubPlan(plan, PriceNodeText(EntryName(st), P.Weight, P.Total), plan.Weight, plan.Price);
    root->Children.push_back(plan);
}

void PriceAddSubPlan(Station& st) {
    auto& P = Price(st);
    PriceNode* plan = FindPriceNode(st, P.CurrentNode);
    // Works only while a plan itself is chosen; with a root or a sub plan chosen nothing happens.
    if (!IsPlan(plan) || !TotalGiven(st)) return;
    const double w = num::ReadNumber(P.Weight), price = num::ReadNumber(P.Total);
    AddSubPlan(*plan, PriceNodeText(EntryName(st), P.Weight, P.Total), w, price);
    plan->Weight += w;
    plan->Price += price;
    RewritePlan(*plan);
    SetImageByCount(*plan);
}

void PriceCopy(Station& st) {
    auto& P = Price(st);
    if (!IsSubPlan(FindPriceNode(st, P.CurrentNode))) return;
    // Only the key is held, not the content, so a paste takes the sub plan as it is at that moment
    // and does nothing if it has been deleted.
    P.HeldNode = P.CurrentNode;
    P.HeldForCut = false;
}

void PriceCut(Station& st) {
    auto& P = Price(st);
    if (!IsSubPlan(FindPriceNode(st, P.CurrentNode))) return;
    P.HeldNode = P.CurrentNode;
    // The sub plan stays in its plan until the paste; cutting alone changes nothing in the tree.
    P.HeldForCut = true;
}

void PricePaste(Station& st) {
    auto& P = Price(st);
    const Found held = Find(st, P.HeldNode);
    PriceNode* plan = FindPriceNode(st, P.CurrentNode);
    if (!held.Node || !IsPlan(plan)) return;
    // Copied with its plan's key before the insertion: when the target is the sub plan's own plan,
    // AddSubPlan may move the very vector that held.Node points into.
    const PriceNode copy = *held.Node;
    const QString heldPlanKey = held.Parent ? held.Parent->Key : QString();
    AddSubPlan(*plan, copy.Text, copy.Weight, copy.Price);
    plan->Weight += copy.Weight;
    plan->Price += copy.Price;
    RewritePlan(*plan);
    SetImageByCount(*plan);
    // A copied sub plan stays held and can be pasted again, while a cut one is released after its
    // first paste.
    if (!P.HeldForCut) return;
    // The new sub plan is added before the old one is taken out. Within one plan it thus gets a
    // new number, and the plan's totals end where they began.
    if (PriceNode* from = FindPriceNode(st, heldPlanKey)) RemoveSubPlan(*from, copy.Key);
    P.HeldNode.clear();
    P.HeldForCut = false;
}

void PriceUpdate(Station& st) {
    auto& P = Price(st);
    const Found f = Find(st, P.CurrentNode);
    if (!IsSubPlan(f.Node) || !f.Parent) return;
    f.Node->Text = PriceNodeText(EntryName(st), P.Weight, P.Total);
    f.Node->Weight = num::ReadNumber(P.Weight);
    f.Node->Price = num::ReadNumber(P.Total);
    PriceNode& plan = *f.Parent;
    // The totals are summed anew from the sub plans, so the old values of the changed one need not
    // be subtracted.
    plan.Weight = plan.Price = 0;
    for (const PriceNode& s : plan.Children) {
        plan.Weight += s.Weight;
        plan.Price += s.Price;
    }
    RewritePlan(plan);
    SetImageByCount(plan);
}

void PriceDeleteNode(Station& st) {
    auto& P = Price(st);
    const Found f = Find(st, P.CurrentNode);
    if (IsPlan(f.Node)) {
        // A copy, because erasing moves the nodes while the key is still being compared.
        const QString key = f.Node->Key;
        std::erase_if(*f.Siblings, [&](const PriceNode& n) { return n.Key == key; });
    } else if (IsSubPlan(f.Node) && f.Parent) {
        // Only this way lowers the plan's totals; a plan deleted above takes its sub plans with
        // it, and a root keeps no totals to correct.
        RemoveSubPlan(*f.Parent, f.Node->Key);
    } else {
        return;
    }
    // The chosen node is gone, so later commands find nothing until another is chosen.
    P.CurrentNode.clear();
}

void PriceNewRoot(Station& st) {
    auto& P = Price(st);
    // The counter does not go back while a root remains, so a deleted root's name is not given to
    // a new one.
    ++P.RootCounter;
    PriceNode root;
    root.Kind = PriceNodeKind::Root;
    root.Key = root.Text = QStringLiteral("ROOT%1").arg(P.RootCounter);
    root.Image = QStringLiteral("rough");
    P.Roots.push_back(root);
    P.CurrentRoot = root.Key;
    // Only the sole root becomes the chosen node too; otherwise the operator's choice in the tree
    // stays.
    if (P.Roots.size() == 1) P.CurrentNode = root.Key;
}

void PriceDeleteRoot(Station& st) {
    auto& P = Price(st);
    // A copy, since CurrentNode is cleared below.
    const QString key = P.CurrentNode;
    PriceNode* root = FindPriceNode(st, key);
    if (!root || root->Kind != PriceNodeKind::Root) return;
    std::erase_if(P.Roots, [&](const PriceNode& n) { return n.Key == key; });
    P.CurrentNode.clear();
    if (P.Roots.empty()) {
        // With the tree empty the numbering starts over, and the next root is "ROOT1".
        P.RootCounter = 0;
        P.CurrentRoot.clear();
    } else {
        P.CurrentRoot = P.Roots.front().Key;
    }
}

void RankRootPlans(Station& st) {
    PriceNode* root = FindPriceNode(st, Price(st).CurrentNode);
    if (!root || root->Children.empty()) return;
    struct Rank {
        double Price;
        // Points into the root's children, which are not added to or removed while the ranking
        // runs.
        PriceNode* Plan;
    };
    std::vector<Rank> list;
    for (PriceNode& plan : root->Children) {
        // Clears the "good" and "bad" marks of an earlier ranking before new ones are set.
        SetImageByCount(plan);
        list.push_back({num::Nearest(plan.Price), &plan});
    }
    // A closing entry without a plan. Plans at or above zero sort before it, since only a strictly
    // larger price is moved forward.
    list.push_back({0, nullptr});
    // The exchange sort, dearest first.
    for (size_t i = 0; i + 1 < list.size(); ++i)
        for (size_t j = i; j < list.size(); ++j)
            if (list[j].Price > list[i].Price) std::swap(list[i], list[j]);
    if (list[0].Plan) list[0].Plan->Image = QStringLiteral("good");
    // The cheapest plan, unless it is the only one (it stays "good").
    const size_t cheapest = list.size() - 2;
    // The closing entry makes the last plan size - 2. Prices 5000, 7000 and 3000 sort to 7000,
    // 5000, 3000, 0, so index 2, the 3000 plan, becomes "bad". A single plan gives index 0 and is
    // skipped.
    if (cheapest > 0 && list[cheapest].Plan) list[cheapest].Plan->Image = QStringLiteral("bad");
}
