// The external procedures FILEOPERATION and DIRECTORYTEST of the system
// database, for the Firebird server's UDR engine:
//
//   CREATE OR ALTER PROCEDURE FILEOPERATION (MODE VARCHAR(10),
//       FILEPATH1 VARCHAR(255), FILEPATH2 VARCHAR(255)) RETURNS (WBOOL INTEGER)
//     EXTERNAL NAME 'zr_fileop!file_operation' ENGINE UDR;
//   CREATE OR ALTER PROCEDURE DIRECTORYTEST (MODE VARCHAR(10),
//       FILEPATH1 VARCHAR(255)) RETURNS (WBOOL INTEGER)
//     EXTERNAL NAME 'zr_fileop!directory_test' ENGINE UDR;
//
// Each answers one row, WBOOL 1 when the operation was done (or the file or
// folder is there) and 0 otherwise, also for a refused path; no error is
// raised for a path. The data roots come from zr_fileop.conf beside this
// library, read on every call so that a change needs no restart. Written
// against the plug-in interface alone (Interface.h), without the macro helpers.
#include <dlfcn.h>

#include <string>
#include <vector>

#include <firebird/Interface.h>

#include "platform/codec.h"
#include "udr/file_ops.h"

namespace {

using Firebird::ThrowStatusWrapper;

// The character set the engine hands the text in: the paths come as the
// program sent them (Shift_JIS, the system database's character set), and
// the engine converts whatever the procedure declares into this one.
constexpr unsigned kSjis0208 = 5;

std::string RootsFile() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&RootsFile), &info) == 0 || !info.dli_fname) return {};
    std::string lib = info.dli_fname;
    const size_t slash = lib.rfind('/');
    return (slash == std::string::npos ? std::string() : lib.substr(0, slash + 1)) + zr::udr::kRootsFileName;
}

// Where one parameter stands in the engine's message buffer.
struct Field {
    unsigned Offset = 0;
    unsigned NullOffset = 0;
};

// The text of a VARCHAR parameter; false when it is not valid Shift_JIS,
// which no file name of the server can be made of. NULL is empty text.
bool Text(const unsigned char* message, const Field& f, std::string& utf8) {
    utf8.clear();
    if (*reinterpret_cast<const short*>(message + f.NullOffset)) return true;
    const unsigned short length = *reinterpret_cast<const unsigned short*>(message + f.Offset);
    int invalid = 0;
    utf8 = zr::platform::SjisToUtf8(
        std::string_view(reinterpret_cast<const char*>(message + f.Offset + sizeof(unsigned short)), length),
        &invalid);
    return invalid == 0;
}

// The operation's answer; every failure, a refused path included, is 0.
int Answer(const unsigned char* in, const std::vector<Field>& fields) {
    try {
        if (fields.empty()) return 0;
        std::string text[3];
        for (size_t i = 0; i < fields.size() && i < 3; ++i)
            if (!Text(in, fields[i], text[i])) return 0;
        const zr::udr::FileOps ops(zr::udr::ReadRoots(RootsFile()));
        return ops.Run(text[0], text[1], text[2]) ? 1 : 0;
    } catch (...) {
        // Nothing may cross into the server.
        return 0;
    }
}

// The one row of a call: WBOOL.
class Row : public Firebird::IExternalResultSetImpl<Row, ThrowStatusWrapper> {
public:
    explicit Row(bool pending) : pending_(pending) {}
    void dispose() override { delete this; }
    FB_BOOLEAN fetch(ThrowStatusWrapper*) override {
        const bool row = pending_;
        pending_ = false;
        return row ? FB_TRUE : FB_FALSE;
    }

private:
    bool pending_;
};

class Procedure : public Firebird::IExternalProcedureImpl<Procedure, ThrowStatusWrapper> {
public:
    Procedure(std::vector<Field> in, Field wbool) : in_(std::move(in)), wbool_(wbool) {}
    void dispose() override { delete this; }
    void getCharSet(ThrowStatusWrapper*, Firebird::IExternalContext*, char*, unsigned) override {}
    Firebird::IExternalResultSet* open(ThrowStatusWrapper*, Firebird::IExternalContext*, void* in,
                                       void* out) override {
        auto* o = static_cast<unsigned char*>(out);
        *reinterpret_cast<short*>(o + wbool_.NullOffset) = 0;
        *reinterpret_cast<ISC_LONG*>(o + wbool_.Offset) = Answer(static_cast<unsigned char*>(in), in_);
        return new Row(true);
    }

private:
    std::vector<Field> in_;
    Field wbool_;
};

// FILEOPERATION takes three text parameters, DIRECTORYTEST two; both answer
// one INTEGER.
class Factory : public Firebird::IUdrProcedureFactoryImpl<Factory, ThrowStatusWrapper> {
public:
    explicit Factory(unsigned texts) : texts_(texts) {}
    void dispose() override {}
    // The text arrives in Shift_JIS whatever character set the procedure
    // declares. Types and lengths stay as declared (VARCHAR, in bytes enough
    // for the Shift_JIS form of any declared set), so that the places the
    // routine's metadata gives are those of the buffers the engine passes.
    void setup(ThrowStatusWrapper* status, Firebird::IExternalContext*, Firebird::IRoutineMetadata*,
               Firebird::IMetadataBuilder* in, Firebird::IMetadataBuilder*) override {
        for (unsigned i = 0; i < texts_; ++i) in->setCharSet(status, i, kSjis0208);
    }
    Firebird::IExternalProcedure* newItem(ThrowStatusWrapper* status, Firebird::IExternalContext*,
                                          Firebird::IRoutineMetadata* metadata) override {
        Firebird::IMessageMetadata* in = metadata->getInputMetadata(status);
        Firebird::IMessageMetadata* out = metadata->getOutputMetadata(status);
        // Declared otherwise than VARCHAR, the procedure answers 0 to everything.
        std::vector<Field> fields;
        bool varying = in->getCount(status) == texts_;
        for (unsigned i = 0; i < texts_ && varying; ++i) {
            varying = (in->getType(status, i) & ~1u) == SQL_VARYING;
            fields.push_back({in->getOffset(status, i), in->getNullOffset(status, i)});
        }
        if (!varying) fields.clear();
        const Field wbool{out->getOffset(status, 0), out->getNullOffset(status, 0)};
        in->release();
        out->release();
        return new Procedure(std::move(fields), wbool);
    }

private:
    unsigned texts_;
};

Factory fileOperation(3);
Factory directoryTest(2);

}  // namespace

// The module's entry point, called by the UDR engine when it loads the
// library: registers the procedures by the names EXTERNAL NAME gives after "!".
extern "C" __attribute__((visibility("default"))) FB_BOOLEAN* firebird_udr_plugin(Firebird::IStatus* status,
                                                                                   FB_BOOLEAN* theirUnloadFlag,
                                                                                   Firebird::IUdrPlugin* plugin) {
    Firebird::CheckStatusWrapper wrapper(status);
    plugin->registerProcedure(&wrapper, "file_operation", &fileOperation);
    if (!(wrapper.getState() & Firebird::IStatus::STATE_ERRORS))
        plugin->registerProcedure(&wrapper, "directory_test", &directoryTest);
    // The engine learns through this flag whether the library was unloaded
    // before it (the flag set when the static object goes away).
    static struct UnloadFlag {
        FB_BOOLEAN* Theirs = nullptr;
        FB_BOOLEAN Mine = FB_FALSE;
        ~UnloadFlag() {
            if (Theirs && !Mine) *Theirs = FB_TRUE;
        }
    } unload;
    unload.Theirs = theirUnloadFlag;
    return &unload.Mine;
}
