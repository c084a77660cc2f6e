// Client/server latency of the headless export, step by step, in this
// process: the steps of TExportRunner::Run (and of --list) timed one by one,
// with the request/response turns a relay counted during each step.
//
// The environment is the export program's own (ZR_COMMON_APPDATA,
// ZR_REGISTRY, HOME, the AppInfo.ini beside this program's build); the relay
// (bench/turnrelay.py) rewrites its stats file after every chunk, and this
// program reads it between the steps. bench/latency.sh sets all of it up;
// see bench/README.md.
//
// usage: bench_latency --server HOST[/PORT] --operator CODE --password-file FILE
//                      --record N --output FILE [--stats FILE]
// Without --server the steps run stand-alone (embedded engine), with no turns.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dataset/logon.h"
#include "export/export_runner.h"
#include "platform/messages.h"
#include "startup/startup_env.h"
#include "startup/user_messages.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
    std::string Server, Operator = "10", PasswordFile, Output, Stats;
    int Record = 1;
};

[[noreturn]] void Usage(const std::string& why) {
    std::cerr << why << "\n"
              << "usage: bench_latency [--server HOST[/PORT]] --operator CODE --password-file FILE --record N "
                 "--output FILE [--stats FILE]\n";
    std::exit(2);
}

Options ParseArgs(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Usage(a + " needs a value");
            return argv[++i];
        };
        if (a == "--server") o.Server = value();
        else if (a == "--operator") o.Operator = value();
        else if (a == "--password-file") o.PasswordFile = value();
        else if (a == "--record") o.Record = std::stoi(value());
        else if (a == "--output") o.Output = value();
        else if (a == "--stats") o.Stats = value();
        else Usage("unknown argument " + a);
    }
    if (o.PasswordFile.empty() || o.Output.empty()) Usage("--password-file and --output are needed");
    return o;
}

// The relay's turn count so far (0 without a relay).
long Turns(const std::string& stats) {
    if (stats.empty()) return 0;
    std::ifstream in(stats);
    std::string word;
    in >> word;  // turns=N
    return word.rfind("turns=", 0) == 0 ? std::stol(word.substr(6)) : 0;
}

// Prints what the steps show instead of waiting for a button.
class Sink : public zr::platform::MessageSink {
public:
    Sink() { previous_ = zr::platform::SetMessageSink(this); }
    ~Sink() override { zr::platform::SetMessageSink(previous_); }
    zr::platform::MsgResult Show(zr::platform::MsgType type, const std::string& text, zr::platform::MsgButtons,
                                 const std::string&) override {
        if (type == zr::platform::MsgType::Error) ++errors;
        std::cerr << "message (" << int(type) << "): " << text << "\n";
        return zr::platform::MsgResult::Ok;
    }
    int errors = 0;

private:
    zr::platform::MessageSink* previous_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    const Options o = ParseArgs(argc, argv);
    zr::startup::SetHeadless(true);
    Sink sink;

    zr::dataset::LogonRequest logon;
    logon.ConnectMode = o.Server.empty() ? zr::startup::kStandAlone : zr::startup::kClientServer;
    logon.OperatorCode = o.Operator;
    logon.HostOverride = o.Server;
    {
        std::ifstream in(o.PasswordFile);
        std::getline(in, logon.Password);
    }

    struct Row {
        std::string step;
        double ms;
        long turns;
    };
    std::vector<Row> rows;
    bool ok = true;
    auto step = [&](const std::string& name, const std::function<bool()>& work) {
        if (!ok) return;
        const long t0 = Turns(o.Stats);
        const auto c0 = Clock::now();
        ok = work();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - c0).count();
        rows.push_back({name, ms, Turns(o.Stats) - t0});
        if (!ok) std::cerr << "step failed: " << name << "\n";
    };

    zr::exporter::TExportRunner runner;
    zr::exporter::TExportChoice choice;
    choice.Output = o.Output;
    std::optional<std::string> folder;
    step("start: CreateDescriptor, StartEngine (to the log-on dialog)",
         [&] { return runner.CreateDescriptor(0, o.Output, false) && runner.StartEngine(); });
    step("log-on: LogOn, operator settings (OK to the data list)", [&] { return runner.LogOn(logon); });
    step("data list: DataSets (as --list)", [&] { return runner.DataSets().has_value(); });
    step("data set: FolderOfRecord, ConnectDataSet", [&] {
        folder = runner.FolderOfRecord(o.Record);
        return folder && runner.ConnectDataSet(*folder);
    });
    step("export: FillDescriptor, WriteDocument", [&] {
        return runner.FillDescriptor(choice) && runner.ReportWrite(runner.WriteDocument(), false);
    });
    step("release: data set, log-on record, system database", [&] {
        runner.Release();
        return true;
    });

    double totalMs = 0;
    long totalTurns = 0;
    std::printf("| step | ms | turns |\n|---|---:|---:|\n");
    for (const Row& r : rows) {
        std::printf("| %s | %.1f | %ld |\n", r.step.c_str(), r.ms, r.turns);
        totalMs += r.ms;
        totalTurns += r.turns;
    }
    std::printf("| all steps | %.1f | %ld |\n", totalMs, totalTurns);
    return ok && sink.errors == 0 ? 0 : 1;
}
