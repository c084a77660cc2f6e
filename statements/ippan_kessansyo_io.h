#pragma once

#include <string>

#include "statements/breakdowns.h"
#include "statements/kojin_kessansyo_io.h"

namespace zr::statements {

// Monthly sales and purchases.
struct TTukibetuRec {
    Amount Uriage;  // sales
    Amount Siire;   // purchases
};

// The general-business statement (一般用). Tables are numbered from 1.
struct TKojinKessansyoRec : TKessansyoHeader {
    // 1 sales, 2 opening goods, 3 purchases, 4 subtotal, 5 closing goods, 6
    // cost of sales, 7 gross profit, 8-31 expenses, 32 their total, 33
    // balance, 34-36 reversals, 37 their total, 38-41 provisions, 42 their
    // total, 43 income before the special deduction, 44 special deduction,
    // 45 income.
    TLines<TSonekiKeisansyoRec, 45> Soneki;
    // 1-12 months of the fiscal year (1 = first month), 13 own consumption
    // (sales only), 14 miscellaneous income (sales only), 15 totals.
    TLines<TTukibetuRec, 15> Tukibetu;
    TKasidaoreRec Kasidaore;
    // 1-5 employees, 6 further employees, 7 totals.
    TLines<TKyuyoChinginRec, 7> Kyuyo;
    // 1-5 persons, 6 totals.
    TLines<TSenjyusyaKyuyoRec, 6> Senjyusya;
    TAoiroKoujoRec Koujo;
    // Printed rows 1-11, row 12 totals.
    TLines<TGenkaSyokyakuRec, 12> Genka;
    int GenkaOverflow = 0;      // 1: more assets than printed rows ("別紙参照")
    int GenkaSmallAssets = 0;   // 1: small assets of the period exist
    TLines<TRisiWaribikiRec, 2> Risi;
    TLines<TJidaiYachinRec, 2> Tidai;
    TLines<TZeirisiHousyuuRec, 2> Housyu;
    TLines<std::string, 5> Note;  // Shift_JIS
    // Assets: 1-23 (17-23 spare), 24 proprietor's drawings, 25 totals.
    TLines<TTaisyakuTaisyouhyoRec, 25> Sisan;
    // Liabilities and capital: 1-21 (7-13, 15-21 spare), 22 proprietor's
    // contributions, 23 capital, 24 income before the special deduction, 25
    // totals.
    TLines<TTaisyakuTaisyouhyoRec, 25> Fusai;
    // Cost of manufacturing: 1 opening raw materials, 2 purchases, 3
    // subtotal, 4 closing raw materials, 5 cost of raw materials, 6 labour,
    // 7-20 other expenses, 21 their total, 22 total manufacturing cost, 23
    // opening work in process, 24 subtotal, 25 closing work in process, 26
    // cost of goods manufactured.
    TLines<TSeizoGenkaRec, 26> Seizou;
};

// The general-business statement store (code types 1 and 3).
class TIppanKessansyoIO : public TKojinKessansyoIO {
public:
    TIppanKessansyoIO();
    ~TIppanKessansyoIO() override;

    // The totals, limits and deduction of the record, from what the reading
    // left in it (run by Load; public so that a record can be completed
    // without a database). genkaUse: the basic setting GENKA_USE.
    void CalcTotals(int genkaUse);

    TKojinKessansyoRec Rec;

protected:
    void Select(int argument) override;
    const char* SelectWhere() const override { return "TKojinKessansyoIO.SelectIppan"; }
    void ClearRecord() override;
    void Finish() override { CalcTotals(genkaUse_); }
    TKessansyoHeader& Header() override { return Rec; }

private:
    void SelectIppan(int argument);
    void MapProfitAndLoss(const TWalkRow& row);
};

}  // namespace zr::statements
