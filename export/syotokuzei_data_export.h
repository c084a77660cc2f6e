#pragma once

#include "export/data_export.h"

namespace zr::exporter {

// The descriptor of this build: the income-tax application is the target
// product ("ST" mode, business prefix "ST14").
class TSyotokuzeiDataExport : public TComDataExport {
public:
    using TComDataExport::TComDataExport;
    // The blue-return statement of the connected data set as the "DATA"
    // section. The statement stores and the builder are not part of this build
    // yet, so the data section cannot be written: this raises
    // EDataExportError and no file is produced.
    void SetDataNode(TXmlSaveDoc& doc) override;
};

}  // namespace zr::exporter
