#pragma once

#include <string>
#include <vector>

#include "statements/breakdowns.h"
#include "statements/kojin_kessansyo_io.h"

namespace zr::statements {

// One let property (不動産所得の収入の内訳). Text is Shift_JIS bytes.
struct TFudosanSyotokuRec {
    int REC = 0;
    int NUMBER = 0;
    std::string KUBUN;            // kind of property let (貸家・貸地 …)
    std::string YOUTO;            // use
    std::string SHOZAITI1;        // location, first line (at most 22 bytes)
    std::string SHOZAITI2;        // location, second line
    std::string TINSYAKU1;        // tenant's address and name, first line (at most 24 bytes)
    std::string TINSYAKU2;        // second line
    int KAISI_YY = 0;             // contract start: Heisei year and month
    int KAISI_MM = 0;
    int SHUURYOU_YY = 0;          // contract end: Heisei year and month
    int SHUURYOU_MM = 0;
    Amount MENSEKI;               // area let (square metres, four decimals as stored)
    Amount GETUGAKU;              // monthly rent
    Amount NENGAKU;               // annual rent
    Amount REIKIN;                // 礼金
    Amount KENRIKIN;              // 権利金
    Amount KOUSINRYOU;            // 更新料
    Amount MEIGIRYOU;             // name-change fee and others
    Amount SIKIKIN;               // deposit
};
using TFudosanSyotokuRecArray = std::vector<TFudosanSyotokuRec>;

// The blue-return special deduction as the real-estate statement keeps it.
struct TFudosanKoujoRec {
    int KOUJOKUBUN = 0;   // 0 the 650,000-yen kind, 1 the 100,000-yen kind
    Amount KOUJOGAKU;     // kept for the printed form; not read from the settings
};

// The real-estate statement (不動産所得用). Tables are numbered from 1.
struct TFudosanKessansyoRec : TKessansyoHeader {
    // 1 rents, 2 key money and renewal fees, 3 spare income line, 4 total
    // income, 5-17 expenses (12-16 spare, 17 other expenses), 18 their total,
    // 19 balance, 20 family-employee salaries, 21 income before the special
    // deduction, 22 special deduction, 23 income.
    TLines<TSonekiKeisansyoRec, 23> Soneki;
    Amount FUSAIRISI;          // interest on debt for acquiring land (kept only for a loss)
    int FudosanOverflow = 0;   // 1: more let properties than printed rows ("別紙参照")
    // Printed rows 1-15 (copies of the first 15 properties), row 16 totals.
    TLines<TFudosanSyotokuRec, 16> Fudosan;
    // 1-2 employees, 3 totals.
    TLines<TKyuyoChinginRec, 3> Kyuyo;
    TLines<TSenjyusyaKyuyoRec, 1> Senjyusya;
    TFudosanKoujoRec Koujo;
    // Printed rows 1-12, row 13 totals.
    TLines<TGenkaSyokyakuRec, 13> Genka;
    int GenkaOverflow = 0;      // 1: more assets than printed rows ("別紙参照")
    int GenkaSmallAssets = 0;   // 1: small assets of the period exist
    TLines<TRisiWaribikiRec, 3> Risi;
    TLines<TJidaiYachinRec, 2> Tidai;
    TLines<TZeirisiHousyuuRec, 2> Housyu;
    // Assets: 1-23 (19-23 spare), 24 proprietor's drawings, 25 totals.
    TLines<TTaisyakuTaisyouhyoRec, 25> Sisan;
    // Liabilities and capital: 1-21 (4-21 spare), 22 proprietor's
    // contributions, 23 capital, 24 income before the special deduction, 25
    // totals.
    TLines<TTaisyakuTaisyouhyoRec, 25> Fusai;
    TLines<std::string, 30> Note;  // Shift_JIS
};

// Printed rows of the rental income on the statement form.
inline constexpr int kFudosanPrintedRows = 15;

// The real-estate statement store (code type 2).
class TFudosanKessansyoIO : public TKojinKessansyoIO {
public:
    TFudosanKessansyoIO();
    ~TFudosanKessansyoIO() override;

    // The totals and the special deduction of the record, from what the
    // reading left in it and from every property of Rentals (run by Load;
    // public so that a record can be completed without a database).
    void CalcTotals();

    TFudosanKessansyoRec Rec;
    // Every let property in reading order (NUMBER), not only the printed ones.
    TFudosanSyotokuRecArray Rentals;

protected:
    void Select(int argument) override;
    const char* SelectWhere() const override { return "TKojinKessansyoIO.SelectFudosan"; }
    void ClearRecord() override;
    void Finish() override { CalcTotals(); }
    TKessansyoHeader& Header() override { return Rec; }

private:
    void SelectFudosan(int argument);
    // Reads "AO_FUDOUSAN" into Rentals and the printed rows.
    void LoadRentalIncome();
    void MapProfitAndLoss(const TWalkRow& row);
};

// The special deduction of the real-estate statement (line 22) from the
// income before it (line 21): for kind 0 the income but at most 650,000 yen,
// for kind 1 at most 100,000 yen, for any other kind the line as it stands;
// never below zero. Unlike the business statements nothing taken elsewhere
// reduces the limit.
Amount FudosanSpecialDeduction(int koujokubun, Amount income, Amount current);

}  // namespace zr::statements
