/*
 * A command-line tool over the refdb builder, chosen by its first argument: "demo" builds a demo
 * environment, "build" builds a data root from a system description and dataset descriptions, and
 * "schema" creates one empty database. Both builds print the resulting root through Report. Exit
 * codes tell outcomes apart: 0 done, 2 wrong usage or an existing schema target, 1 any exception.
 */
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "refdb/builder.h"

namespace fs = std::filesystem;

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage:\n"
                 "  zeltor-rendo-refdb demo DIR\n"
                 "      the demo environment: DIR/appdata (common application data with the data\n"
                 "      root) and DIR/registry.ini\n"
                 "  zeltor-rendo-refdb build APPDATA SYSTEM.json DATASET.json...\n"
                 "      a data root under the common application-data folder APPDATA from\n"
                 "      descriptions (refdb/FORMAT.md)\n"
                 "  zeltor-rendo-refdb schema system|dataset|facility FILE\n"
                 "      an empty database with the schema\n");
}

// Record numbers print zero-padded to four digits (record 7 as 0007); place datasets also show
// their place number.
void Report(const zr::refdb::BuiltRoot& root) {
    std::printf("data root %s\n", root.DataRoot.c_str());
    for (const auto& d : root.Datasets)
        std::printf("  %04d %s (data type %d, code type %d, %d journal entries)\n", d.Record, d.Name.c_str(),
                    d.DataType, d.CodeType, d.Entries);
    for (const auto& d : root.PlaceDatasets)
        std::printf("  place %d: %04d %s (data type %d, code type %d, %d journal entries)\n", d.Place, d.Record,
                    d.Name.c_str(), d.DataType, d.CodeType, d.Entries);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 2 && args[0] == "demo") {
            Report(zr::refdb::BuildDemo(args[1]));
            return 0;
        }
        // With exactly three arguments the build runs with no dataset descriptions, only the
        // system one.
        if (args.size() >= 3 && args[0] == "build") {
            nlohmann::json system = zr::refdb::ParseDescription(zr::platform::ReadFileBytes(args[2]), args[2]);
            std::vector<nlohmann::json> sets;
            for (std::size_t i = 3; i < args.size(); ++i)
                sets.push_back(zr::refdb::ParseDescription(zr::platform::ReadFileBytes(args[i]), args[i]));
            Report(zr::refdb::BuildDataRoot(args[1], system, sets));
            return 0;
        }
        if (args.size() == 3 && args[0] == "schema") {
            // Checked before creating, so an existing file is never overwritten; this answers 2
            // like a usage error.
            if (fs::exists(args[2])) {
                std::fprintf(stderr, "zeltor-rendo-refdb: %s exists\n", args[2].c_str());
                return 2;
            }
            // The dataset and facility kinds share one creator, told apart only by its second
            // argument.
            if (args[1] == "system") zr::refdb::CreateSystemDatabase(args[2]);
            else if (args[1] == "dataset") zr::refdb::CreateDatasetDatabase(args[2], false);
            else if (args[1] == "facility") zr::refdb::CreateDatasetDatabase(args[2], true);
            else {
                Usage();
                return 2;
            }
            return 0;
        }
        Usage();
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zeltor-rendo-refdb: %s\n", e.what());
        return 1;
    }
}
