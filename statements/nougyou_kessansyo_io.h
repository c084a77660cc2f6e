#pragma once

#include <string>

#include "statements/breakdowns.h"
#include "statements/kojin_kessansyo_io.h"

namespace zr::statements {

// One row of the sales breakdown (収入金額の内訳): crops of fields, fruit
// trees and special facilities, livestock products, and their totals.
// Quantities and areas are kept as currency values, like the amounts.
struct TSyunyuKingakuRec {
    std::string KUBUN1, KUBUN2;  // the two lines of the crop (Shift_JIS)
    Amount MENSEKI;              // planted area
    Amount SYUUKAKURYO;          // harvest
    Amount KISHU_SURYO;          // opening quantity
    Amount KISHU_KINGAKU;        // opening amount
    Amount HANBAIGAKU;           // sales
    Amount KAJISYOHIGAKU;        // own and business consumption
    Amount KIMATU_SURYO;         // closing quantity
    Amount KIMATU_KINGAKU;       // closing amount
};

// One row of the miscellaneous income (雑収入の内訳).
struct TSyunyuKingakuZassyuRec {
    std::string KUBUN;
    Amount KINGAKU;  // whole yen
};

// One row of the inventories other than crops (農産物以外の棚卸高).
struct TNousanIgaiTanaorosiRec {
    std::string KUBUN;
    Amount KISHU_SURYO;
    std::string KISHU_TANI;  // unit of the opening quantity
    Amount KISHU_KINGAKU;
    Amount KIMATU_SURYO;
    std::string KIMATU_TANI;
    Amount KIMATU_KINGAKU;
};

// One row of hired labour (雇人費の内訳).
struct TYatoininhiRec {
    std::string SIMEI;      // name; row 4: the number of further workers as text
    int NISUU = 0;          // days worked
    Amount SIKYU_GENKIN;    // paid in cash
    Amount SIKYU_GENBUTU;   // paid in kind
    Amount SIKYU_GOKEI;     // cash plus kind
    Amount GENSENZEIGAKU;   // withheld tax
};

// One row of the growing costs of fruit trees and cattle (果樹・牛馬等の育成費用).
struct TKajyuGyubaIkuseiRec {
    std::string MEISHOU1, MEISHOU2;
    // Acquisition date as stored: era letter and two-digit era year ("H05"),
    // month, day.
    std::string SYUTOKUHIZUKE_YY, SYUTOKUHIZUKE_MM, SYUTOKUHIZUKE_DD;
    Amount ZENNENKURIKOSIGAKU;   // carried over from the previous year
    Amount IKUSEI_SYUBYOUHI;     // seedling and breeding fees
    Amount IKUSEI_HIRYOUHI;      // fertiliser and other costs
    Amount IKUSEI_SYOKEI;        // their subtotal
    Amount IKUSEI_SYUNYUGAKU;    // income during growing
    Amount IKUSEI_KASANGAKU;     // amount added this year
    Amount SYUTOKUGAKU;          // acquisition cost (moved to the depreciable assets)
    Amount YOKUNENKURIKOSIGAKU;  // carried forward to the next year
};

// One row of the land rents (地代・賃借料の内訳).
struct TJidaiChinsyakuRec {
    std::string JYUSHO1, JYUSHO2;  // payee lines
    std::string KOSAKURYO;         // kind of rent (tenant-farming fee, rent ...)
    Amount MENSEKI;                // area or quantity
    Amount SHIHARAIGAKU;           // amount paid
};

// The agricultural statement (農業所得用). Tables are numbered from 1.
struct TNougyouKessansyoRec : TKessansyoHeader {
    // 1 sales, 2 own and business consumption, 3 miscellaneous income, 4
    // subtotal, 5 opening crops, 6 closing crops, 7 total income, 8-30
    // expenses (26-29 spare), 31 their subtotal, 32 opening inventory other
    // than crops, 33 its closing, 34 growing costs deducted, 35 total
    // expenses, 36 balance, 37-39 reversals, 40 their total, 41-44
    // family-employee salaries and provisions, 45 their total, 46 income
    // before the special deduction, 47 special deduction, 48 income.
    TLines<TSonekiKeisansyoRec, 48> Soneki;
    Amount NikuyouGyuuTokurei;  // beef-cattle special amount (AO_SINKOKU.FUSAIRISI)

