#pragma once

#include <filesystem>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "dataset/data_module.h"
#include "core/date.h"
#include "platform/xml_save_doc.h"

namespace zr::ledger {
class TSettlementPrefetch;
}  // namespace zr::ledger

namespace zr::exporter {

struct TStagedStatement;

// A failure while writing the intermediate file. The message and Where are
// UTF-8 because they are shown to the operator; Where names the operation and
// step that failed and may be empty.
class EDataExportError : public std::runtime_error {
public:
    EDataExportError(const std::string& message, std::string where = {}, int code = 0,
                     std::exception_ptr cause = nullptr)
        : std::runtime_error(message), Where(std::move(where)), Code(code), Cause(std::move(cause)) {}

    std::string Where;
    int Code = 0;
    // The database error behind the failure, if one was: a lost server
    // connection is reported as such, not as a failed statement.
    std::exception_ptr Cause;
};

// The business prefix has no "BASIC" variant.
inline constexpr int kNoBasicVariant = 256;

// The export descriptor: what this build exports and for whom (the installed
// accounting product from the registry, the importing tax-return product), the
// header values of the intermediate file, the data-set facts chosen in the
// wizard and the file to write. It remembers the user's last choices in
// "Zeltor.ini", a settings file shared with the sibling linkage programs.
//
// The fields are public, as the wizard, the summary and the export runner
// fill and read them directly. Text fields are Shift_JIS bytes; folders and
// the intermediate file are native paths, converted to Shift_JIS only where
// they are stored in the settings file.
class TComDataExport {
public:
    // launchFunction is the message parameter of the command line (0 without
    // one); exportFile the intermediate file handed over by a caller. Reads the
    // installed product's name and version from the registry and the last
    // choices from the settings file; without a caller the stored file name
    // replaces exportFile. Needs Env().AppInfo filled.
    TComDataExport(int launchFunction, std::filesystem::path exportFile);
    // Writes the settings file back; a failure is reported, never thrown.
    virtual ~TComDataExport();
    TComDataExport(const TComDataExport&) = delete;
    TComDataExport& operator=(const TComDataExport&) = delete;

    // The mode's section of "Zeltor.ini": "DATA", "KOMONSAKI" and, only when
    // started without a caller, "EXPORTFILE". Missing keys read as empty.
    // Nothing is read or written for a mode code without a section.
    void ReadIni();
    // Throws std::runtime_error when the file cannot be written. A file name
    // Shift_JIS cannot carry is not stored (the one stored before stays),
    // with a warning.
    void WriteIni() const;
    // Whether the linkage settings are written back when the descriptor
    // goes; a start that is refused leaves them as they were.
    bool KeepSettings = true;

    // Creates the document element "REPORT" and its "SYSTEM" section.
    void SetSystemNode(platform::TXmlSaveDoc& doc) const;
    // Appends the "BASIC" section for the business prefix; EDataExportError
    // with code kNoBasicVariant when the prefix (with the function identifier)
    // has no variant.
    void SetBasicNode(platform::TXmlSaveDoc& doc) const;
    // Takes the chosen data set's facts, as the wizard does when the data
    // page is left: folder, name, fiscal year and period, closing day, the
    // calculation range, the tax settings, data and code type, and the income
    // kind the data set's statement implies (1 business, 3 real estate, 4
    // agriculture for individuals; 0 otherwise).
    void TakeDataSetFacts(const dataset::TAccInfo& facts, const std::string& folder);

    // Writes the data section; each target product's descriptor supplies it.
    virtual void SetDataNode(platform::TXmlSaveDoc& doc) = 0;
    // The statement the last SetDataNode staged; null before one succeeded
    // and for a descriptor that stages none.
    virtual const TStagedStatement* Staged() const { return nullptr; }
    // The run's reading ahead of the trial balance, handed to the statement
    // store SetDataNode loads; null: the store reads the balance itself.
    ledger::TSettlementPrefetch* SettlementPrefetch = nullptr;

    // "Zeltor.ini" in the settings folder.
    std::filesystem::path IniFilePath() const;
    // The section of "Zeltor.ini" that holds a mode's choices; empty when the
    // mode code has none.
    static std::string IniSection(std::string_view modeCode);
    // The "DataType" condition the data-selection dialog is given: 2
    // (individuals) for the income-tax modes, 0 (no condition) for the
    // consumption-tax modes, else 1.
    static int SelectionDataType(std::string_view modeCode);

    std::string ExeName;                  // executable's file name, upper-cased
    std::filesystem::path ProgramDir;     // folder of the executable
    std::filesystem::path ProgramDrive;   // root of the program folder
    std::filesystem::path DataRoot;       // common application data + HomeDir
    std::filesystem::path IniDir;         // DataRoot/ini, created when the settings are written
    std::string Title;                    // "所得税のZeltor from " + ProgramName
    std::string TargetProductName;        // "所得税のZeltor"
    std::string ModeCode;                 // "ST": selects pages, checks and file variants
    int LaunchFunction = 0;               // message parameter of the command line
    std::string GyoumuPrefix;             // "GYOUMUPREFIX"; selects the "BASIC" variant
    int FormatVersion = 1;                // "VERSION"
    int FunctionId = 1;                   // "FUNCTIONID": launch function, 1 for 0
    std::string ConnectedProgramVer;      // "CONNECTEDPROGRAMVER"
    std::string ProgramName;              // "PROGRAMNAME": installed product (registry "Product")
    std::string ProgramVer;               // "PROGRAMVER": its version (registry "Version")
    std::string RequiredVersion;          // lowest accepted program and data version
    std::string KomonsakiName;            // "KOMONSAKINAME": the client's (data set's) name
    int FiscalYear = 0;                   // number of the fiscal year (期)
    core::Date PeriodStart;               // first day of the fiscal period
    core::Date PeriodEnd;                 // last day of the fiscal period
    int ClosingDay = 99;                  // closing day of month; 99 = month end
    int SyotokuSyurui = 0;                // income kind: 0 none, 1 business, 2 other, 3 real estate, 4 agriculture
    int HasuuKind = 0;                    // rounding kind, selects "HASUU_SYOUKYAKU"
    bool IncludeBreakdowns = false;       // the wizard's "連動対象項目"
    std::string DataDir;                  // folder of the chosen data set
    std::string StoredDataEntry;          // settings value "DATA", carried through
    int FirstPeriod = 0;                  // first cell of the calculation range (1-16)
    int LastPeriod = 0;                   // last cell of the calculation range
    int FinalPeriod = 0;                  // year-end cell of the data set's calendar
    int TaxTreatment = 0;                 // 0 tax-included, 1 tax-excluded
    int SimplifiedTax = 0;                // non-zero: simplified consumption tax
    int TaxBusinessKind = 0;              // consumption-tax business kind
    int TaxCalcMethod = 0;                // non-zero: accumulation method (積上方式)
    int DataType = 0;                     // 1 corporation, 2 individual, 3 medical corporation
    int CodeType = 0;                     // account scheme of the data set
    std::filesystem::path ExportFile;     // the intermediate file to write
    int SelectDataType = 2;               // see SelectionDataType
    std::string VersionText;              // "%d.%d" of the required version
    std::string DataMajorVersion;         // "%d" of the required major version
};

}  // namespace zr::exporter
