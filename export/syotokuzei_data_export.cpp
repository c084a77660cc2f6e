#include "export/syotokuzei_data_export.h"

namespace zr::exporter {

void TSyotokuzeiDataExport::SetDataNode(TXmlSaveDoc&) {
    throw EDataExportError("決算書データの作成はこのバージョンでは対応していません。", "SetDataNode(DATAﾉｰﾄﾞを作成)");
}

}  // namespace zr::exporter