    // Sales breakdown.
    TLines<TSyunyuKingakuRec, 6> SyunyuTahata;   // fields (田畑)
    TLines<TSyunyuKingakuRec, 3> SyunyuKajyu;    // fruit trees
    TLines<TSyunyuKingakuRec, 3> SyunyuTokusyu;  // special facilities
    TSyunyuKingakuRec SyunyuNousanKei;           // crop totals
    TLines<TSyunyuKingakuRec, 3> SyunyuTikusan;  // livestock products
    TSyunyuKingakuRec SyunyuGoukei;              // grand totals
    // 1-3 miscellaneous income, 4 totals.
    TLines<TSyunyuKingakuZassyuRec, 4> Zassyu;

    // Inventories other than crops.
    TLines<TNousanIgaiTanaorosiRec, 5> IgaiMisyukaku;  // unharvested crops
    TLines<TNousanIgaiTanaorosiRec, 5> IgaiHanbai;     // animals for sale
    TLines<TNousanIgaiTanaorosiRec, 8> IgaiSyubyou;    // seeds and seedlings
    TLines<TNousanIgaiTanaorosiRec, 3> IgaiSonota;     // others
    TNousanIgaiTanaorosiRec IgaiGoukei;                // totals

    // 1-3 workers, 4 further workers, 5 totals.
    TLines<TYatoininhiRec, 5> Yatoinin;
    // 1-4 persons, 5 totals.
    TLines<TSenjyusyaKyuyoRec, 5> Senjyusya;
    Amount Yobi;  // reserved, never read

    // Printed rows 1-11, row 12 totals.
    TLines<TGenkaSyokyakuRec, 12> Genka;
    int GenkaOverflow = 0;      // 1: more assets than printed rows ("別紙参照")
    int GenkaSmallAssets = 0;   // 1: small assets of the period exist

    // 1-2 fruit trees or cattle, 3 totals.
    TLines<TKajyuGyubaIkuseiRec, 3> Ikusei;
    TLines<std::string, 4> KeisanHouhou;  // calculation-method entries (Shift_JIS)
    TLines<TJidaiChinsyakuRec, 2> Chinsyaku;
    TLines<TRisiWaribikiRec, 2> Risi;
    TLines<TZeirisiHousyuuRec, 2> Housyu;
    TKasidaoreRec Kasidaore;
    TAoiroKoujoRec Koujo;
    TLines<std::string, 10> Note;  // Shift_JIS

    // Assets: 1-23 (19-23 spare), 24 proprietor's drawings, 25 totals.
    TLines<TTaisyakuTaisyouhyoRec, 25> Sisan;
    // Liabilities and capital: 1-21 (6-13, 15-21 spare; 14 bad-debt
    // allowance), 22 proprietor's contributions, 23 capital, 24 income before
    // the special deduction, 25 totals.
    TLines<TTaisyakuTaisyouhyoRec, 25> Fusai;
};

// The agricultural statement store (code type 4).
class TNougyouKessansyoIO : public TKojinKessansyoIO {
public:
    TNougyouKessansyoIO();
    ~TNougyouKessansyoIO() override;

    // The totals, limits and deduction of the record, from what the reading
    // left in it (run by Load; public so that a record can be completed
    // without a database).
    void CalcTotals();

    TNougyouKessansyoRec Rec;

protected:
    void Select(int argument) override;
    const char* SelectWhere() const override { return "TKojinKessansyoIO.SelectNougyou"; }
    void ClearRecord() override;
    void Finish() override { CalcTotals(); }
    TKessansyoHeader& Header() override { return Rec; }

private:
    void SelectNougyou(int argument);
    void ReadSales();
    void ReadInventories();
    void ReadBreakdowns();
    void MapProfitAndLoss(const TWalkRow& row);
};

}  // namespace zr::statements
