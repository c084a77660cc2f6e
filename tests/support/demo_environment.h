#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dataset/data_module.h"
#include "startup/startup_env.h"
#include "refdb/builder.h"
#include "support/fb_test_server.h"
#include "support/temp_dir.h"

namespace zr::test {

// Points the start-up environment at a built data root as a stand-alone
// log-on leaves it (embedded engine): the database user, the file names, the
// data system folder, a log folder, the PC name and the group. Everything
// else starts from its defaults.
inline startup::TStartupEnv& StandAloneEnv(const refdb::BuiltRoot& root, const std::filesystem::path& logDir) {
    startup::TStartupEnv& e = startup::Env();
    e = startup::TStartupEnv();
    e.DbUser = "TAVELO";
    e.DbPassword = "tavelo";
    e.AppInfo.DataDefFile = "ACCDEF.FDB";
    e.AppInfo.DataFile = "ACCDAT.FDB";
    e.SysDir = root.SysDir.string();
    e.LogDir = logDir;
    std::filesystem::create_directories(e.LogDir);
    e.PcName = "test-pc";
    e.GroupId = 10000;
    return e;
}

// Points the start-up environment at a built data root as the wizard has it
// before the log-on: the settings file, the file names, a log folder, the PC
// and display names. With a server the root is opened to it and the settings
// file's "SERVER" section names it; the log-on then picks the mode.
inline startup::TStartupEnv& BeforeLogOnEnv(const refdb::BuiltRoot& root, const std::filesystem::path& dir,
                                            const std::optional<FbTestServer>& server) {
    startup::TStartupEnv& e = startup::Env();
    e = startup::TStartupEnv();
    e.AppInfo.DataDefFile = "ACCDEF.FDB";
    e.AppInfo.DataFile = "ACCDAT.FDB";
    e.AppInfo.DefaultDbPassword = "tavelo";
    e.AppInfo.ServerTempDir = "TEMP";
    e.SettingsFile = root.SettingsFile;
    e.LogDir = dir / "log";
    std::filesystem::create_directories(e.LogDir);
    e.PcName = "test-pc";
    e.AppDisplayName = "Zeltor連動コンポーネント";
    if (server) ServeRoot(*server, dir, root.SettingsFile, root.SysDir);
    return e;
}

// Points the start-up environment at a built data root as a log-on in the
// mode leaves it: stand-alone on the embedded engine, or client/server
// through the test server (the root opened to it). The database user and
// password, the file names, the data system folder, a log folder, the PC
// name and the group; the operator is the caller's to set.
inline startup::TStartupEnv& ModeEnv(const refdb::BuiltRoot& root, const std::filesystem::path& dir,
                                     const std::optional<FbTestServer>& server) {
    startup::TStartupEnv& e = startup::Env();
    e = startup::TStartupEnv();
    e.DbUser = server ? server->User : "TAVELO";
    e.DbPassword = server ? server->Password : "tavelo";
    if (server) {
        e.ConnectMode = startup::kClientServer;
        e.HostName = server->Host;
        OpenToServer(dir);
    }
    e.AppInfo.DataDefFile = "ACCDEF.FDB";
    e.AppInfo.DataFile = "ACCDAT.FDB";
    e.SysDir = root.SysDir.string();
    e.LogDir = dir / "log";
    std::filesystem::create_directories(e.LogDir);
    e.PcName = "test-pc";
    e.GroupId = 10000;
    return e;
}

// The demo data root in a temporary folder, the start-up environment pointing
// at it (stand-alone on the embedded engine, or client/server through the
// given test server) and a data module; all undone again at the end.
class DemoEnvironment {
public:
    DemoEnvironment() : DemoEnvironment(std::nullopt) {}
    // A root of the given data-set descriptions (with the demo operators)
    // instead of the demo data sets.
    explicit DemoEnvironment(std::optional<std::vector<nlohmann::json>> datasets,
                             const std::optional<FbTestServer>& server = std::nullopt) {
        startup::Env() = startup::TStartupEnv();
        if (datasets) {
            std::filesystem::create_directories(dir_ / "appdata");
            root_ = refdb::BuildDataRoot(dir_ / "appdata", refdb::DemoSystemDescription(), *datasets);
        } else {
            root_ = refdb::BuildDemo(dir_.Path());
        }
        env_.Set("ZR_REGISTRY", (dir_ / "registry.ini").string());
        env_.Set("ZR_COMMON_APPDATA", (dir_ / "appdata").string());
        startup::TStartupEnv& e = server ? ModeEnv(root_, dir_.Path(), server) : StandAloneEnv(root_, dir_ / "log");
        e.AppInfo.AppRegKey = "SOFTWARE\\Tavelo";
        e.AppInfo.ZaimuRegKey = "TaveloZaimu";
        e.AppInfo.HomeDir = "TaveloZaimu";
        dataset::CreateDataModule();
    }
    ~DemoEnvironment() {
        Disconnect();
        if (dataset::HasDataModule()) dataset::DestroyDataModule();
        startup::Env() = startup::TStartupEnv();
    }
    DemoEnvironment(const DemoEnvironment&) = delete;
    DemoEnvironment& operator=(const DemoEnvironment&) = delete;

    // Connects the demo data set of that record as the data-set connection
    // does and reads its facts; returns its folder.
    std::string Connect(int record) {
        folder_.clear();
        for (const refdb::BuiltDataset& d : root_.Datasets)
            if (d.Record == record) folder_ = d.Folder.string();
        if (folder_.empty()) throw std::runtime_error("no demo data set " + std::to_string(record));
        startup::Env().CurrentDataDir = folder_;
        if (!dataset::DM().fnAccDefConnected() || !dataset::DM().fnAccDatConnected({}, folder_, true) ||
            !dataset::DM().fnGetAccInfo())
            throw std::runtime_error("cannot connect demo data set " + std::to_string(record));
        return folder_;
    }
    void Disconnect() {
        if (dataset::HasDataModule() && dataset::DM().IBDatabaseDAT.Connected())
            dataset::DM().AccDatDisConnected(folder_, true, false);
    }

    const TempDir& Dir() const { return dir_; }
    const refdb::BuiltRoot& Root() const { return root_; }

private:
    TempDir dir_;
    ScopedEnv env_;
    refdb::BuiltRoot root_;
    std::string folder_;
};

}  // namespace zr::test
