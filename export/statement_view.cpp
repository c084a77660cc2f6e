/*
 * Builds one view of a staged statement that the statement check and the preview read, whatever
 * its kind. ViewOf picks the branch of the loaded store (general, real-estate or agricultural) and
 * fills in the profit and loss table with its slots, element names, totals and printed labels, the
 * balance-sheet names and labels, the notes and the depreciation schedule. The view keeps spans
 * and pointers into the staged store's record, so the staged statement must outlive every view
 * made from it. LineName, GroupedYen and Utf8 turn the raw lines and amounts into display text.
 */
#include "export/statement_view.h"

#include "builder/fudosan_tables.h"
#include "builder/nougyou_tables.h"
#include "core/text.h"
#include "platform/codec.h"

namespace zr::exporter::detail {

namespace {

using namespace builder;

// Lines from..to, each added.
std::vector<int> Range(int from, int to) {
    std::vector<int> v;
    for (int line = from; line <= to; ++line) v.push_back(line);
    return v;
}

template <class Names>
std::vector<std::string_view> NameList(const Names& names) {
    // The views point into the elements of names, which must outlive the returned list.
    return std::vector<std::string_view>(names.begin(), names.end());
}

// The line written as the depreciation expense ("GENKASHOUKYAKUHI" or, in the
// cost of manufacturing, "GENKASYOUKYAKUHI").
int LineOfElement(const TLineTable& t, std::string_view element) {
    // Starts at 1 because slot 0 is unused; the first line whose slot carries the element wins,
    // and 0 is returned when no line does, which is DepreciationLine's value for none.
    for (std::size_t line = 1; line < t.Slot.size(); ++line)
        if (int s = t.Slot[line]; s != kNoSlot && t.Names[std::size_t(s)] == element) return int(line);
    return 0;
}

template <class Rec>
void Common(TStatementView& v, const Rec& rec, const statements::TKojinKessansyoIO& store, int genkaTotalsRow) {
    // Every pointer and span here refers to the store's record, not a copy; GenkaTotals is row 12
    // of the schedule for the general and agricultural stores and row 13 for the real-estate one.
    v.Assets = rec.Sisan.Span();
    v.Liabilities = rec.Fusai.Span();
    v.Genka = &store.GenkaList;
    v.SmallAssets = &store.SyougakuList;
    v.GenkaTotals = &rec.Genka[genkaTotalsRow];
}

}  // namespace

TStatementView ViewOf(const TStagedStatement& s) {
    TStatementView v;
    // Returns before the depreciation lookup, so Pl stays default with DepreciationLine 0.
    if (s.Variant.empty()) return v;
    v.Variant = s.Variant;
    if (s.Ippan) {
        const auto& rec = s.Ippan->Rec;
        v.General = &rec;
        v.Pl = {"SONEKIKEISANSYO", rec.Soneki.Span(), kIppanSonekiSlot, NameList(kIppanSonekiNames),
                kIppanSonekiItemNames,
                {{4, {2, 3}}, {6, {4, -5}}, {7, {1, -6}}, {32, Range(8, 31)}, {33, {7, -32}}, {37, Range(34, 36)},
                 {42, Range(38, 41)}, {43, {33, 37, -42}}, {45, {43, -44}}},
                {{1, "売上(収入)金額"}, {4, "小計"}, {6, "差引原価"}, {7, "差引金額"}, {21, "外注工賃"},
                 {24, "貸倒金"}, {32, "経費計"}, {33, "差引金額"},
                 {37, "各種引当金・準備金等 繰戻額等 計"}, {42, "各種引当金・準備金等 繰入額等 計"},
                 {43, "青色申告特別控除前の所得金額"}, {44, "青色申告特別控除額"}, {45, "所得金額"}}};
        v.Manufacturing = TLineTable{"SEIZOUGENKA", rec.Seizou.Span(), kIppanSeizouSlot, NameList(kIppanSeizouNames),
                                     kIppanSeizouItemNames,
                                     {{3, {1, 2}}, {5, {3, -4}}, {21, Range(7, 20)}, {22, {5, 6, 21}},
                                      {24, {22, 23}}, {26, {24, -25}}},
                                     {{3, "小計"}, {5, "差引原材料費"}, {21, "その他の製造経費 計"}, {22, "総製造費"},
                                      {24, "小計"}, {26, "製品製造原価"}}};
        // The cost of manufacturing spells the element "GENKASYOUKYAKUHI", unlike the profit and
        // loss's "GENKASHOUKYAKUHI".
        v.Manufacturing->DepreciationLine = LineOfElement(*v.Manufacturing, "GENKASYOUKYAKUHI");
        v.BalanceNames = kIppanBalanceNames;
        v.AssetTitles = kIppanAssetItemNames;
        v.LiabilityTitles = kIppanLiabilityItemNames;
        v.AssetLabels = {{3, "定期預金"}, {5, "受取手形"}, {7, "有価証券"},
                         {9, "前払金"},   {10, "貸付金"},  {12, "建物附属設備"}};
        v.LiabilityLabels = {{5, "前受金"}, {24, "青色申告特別控除前の所得金額"}};
        v.IncomeLine = 43;
        v.SalesLine = 1;
        v.PurchasesLine = 3;
        // The number of note lines taken differs by kind: 5 here, 25 for real estate, all of them
        // for agriculture.
        v.Notes = rec.Note.First(5);
        v.NoteWidth = kIppanNoteWidth;
        Common(v, rec, *s.Ippan, 12);
    } else if (s.Fudosan) {
        const auto& rec = s.Fudosan->Rec;
        v.Pl = {"SONEKIKEISANSYO", rec.Soneki.Span(), kFudosanSonekiSlot, NameList(kFudosanSonekiNames),
                kFudosanSonekiItemNames,
                {{4, Range(1, 3)}, {18, Range(5, 17)}, {19, {4, -18}}, {21, {19, -20}}, {23, {21, -22}}},
                {{4, "収入金額 計"}, {18, "必要経費 計"}, {19, "差引金額"}, {21, "青色申告特別控除前の所得金額"},
                 {22, "青色申告特別控除額"}, {23, "所得金額"}}};
        v.BalanceNames = kFudosanBalanceNames;
        v.AssetTitles = kFudosanAssetItemNames;
        v.LiabilityTitles = kFudosanLiabilityItemNames;
        // The real-estate form prints every fixed line; the chart gives many
        // of them no account.
        v.AssetLabels = {{1, "現金"},           {2, "普通預金"},       {3, "定期預金"},     {4, "その他の預金"},
                         {5, "受取手形"},       {6, "未収賃貸料"},     {7, "未収金"},       {8, "有価証券"},
                         {9, "前払金"},         {10, "貸付金"},        {11, "建物"},        {12, "建物附属設備"},
                         {13, "構築物"},        {14, "船舶"},          {15, "工具器具備品"}, {16, "土地"},
                         {17, "借地権"},        {18, "公共施設負担金"}, {24, "事業主貸"}};
        v.LiabilityLabels = {{1, "借入金"},   {2, "未払金"},   {3, "保証金・敷金"},
                             {22, "事業主借"}, {23, "元入金"}, {24, "青色申告特別控除前の所得金額"}};
        v.IncomeLine = 21;
        v.Notes = rec.Note.First(25);
        v.NoteWidth = kFudosanNoteWidth;
        Common(v, rec, *s.Fudosan, 13);
    } else if (s.Nougyou) {
        const auto& rec = s.Nougyou->Rec;
        v.Pl = {"SONEKIKEISANSYO", rec.Soneki.Span(), kNougyouSonekiSlot, NameList(kNougyouSonekiNames),
                kNougyouSonekiItemNames,
                {{4, Range(1, 3)}, {7, {4, -5, 6}}, {31, Range(8, 30)}, {35, {31, 32, -33, -34}}, {36, {7, -35}},
                 {40, Range(37, 39)}, {45, Range(41, 44)}, {46, {36, 40, -45}}, {48, {46, -47}}},
                {{4, "小計"}, {7, "収入金額 計"}, {31, "小計"}, {35, "経費 計"}, {36, "差引金額"},
                 {40, "各種引当金・準備金等 繰戻額等 計"}, {45, "各種引当金・準備金等 繰入額等 計"},
                 {46, "青色申告特別控除前の所得金額"}, {47, "青色申告特別控除額"}, {48, "所得金額"}}};
        v.BalanceNames = kNougyouBalanceNames;
        v.AssetTitles = kNougyouAssetItemNames;
        v.LiabilityTitles = kNougyouLiabilityItemNames;
        // The agricultural form prints every fixed line; the chart gives
        // many of them no account.
        v.AssetLabels = {{1, "現金"},     {2, "普通預金"},       {3, "定期預金"},       {4, "その他の預金"},
                         {5, "売掛金"},   {6, "未収金"},         {7, "有価証券"},       {8, "農産物等"},
                         {9, "未収穫農産物等"}, {10, "未成熟の果樹・牛馬等"}, {11, "肥料その他の貯蔵品"},
                         {12, "前払金"},  {13, "貸付金"},        {14, "建物・構築物"},  {15, "農機具等"},
                         {16, "果樹・牛馬等"}, {17, "土地"},     {18, "土地改良事業受益者負担金"}, {24, "事業主貸"}};
        v.LiabilityLabels = {{1, "買掛金"},   {2, "借入金"},   {3, "未払金"},   {4, "前受金"},
                             {5, "預り金"},   {14, "貸倒引当金"}, {22, "事業主借"}, {23, "元入金"},
                             {24, "青色申告特別控除前の所得金額"}};
        v.IncomeLine = 46;
        v.Notes = rec.Note.First(rec.Note.Count);
        v.NoteWidth = kNougyouNoteWidth;
        Common(v, rec, *s.Nougyou, 12);
    }
    // Runs after the branches on whichever Pl was set; with no store loaded, Slot is empty and the
    // loop finds nothing, so the result is 0.
    v.Pl.DepreciationLine = LineOfElement(v.Pl, "GENKASHOUKYAKUHI");
    return v;
}

std::string LineName(const TLineTable& t, int line) {
    // Lines is 1-based by line, so line must lie in 1..Lines.size(). The print name is trimmed
    // before its Shift_JIS bytes are converted, so a blank name falls through to the label.
    std::string name = Utf8(core::Trim(t.Lines[std::size_t(line - 1)].Name));
    if (!name.empty()) return name;
    for (const auto& [n, label] : t.Labels)
        if (n == line) return std::string(label);
    return {};
}

std::string GroupedYen(long long yen) {
    // Negated as unsigned: the most negative amount has no positive twin.
    const unsigned long long magnitude = yen < 0 ? 0ULL - static_cast<unsigned long long>(yen) : yen;
    std::string digits = std::to_string(magnitude);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits after it: "1234567"
        // has 7 digits, so commas go before i = 1 and i = 4, giving "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    // The sign is put back only after grouping, so -1234 becomes "-1,234".
    return yen < 0 ? "-" + out : out;
}

std::string Utf8(std::string_view sjis) { return platform::SjisToUtf8(sjis); }

}  // namespace zr::exporter::detail
