/*
 * Builds the "DATA" section in two passes. The first pass stages the income kind's figures into
 * the public vectors, and the second appends "DATA" and writes the variant element from the
 * attached statement. Kinds 1 and 2 share the general staging and writer and differ only in the
 * variant's element name.
 */
#include "builder/syotokuzei_data_make.h"

#include <stdexcept>

namespace zr::builder {

int TSyotokuZeiDataMake::MakeData(platform::TXmlSaveDoc& doc, int incomeKind, int /*taxTreatment*/) {
    int status = kMakeDataNone;

    // Staging comes first so that a missing statement leaves the document
    // untouched.
    switch (incomeKind) {
    case kEigyouSyotoku:
    case kSonotaSyotoku:
        if (!ippan_) throw std::logic_error("the general-business statement was not attached to the builder");
        StageIppan(*ippan_);
        status = kMakeDataStaged;
        break;
    case kFudosanSyotoku:
        if (!fudosan_ || !rentals_) throw std::logic_error("the real-estate statement was not attached to the builder");
        StageFudosan(*fudosan_);
        // The real-estate and agricultural variants have no monthly or manufacturing figures, so
        // what a previous run left in these vectors is cleared.
        Tukibetu.clear();
        Seizou.clear();
        status = kMakeDataStaged;
        break;
    case kNougyouSyotoku:
        if (!nougyou_) throw std::logic_error("the agricultural statement was not attached to the builder");
        StageNougyou(*nougyou_);
        Tukibetu.clear();
        Seizou.clear();
        status = kMakeDataStaged;
        break;
    default:
        // For an unknown kind all four vectors are emptied, so no stale figures from an earlier
        // run remain, and the status stays kMakeDataNone.
        Soneki.clear();
        Tukibetu.clear();
        Taisyaku.clear();
        Seizou.clear();
        break;
    }

    // "DATA" is appended for every kind, so an unknown kind still leaves an empty "DATA" element.
    xmlNodePtr data = doc.AddNode(nullptr, "DATA");
    switch (incomeKind) {
    case kEigyouSyotoku:
        WriteIppan(doc, doc.AddNode(data, "EIGYOUSYOTOKU"), *ippan_);
        break;
    case kSonotaSyotoku:
        WriteIppan(doc, doc.AddNode(data, "SONOTASYOTOKU"), *ippan_);
        break;
    case kFudosanSyotoku:
        WriteFudosan(doc, doc.AddNode(data, "FUDOUSANSYOTOKU"), *fudosan_, *rentals_);
        break;
    case kNougyouSyotoku:
        WriteNougyou(doc, doc.AddNode(data, "NOUGYOUSYOTOKU"), *nougyou_);
        break;
    default:
        break;
    }
    return status;
}

}  // namespace zr::builder
