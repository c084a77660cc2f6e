#include "export/data_export.h"

#include <cstdio>
#include <iostream>
#include <system_error>
#include <vector>

#include "builder/syotokuzei_data_make.h"
#include "core/numbers.h"
#include "dataset/data_info.h"
#include "startup/startup_env.h"
#include "export/version.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/ini.h"
#include "platform/messages.h"
#include "platform/registry.h"

namespace zr::exporter {

using platform::TXmlSaveDoc;

namespace {

namespace fs = std::filesystem;

// The generation of the accounting product this build links with; its
// registry subkeys carry it as two digits ("...09").
constexpr int kProductGeneration = 9;

// The value of the installed accounting product: below the product family's
// key, the last subkey whose name contains the product key prefix and the
// generation wins (a later installation is listed after an earlier one).
std::string InstalledProductValue(std::string_view valueName) {
    const startup::TAppInfoRec& info = startup::Env().AppInfo;
    std::string key = info.AppRegKey;
    while (!key.empty() && key.back() == '\\') key.pop_back();
    if (key.empty() || !platform::RegistryKeyExists(key)) return {};
    char generation[16];
    std::snprintf(generation, sizeof generation, "%.2d", kProductGeneration);
    std::string search = platform::SjisAsciiLower(info.ZaimuRegKey) + generation;
    std::vector<std::string> subkeys = platform::RegistrySubkeys(key);
    for (auto it = subkeys.rbegin(); it != subkeys.rend(); ++it)
        if (platform::SjisAsciiLower(*it).find(search) != std::string::npos)
            return platform::RegistryReadString(key + "\\" + *it, valueName);
    return {};
}

// The start-up environment's data root once it is built; the descriptor is
// created before that, so it falls back to the same rule: the common
// application-data folder (or the program folder) plus the product folder.
fs::path DataRootFolder() {
    const startup::TStartupEnv& env = startup::Env();
    if (!env.DataRoot.empty()) return env.DataRoot;
    fs::path base = platform::CommonAppDataFolder();
    if (base.empty()) base = platform::ProgramFolder();
    // The folder name is taken as its bytes, as the start-up environment does,
    // so both name the same folder.
    const std::string& home = env.AppInfo.HomeDir;
    return home.empty() ? base : base / home;
}

// "yyyymmdd"; a period not yet chosen is written empty.
std::string FormatYmd(const core::Date& d) {
    if (d.IsNull()) return {};
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", d.Year(), d.Month(), d.Day());
    return text;
}

const char* HasuuSyokyakuText(int hasuuKind) {
    switch (hasuuKind) {
    case core::kRoundHalf: return "3";
    case core::kRoundUp: return "2";
    default: return "1";
    }
}

}  // namespace

TComDataExport::TComDataExport(int launchFunction, fs::path exportFile) {
    ExeName = platform::SjisAsciiUpper(platform::ProgramFileName());
    ProgramDir = platform::ProgramFolder();
    ProgramDrive = ProgramDir.root_path();
    DataRoot = DataRootFolder();
    IniDir = DataRoot / "ini";
    TargetProductName = platform::Sjis("所得税のZeltor");
    ModeCode = "ST";
    LaunchFunction = launchFunction;
    GyoumuPrefix = "ST14";
    FormatVersion = 1;
    FunctionId = launchFunction == 0 ? 1 : launchFunction;
    ConnectedProgramVer = "9.0.0";
    RequiredVersion = "9.0.0";

    ProgramName = InstalledProductValue("Product");
    ProgramVer = InstalledProductValue("Version");
    Title = platform::Sjis("所得税のZeltor from ") + ProgramName;

    SelectDataType = SelectionDataType(ModeCode);
    auto [major, minor, revision] = VersionParts(RequiredVersion);
    VersionText = std::to_string(major) + "." + std::to_string(minor);
    DataMajorVersion = std::to_string(major);

    ExportFile = std::move(exportFile);
    ReadIni();
}

TComDataExport::~TComDataExport() {
    if (!KeepSettings) return;
    try {
        WriteIni();
    } catch (const std::exception& e) {
        std::string text = "連動設定を保存できませんでした。\r" + IniFilePath().string() + "\r" + e.what();
        try {
            platform::ShowMessage(platform::MsgType::Warning, text);
        } catch (...) {
            std::cerr << text << '\n';
        }
    }
}

void TComDataExport::TakeDataSetFacts(const dataset::TAccInfo& a, const std::string& folder) {
    DataDir = folder;
    KomonsakiName = a.Shougou;
    FiscalYear = a.Nendo;
    PeriodStart = a.Kishu;
    PeriodEnd = a.Kimatu;
    ClosingDay = a.Sime;
    FirstPeriod = a.FirstCell;
    LastPeriod = a.LastCell;
    FinalPeriod = a.LastCell;
    TaxTreatment = a.TaxDefUh;
    SimplifiedTax = a.TaxKanni;
    TaxBusinessKind = a.TaxJigyou;
    TaxCalcMethod = 0;
    DataType = a.DataType;
    CodeType = a.CodeType;
    SyotokuSyurui = a.DataType != dataset::kDataTypeIndividual ? 0
                    : a.CodeType == dataset::kCodeTypeRealEstate ? builder::kFudosanSyotoku
                    : a.CodeType == dataset::kCodeTypeAgriculture ? builder::kNougyouSyotoku
                    : builder::kEigyouSyotoku;
}

fs::path TComDataExport::IniFilePath() const { return IniDir / "Zeltor.ini"; }

std::string TComDataExport::IniSection(std::string_view modeCode) {
    struct Row { std::string_view mode, section; };
    static constexpr Row kSections[] = {
        {"HJ", "HOJINZEI"},     {"HJ_G", "HOJINZEI_G"},       {"SY", "SYOUHIZEI"},
        {"UG", "UTIWAKESYO"},   {"UG_G", "GAIKYOUSYO"},       {"ST", "SYOTOKUZEI"},
        {"ST_G", "SYOTOKUZEI_G"}, {"RC", "RENKETUNOUZEI"},    {"RC_G", "RENKETUNOUZEI_G"},
    };
    for (const Row& r : kSections)
        if (r.mode == modeCode) return std::string(r.section);
    return {};
}

int TComDataExport::SelectionDataType(std::string_view modeCode) {
    if (modeCode.find("ST") != std::string_view::npos) return 2;
    if (modeCode.find("SY") != std::string_view::npos) return 0;
    return 1;
}

void TComDataExport::ReadIni() {
    std::string section = IniSection(ModeCode);
    if (section.empty()) return;
    platform::IniFile ini(IniFilePath());
    StoredDataEntry = ini.ReadString(section, "DATA");
    KomonsakiName = ini.ReadString(section, "KOMONSAKI");
    if (LaunchFunction == 0) ExportFile = platform::SjisToUtf8(ini.ReadString(section, "EXPORTFILE"));
}

void TComDataExport::WriteIni() const {
    std::string section = IniSection(ModeCode);
    if (section.empty()) return;
    // Without the data root the start failed before anything was chosen, and
    // no folder is made for settings nobody gave. The settings folder is made
    // here, in the data root only; a folder that cannot be made shows up as
    // the write's failure.
    std::error_code ec;
    if (!fs::is_directory(DataRoot, ec)) return;
    fs::create_directory(IniDir, ec);
    platform::IniFile ini(IniFilePath());
    ini.WriteString(section, "DATA", StoredDataEntry);
    ini.WriteString(section, "KOMONSAKI", KomonsakiName);
    if (LaunchFunction != 0) return;
    // The settings hold Shift_JIS: a name with a character code page 932 has
    // no form for would come back with "?" in its place and name another
    // file. The name stored before stays, and the person learns why this one
    // is not proposed next time.
    int unmapped = 0;
    const std::string stored = platform::Utf8ToSjis(ExportFile.string(), &unmapped);
    if (unmapped == 0) {
        ini.WriteString(section, "EXPORTFILE", stored);
    } else {
        platform::ShowMessage(platform::MsgType::Warning,
                              "中間ファイル名(" + ExportFile.string() +
                                  ")には Shift_JIS で表せない文字が含まれるため、次回のために記憶できませんでした。\r"
                                  "記憶しているファイル名は前回のままです。\r");
    }
}

void TComDataExport::SetSystemNode(TXmlSaveDoc& doc) const {
    xmlNodePtr root = doc.CreateRoot("REPORT", "");
    xmlNodePtr system = doc.AddNode(root, "SYSTEM");
    doc.AddTextNode(system, "GYOUMUPREFIX", "", "", GyoumuPrefix);
    doc.AddTextNode(system, "VERSION", "", "", std::to_string(FormatVersion));
    doc.AddTextNode(system, "FUNCTIONID", "", "", std::to_string(FunctionId));
    doc.AddTextNode(system, "CONNECTEDPROGRAMVER", "", "", ConnectedProgramVer);
    doc.AddTextNode(system, "PROGRAMNAME", "", "", ProgramName);
    doc.AddTextNode(system, "PROGRAMVER", "", "", ProgramVer);
}

void TComDataExport::SetBasicNode(TXmlSaveDoc& doc) const {
    xmlNodePtr basic = doc.AddNode(nullptr, "BASIC");
    doc.AddTextNode(basic, "KOMONSAKINAME", "", "", KomonsakiName);
    auto text = [&](xmlNodePtr parent, const char* name, const std::string& value) {
        doc.AddTextNode(parent, name, "", "", value);
    };
    auto period = [&] {
        text(basic, "JIGYOUNENDOFROM", FormatYmd(PeriodStart));
        text(basic, "JIGYOUNENDOTO", FormatYmd(PeriodEnd));
    };
    const std::string& p = GyoumuPrefix;

    if (p == "HJ16" || p == "HJ13" || p == "UG16" || p == "UG13" || p == "HJ18" || p == "HJ19") {
        period();
    } else if (p == "HJ21" || p == "RC25") {
        period();
        xmlNodePtr pattern = doc.AddNode(basic, "PATTERN");
        xmlNodePtr bs = doc.AddNode(pattern, "BS");
        text(doc.AddNode(bs, "CA"), "Doubtful", "A2");
        text(doc.AddNode(bs, "PPE"), "DepImp", "B6");
        xmlNodePtr ioa = doc.AddNode(bs, "IOA");
        text(ioa, "Doubtful", "C2");
        text(ioa, "DepImp", "D6");
        xmlNodePtr pl = doc.AddNode(pattern, "PL");
        text(pl, "Sales", "E3");
        text(pl, "Cos", "F1");
        text(pl, "Sga", "G1");
    } else if (p == "SY13" || p == "SY26") {
        period();
        const char* accumulation = TaxCalcMethod != 0 ? "2" : "1";
        text(basic, "HOUJINKOJINKUBUN", DataType == dataset::kDataTypeIndividual ? "2" : "1");
        text(basic, "KAZEIKUBUN", SimplifiedTax != 0 ? "2" : "1");
        text(basic, "KEIKASHOCHIKAZEISHISAN", p == "SY13" ? "2" : "1");
        text(basic, "URIAGEZEIGAKUKEISAN", accumulation);
        text(basic, "SHIIREZEIGAKUKEISAN", SimplifiedTax != 0 ? "" : accumulation);
    } else if (p == "ST14" && (FunctionId == 1 || FunctionId == 3)) {
        text(basic, "AOSIROKUBUN", "1");
        period();
        text(basic, "SYOTOKUSYURUI", std::to_string(SyotokuSyurui));
    } else if (p == "ST14" && (FunctionId == 2 || FunctionId == 4)) {
        period();
        text(basic, "HASUU_SYOUKYAKU", HasuuSyokyakuText(HasuuKind));
    } else {
        throw EDataExportError("業務Prefixが条件に加えられていません。", "SetBasicNode(BASICﾉｰﾄﾞを作成)",
                               kNoBasicVariant);
    }
}

}  // namespace zr::exporter
