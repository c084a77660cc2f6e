#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/firebird.h"
#include "dataset/data_module.h"
#include "startup/startup_env.h"
#include "refdb/builder.h"
#include "support/demo_environment.h"
#include "support/temp_dir.h"

namespace zr::test {

// Runs statements on the connected data set in its transaction and commits,
// as the accounting application would have stored them.
inline void Exec(const std::vector<std::string>& sqls) {
    db::Transaction& tr = dataset::DM().IBTransactionDAT;
    tr.Start();
    for (const std::string& sql : sqls) db::Statement(tr, sql).Execute();
    tr.Commit();
}

// The record of the statement item on that line of that group in the
// connected data set, -1 if there is none.
inline int ItemRec(const char* group, int line) {
    db::Transaction& tr = dataset::DM().IBTransactionDAT;
    tr.Start();
    db::Statement q(tr, "SELECT REC FROM EXTERKS WHERE KGROUP=:G AND SUBREC=:S");
    q.Set("G", group).Set("S", line);
    int rec = q.Fetch() ? int(q.AsInt("REC")) : -1;
    q.Close();
    tr.Commit();
    return rec;
}

// A data root built once for a suite of statement tests in a temporary
// folder, with an untouched copy of every data set, so that each test starts
// from its data set as described and connects it through the data module as
// the statement stores expect it. Made in SetUpTestSuite and dropped in
// TearDownTestSuite; Connect in SetUp (or in the test), Disconnect in TearDown.
class StatementFixture {
public:
    // Builds the root from the system and data-set descriptions under the
    // folder's "appdata" and keeps the pristine copies beside it.
    StatementFixture(const nlohmann::json& system, const std::vector<nlohmann::json>& datasets) {
        std::filesystem::create_directories(dir_ / "appdata");
        root_ = refdb::BuildDataRoot(dir_ / "appdata", system, datasets);
        for (const refdb::BuiltDataset& d : root_.Datasets)
            std::filesystem::copy_file(d.Database, Pristine(d.Record),
                                       std::filesystem::copy_options::overwrite_existing);
    }
    StatementFixture(const StatementFixture&) = delete;
    StatementFixture& operator=(const StatementFixture&) = delete;

    // Restores the data set of that record as it was built, points the
    // start-up environment at the root stand-alone, makes a data module and
    // connects the definitions, the data set and its facts. Fails the test
    // (fatally) when the data set is missing or a connection fails.
    void Connect(int record) {
        dataset_ = {};
        for (const refdb::BuiltDataset& d : root_.Datasets)
            if (d.Record == record) dataset_ = d;
        ASSERT_FALSE(dataset_.Folder.empty()) << "no data set " << record;
        std::filesystem::copy_file(Pristine(record), dataset_.Database,
                                   std::filesystem::copy_options::overwrite_existing);
        StandAloneEnv(root_, dir_ / "log");
        dataset::CreateDataModule();
        ASSERT_TRUE(dataset::DM().fnAccDefConnected());
        ASSERT_TRUE(dataset::DM().fnAccDatConnected({}, Folder(), false));
        ASSERT_TRUE(dataset::DM().fnGetAccInfo());
    }

    // Disconnects the data set and drops the data module; nothing when no
    // data module is left.
    void Disconnect() {
        if (dataset::HasDataModule()) {
            if (!dataset_.Folder.empty()) dataset::DM().AccDatDisConnected(Folder(), false);
            dataset::DestroyDataModule();
        }
        dataset_ = {};
    }

    // The data set connected last (empty when none is).
    const refdb::BuiltDataset& Dataset() const { return dataset_; }
    std::string Folder() const { return dataset_.Folder.string(); }
    const refdb::BuiltRoot& Root() const { return root_; }
    const TempDir& Dir() const { return dir_; }

private:
    std::filesystem::path Pristine(int record) const {
        return dir_ / ("pristine" + std::to_string(record) + ".fdb");
    }

    TempDir dir_;
    refdb::BuiltRoot root_;
    refdb::BuiltDataset dataset_;
};

}  // namespace zr::test
