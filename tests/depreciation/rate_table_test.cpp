/*
 * Checks RateRow against the statutory rate tables in two ways: against a few rows typed in here
 * from the ordinance, and against every row of the CSV rate file, read with a parser of its own.
 * Each call takes a regime constant and a useful life and returns a TSyokyakuRitu whose rate
 * fields are compared one by one. The old and 250 % regimes are expected to give identical rows.
 * Lives outside the file must come back with no rates.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "depreciation/rate_table.h"

namespace zr::depreciation {
namespace {

// Telling rows of the statutory tables (耐用年数省令 別表第七–第十), typed here
// from the ordinance, independently of the rate file the build reads.
struct Telling {
    int life;
    double straight;
    // Each regime group is compared, in this order, with Teiritu, Kaitei and Hosyou. For life 2
    // the revised and guaranteed entries are 0 in both groups.
    double db250, rev250, gua250;
    double db200, rev200, gua200;
    double oldStraight, oldDeclining;
};

const Telling kTelling[] = {
    {2, 0.500, 1.000, 0, 0, 1.000, 0, 0, 0.500, 0.684},
    {3, 0.334, 0.833, 1.000, 0.02789, 0.667, 1.000, 0.11089, 0.333, 0.536},
    {5, 0.200, 0.500, 1.000, 0.06249, 0.400, 0.500, 0.10800, 0.200, 0.369},
    {10, 0.100, 0.250, 0.334, 0.04448, 0.200, 0.250, 0.06552, 0.100, 0.206},
    {20, 0.050, 0.125, 0.143, 0.02517, 0.100, 0.112, 0.03486, 0.050, 0.109},
    {50, 0.020, 0.050, 0.053, 0.01072, 0.040, 0.042, 0.01440, 0.020, 0.045},
    {100, 0.010, 0.025, 0.026, 0.00546, 0.020, 0.020, 0.00742, 0.010, 0.023},
};

TEST(RateTable, TellingRowsOfBothTables) {
    for (const Telling& t : kTelling) {
        // Tags each failure with the life of the row that produced it.
        SCOPED_TRACE(t.life);
        // The old and 250 % regimes read the 250 % table.
        for (int regime : {kRegimeOld, kRegime250}) {
            const TSyokyakuRitu r = RateRow(regime, t.life);
            EXPECT_EQ(r.Life, t.life);
            EXPECT_DOUBLE_EQ(r.Teigaku, t.straight);
            EXPECT_DOUBLE_EQ(r.Teiritu, t.db250);
            EXPECT_DOUBLE_EQ(r.Kaitei, t.rev250);
            EXPECT_DOUBLE_EQ(r.Hosyou, t.gua250);
            EXPECT_DOUBLE_EQ(r.KyuTeigaku, t.oldStraight);
            EXPECT_DOUBLE_EQ(r.KyuTeiritu, t.oldDeclining);
        }
        // Only the three 200 % columns differ from the 250 % row; Life is not checked for this
        // regime.
        const TSyokyakuRitu r = RateRow(kRegime200, t.life);
        EXPECT_DOUBLE_EQ(r.Teigaku, t.straight);
        EXPECT_DOUBLE_EQ(r.Teiritu, t.db200);
        EXPECT_DOUBLE_EQ(r.Kaitei, t.rev200);
        EXPECT_DOUBLE_EQ(r.Hosyou, t.gua200);
        EXPECT_DOUBLE_EQ(r.KyuTeigaku, t.oldStraight);
        EXPECT_DOUBLE_EQ(r.KyuTeiritu, t.oldDeclining);
    }
}

TEST(RateTable, LivesOutsideTheOrdinanceHaveNoRates) {
    for (int life : {0, 1, -1, 101, 1000}) {
        for (int regime : {kRegimeOld, kRegime250, kRegime200}) {
            const TSyokyakuRitu r = RateRow(regime, life);
            // A single exact comparison of the sum; a row whose six fields are all zero passes it.
            EXPECT_EQ(r.Teigaku + r.Teiritu + r.Kaitei + r.Hosyou + r.KyuTeigaku + r.KyuTeiritu, 0.0)
                << "life " << life << " regime " << regime;
        }
    }
}

// The generated table must carry every row of the rate file unchanged: read
// the file here with a parser of its own and compare all 99 lives.
TEST(RateTable, EveryRowOfTheRateFileIsInTheTable) {
    std::ifstream in(std::string(ZR_SOURCE_DIR) + "/depreciation/data/depreciation-rates.csv");
    ASSERT_TRUE(in) << "rate file missing";
    std::string line;
    // Skips the header row so that only numeric rows reach std::stod.
    std::getline(in, line);  // header
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::vector<double> v;
        std::stringstream ss(line);
        for (std::string cell; std::getline(ss, cell, ',');) v.push_back(std::stod(cell));
        // Ten columns: the life, then nine rates in the order compared below.
        ASSERT_EQ(v.size(), 10u) << line;
        const int life = int(v[0]);
        SCOPED_TRACE(line);
        const TSyokyakuRitu a = RateRow(kRegime250, life);
        const TSyokyakuRitu b = RateRow(kRegime200, life);
        // Exact equality: the table must hold the same double that parsing the file's text gives.
        EXPECT_EQ(a.Teigaku, v[1]);
        EXPECT_EQ(a.Teiritu, v[2]);
        EXPECT_EQ(a.Kaitei, v[3]);
        EXPECT_EQ(a.Hosyou, v[4]);
        // Columns 5 to 7 hold the 200 % regime, so they are read from b. The remaining columns are
        // shared and are read from a.
        EXPECT_EQ(b.Teiritu, v[5]);
        EXPECT_EQ(b.Kaitei, v[6]);
        EXPECT_EQ(b.Hosyou, v[7]);
        EXPECT_EQ(a.KyuTeigaku, v[8]);
        EXPECT_EQ(a.KyuTeiritu, v[9]);
        ++rows;
    }
    // Lives 2 through 100 make 99 rows, matching the bounds the test above leaves without rates (1
    // and 101).
    EXPECT_EQ(rows, 99);
}

}  // namespace
}  // namespace zr::depreciation
