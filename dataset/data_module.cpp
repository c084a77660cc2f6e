#include "dataset/data_module.h"

#include <memory>
#include <stdexcept>

#include "dataset/data_module_parts.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "startup/process_hooks.h"
#include "startup/startup_env.h"

namespace zr::dataset {

using startup::BuildStartupEnv;
using startup::Env;
using startup::Hooks;
using startup::TStartupEnv;
using startup::kStandAlone;

namespace {

std::unique_ptr<TDM> g_dm;

}  // namespace

namespace data_module_detail {

std::string Upper(std::string s) { return platform::SjisAsciiUpper(s); }

db::ConnectParams Params(const std::string& database) {
    const TStartupEnv& env = Env();
    return db::ConnectParams{database, env.DbUser, env.DbPassword, "SJIS_0208"};
}

}  // namespace data_module_detail

std::string TDM::DatabaseName(int connectMode, const std::string& host, const std::string& folder,
                              const std::string& file) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += file;
    // A plain path opens the file with the embedded engine, which cannot
    // share a file the server has open: in client/server mode even the
    // server on this computer (127.0.0.1) is reached through the network form.
    // The folder is kept as Shift_JIS text; the engine takes the file
    // system's UTF-8 name. A server's folders cannot be looked at from here,
    // so its path is simply converted.
    if (connectMode != kStandAlone && !host.empty()) return host + ":" + platform::SjisToUtf8(path);
    return platform::SjisToFsPath(path).string();
}

TDM& DM() {
    if (!g_dm) throw std::logic_error("the data module has not been created");
    return *g_dm;
}

bool HasDataModule() { return g_dm != nullptr; }

void CreateDataModule() { g_dm = std::make_unique<TDM>(); }

void DestroyDataModule() { g_dm.reset(); }

void StartEngine() {
    BuildStartupEnv();
    platform::SetMessageLogFolder(Env().LogDir);
    CreateDataModule();
    Hooks().DataVerifier = [](const std::string& host, const std::string& folder, bool silent) {
        return DM().VerifyDataSet(host, folder, silent);
    };
}

}  // namespace zr::dataset
