#pragma once

#include <memory>
#include <string>
#include <vector>

#include "builder/syotokuzei_data_make.h"
#include "core/date.h"
#include "platform/xml_save_doc.h"
#include "statements/fudosan_kessansyo_io.h"
#include "statements/ippan_kessansyo_io.h"
#include "statements/nougyou_kessansyo_io.h"

namespace zr::exporter {

// The statement as it was staged for the linkage file: the loaded store of the
// data set's kind (its record, depreciation schedule and rentals), the
// builder with the staged figures and what the XML writer had to change in
// the texts. The statement check and the preview read it, so both see exactly
// the figures the file carries. It no longer needs the database.
struct TStagedStatement {
    int IncomeKind = 0;         // the variant written (builder::SyotokuSyurui)
    int CodeType = 0;           // the data set's account scheme
    std::string Variant;        // element of the variant below "DATA" ("EIGYOUSYOTOKU"); empty for none
    std::string DataSetName;    // UTF-8
    core::Date PeriodStart, PeriodEnd;
    bool Breakdowns = false;

    // Exactly one is loaded, by the code type.
    std::unique_ptr<statements::TIppanKessansyoIO> Ippan;
    std::unique_ptr<statements::TFudosanKessansyoIO> Fudosan;
    std::unique_ptr<statements::TNougyouKessansyoIO> Nougyou;
    builder::TSyotokuZeiDataMake Maker;
    // Values the writer changed so that the file can carry them (control
    // characters, bytes that are no Shift_JIS), by element.
    std::vector<platform::TXmlSaveDoc::TTextRepair> Repairs;
};

}  // namespace zr::exporter
