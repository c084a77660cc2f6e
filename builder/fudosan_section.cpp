// Placeholder until the variant is written: fails loudly, never writes.
#include <vector>

#include "builder/syotoku_zei_data_make.h"

namespace zr::builder {

void TSyotokuZeiDataMake::StageFudosan(const statements::TFudosanKessansyoRec&) {
    throw EBuilderError("FUDOUSAN variant not built yet");
}

}  // namespace zr::builder
namespace zr::builder {
void TSyotokuZeiDataMake::WriteFudosan(exporter::TXmlSaveDoc&, xmlNodePtr, const statements::TFudosanKessansyoRec&,
                                       const std::vector<statements::TFudosanSyotokuRec>&) const {}
}  // namespace zr::builder
