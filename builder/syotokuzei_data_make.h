#pragma once

#include <libxml/tree.h>

#include <vector>

#include "core/amount.h"
#include "platform/xml_save_doc.h"

namespace zr::statements {
struct TKojinKessansyoRec;
struct TFudosanKessansyoRec;
struct TFudosanSyotokuRec;
struct TNougyouKessansyoRec;
}  // namespace zr::statements

namespace zr::builder {

// Income kinds of the income-tax return, as the wizard offers them.
enum SyotokuSyurui : int {
    kEigyouSyotoku = 1,   // business income (営業所得用)
    kSonotaSyotoku = 2,   // other income (その他所得用)
    kFudosanSyotoku = 3,  // real-estate income (不動産所得用)
    kNougyouSyotoku = 4,  // agricultural income (農業所得用)
};

// Results of MakeData.
inline constexpr int kMakeDataStaged = 1;  // a variant was written
inline constexpr int kMakeDataNone = 3;    // no variant for the income kind

// Writes the "DATA" section of the intermediate file: the blue-return
// statement of one fiscal year in the variant of the income kind, from a
// statement that has already been loaded. It copies the exported figures into
// fixed slots and writes them as elements; it never reads the database.
//
// The caller sets IncludeBreakdowns, attaches the loaded statement of the
// data set's kind and calls MakeData once. The maker points into the attached
// statement, so it is never copied.
class TSyotokuZeiDataMake {
public:
    TSyotokuZeiDataMake() = default;
    TSyotokuZeiDataMake(const TSyotokuZeiDataMake&) = delete;
    TSyotokuZeiDataMake& operator=(const TSyotokuZeiDataMake&) = delete;

    // The general-business statement (code types 1 and 3), read by income
    // kinds 1 and 2. Only the statement is kept, not its store: the builder
    // reads nothing else. The record must outlive MakeData.
    void AttachIppan(const statements::TKojinKessansyoRec& rec) { ippan_ = &rec; }
    // The real-estate statement (code type 2), read by income kind 3, with
    // the store's list of all rental rows (not only the printed ones).
    void AttachFudosan(const statements::TFudosanKessansyoRec& rec,
                       const std::vector<statements::TFudosanSyotokuRec>& rentals) {
        fudosan_ = &rec;
        rentals_ = &rentals;
    }
    // The agricultural statement (code type 4), read by income kind 4.
    void AttachNougyou(const statements::TNougyouKessansyoRec& rec) { nougyou_ = &rec; }

    // Appends "DATA" to the document element and writes the variant of the
    // income kind into it. Returns kMakeDataStaged when a variant was written,
    // kMakeDataNone (and an empty "DATA") for an income kind outside 1-4.
    // The tax treatment (0 tax-included, 1 tax-excluded) is not used: the
    // statement's figures already reflect it. Errors of the writer pass
    // through; std::logic_error when the statement the income kind needs was
    // not attached.
    int MakeData(platform::TXmlSaveDoc& doc, int incomeKind, int taxTreatment);

    bool IncludeBreakdowns = false; // write the breakdown tables

    // Staged figures of the last run, one amount per exported element in slot
    // order (ten-thousandths of a yen).
    std::vector<core::Amount> Soneki;      // profit and loss
    std::vector<core::Amount> Tukibetu;    // monthly sales and purchases (general variant only)
    std::vector<core::Amount> Taisyaku;    // balance sheet
    std::vector<core::Amount> Seizou;      // cost of manufacturing (general variant)

private:
    void StageIppan(const statements::TKojinKessansyoRec& rec);
    void WriteIppan(platform::TXmlSaveDoc& doc, xmlNodePtr variant, const statements::TKojinKessansyoRec& rec) const;
    void WriteIppanBreakdowns(platform::TXmlSaveDoc& doc, xmlNodePtr variant,
                              const statements::TKojinKessansyoRec& rec) const;

    void StageFudosan(const statements::TFudosanKessansyoRec& rec);
    void WriteFudosan(platform::TXmlSaveDoc& doc, xmlNodePtr variant, const statements::TFudosanKessansyoRec& rec,
                      const std::vector<statements::TFudosanSyotokuRec>& rentals) const;
    void StageNougyou(const statements::TNougyouKessansyoRec& rec);
    void WriteNougyou(platform::TXmlSaveDoc& doc, xmlNodePtr variant,
                      const statements::TNougyouKessansyoRec& rec) const;

    const statements::TKojinKessansyoRec* ippan_ = nullptr;
    const statements::TFudosanKessansyoRec* fudosan_ = nullptr;
    const std::vector<statements::TFudosanSyotokuRec>* rentals_ = nullptr;
    const statements::TNougyouKessansyoRec* nougyou_ = nullptr;
};

}  // namespace zr::builder
