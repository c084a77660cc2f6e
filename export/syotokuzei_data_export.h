#pragma once

#include <memory>

#include "export/data_export.h"
#include "export/statement_stage.h"

namespace zr::exporter {

// The descriptor of this build: the income-tax application is the target
// product ("ST" mode, business prefix "ST14").
class TSyotokuzeiDataExport : public TComDataExport {
public:
    using TComDataExport::TComDataExport;
    // The blue-return statement of the connected data set as the "DATA"
    // section: loads the statement of the data set's code type on the data
    // module's data-set transaction with this descriptor's tax treatment and
    // writes it in the variant of the income kind (SyotokuSyurui).
    //
    // The code type chooses the statement: the general statement for code
    // types 1 and 3, the real-estate statement for 2, the agricultural one
    // for 4. EDataExportError, and nothing appended to the document, when the
    // income kind needs another statement than the code type's, when the
    // statement cannot be loaded (the message is the statement's, Where names
    // the step and the failed reading) and for a code type without a
    // statement. Errors of the XML writer pass through unchanged.
    //
    // The staged statement stays with the descriptor (Staged) until the next
    // run, for the statement check and the preview.
    void SetDataNode(platform::TXmlSaveDoc& doc) override;
    const TStagedStatement* Staged() const override { return staged_.get(); }

private:
    std::unique_ptr<TStagedStatement> staged_;
};

}  // namespace zr::exporter
