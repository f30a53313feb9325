// The Entry Window's boxes as the identity check reads them.
#include <gtest/gtest.h>

#include "records/records_services.h"
#include "test_support.h"

// Kapan is box 4 and Lot is box 5. A box of blanks counts as empty, while blanks around or inside
// real text, as in " L 1", still leave it entered.
TEST(EntryBoxes, IdentityNeedsBothKapanAndLot) {
    struct Case {
        const char* Kapan;
        const char* Lot;
        bool Entered;
    } const cases[] = {
        {"", "", false},      {"K1", "", false},  {"", "L1", false},      {"   ", "L1", false},
        {"K1", "   ", false}, {"K1", "L1", true}, {" K1 ", " L 1", true},
    };
    // Each case gets its own station, so no box text carries over.
    for (const Case& c : cases) {
        TestStation ts(false);
        ts->records.Entry.TxtEntries[4] = c.Kapan;
        ts->records.Entry.TxtEntries[5] = c.Lot;
        EXPECT_EQ(StoneIdentityEntered(*ts), c.Entered) << '"' << c.Kapan << "\" \"" << c.Lot << '"';
    }
}
