// Text blobs: read whole, and written in segments of 32 KiB.

#include <algorithm>
#include <string>

#include "db/detail.h"

namespace zr::db::detail {

// Reads in pieces of up to 32 KiB: RESULT_SEGMENT (the piece filled the buffer) and RESULT_OK both
// append, and RESULT_NO_DATA ends the loop. On a failure the error is taken from the status before
// the handle is released without a close.
std::string ReadBlob(IAttachment* att, ITransaction* tra, ISC_QUAD id) {
    Status st;
    IBlob* blob = att->openBlob(&st, tra, &id, 0, nullptr);
    st.Check();
    std::string out;
    char buf[32768];
    for (;;) {
        unsigned got = 0;
        int r = blob->getSegment(&st, sizeof buf, buf, &got);
        if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT) {
            out.append(buf, got);
            continue;
        }
        if (r == IStatus::RESULT_NO_DATA) break;
        FbError e = ErrorOf((&st)->getErrors());
        blob->release();
        throw e;
    }
    blob->close(&st);
    if (st.Failed()) {
        FbError e = ErrorOf((&st)->getErrors());
        blob->release();
        throw e;
    }
    return out;
}

// Writes segments of 32768 bytes, so 70000 bytes go as 32768, 32768 and 4464; empty text gives an
// empty blob. A failed write or close cancels the blob before the error is thrown.
ISC_QUAD WriteBlob(IAttachment* att, ITransaction* tra, const std::string& text) {
    Status st;
    ISC_QUAD id{};
    IBlob* blob = att->createBlob(&st, tra, &id, 0, nullptr);
    st.Check();
    for (std::size_t pos = 0; pos < text.size() && !st.Failed(); pos += 32768)
        blob->putSegment(&st, unsigned(std::min<std::size_t>(32768, text.size() - pos)), text.data() + pos);
    if (!st.Failed()) blob->close(&st);
    if (st.Failed()) {
        FbError e = ErrorOf((&st)->getErrors());
        Status st2;
        blob->cancel(&st2);
        if (st2.Failed()) blob->release();
        throw e;
    }
    return id;
}

}  // namespace zr::db::detail
