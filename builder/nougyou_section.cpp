// Placeholder until the variant is written: fails loudly, never writes.
#include <vector>

#include "builder/syotoku_zei_data_make.h"

namespace zr::builder {

void TSyotokuZeiDataMake::StageNougyou(const statements::TNougyouKessansyoRec&) {
    throw EBuilderError("NOUGYOU variant not built yet");
}

}  // namespace zr::builder
namespace zr::builder {
void TSyotokuZeiDataMake::WriteNougyou(exporter::TXmlSaveDoc&, xmlNodePtr, const statements::TNougyouKessansyoRec&) const {}
}  // namespace zr::builder
