/*
 * Turns the program's arguments into an ExportOptions and throws std::invalid_argument, whose
 * message main shows before exiting with status 2, for any unknown, repeated, malformed or
 * conflicting option. Each argument is first split into a name and an optional "=value". The
 * per-option branches then take the value from there or from the next argument. Rules that join
 * several options are checked only after the loop, so they hold whatever the order on the command
 * line. Help, list, verify and review modes return early, each with its own set of rules.
 */
#include "tools/export/options.h"

#include <charconv>
#include <optional>
#include <set>
#include <stdexcept>

#include "platform/files.h"

namespace zr::tools {

namespace {

// std::from_chars must consume the whole text as a base-10 int. So "12x" stops at 'x' and is
// refused, and " 5" and "+5" are refused too, because from_chars takes no leading space or plus
// sign. A value beyond int's range gives result_out_of_range and is refused. "-3" is accepted, so
// callers check their own ranges.
int ParseNumber(const std::string& option, const std::string& text) {
    int value = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || p != text.data() + text.size())
        throw std::invalid_argument(option + " には数値を指定してください: " + text);
    return value;
}

}  // namespace

ExportOptions ParseOptions(const std::vector<std::string>& args) {
    ExportOptions o;
    // PreviewFormat already holds a default, so this flag records whether --format was actually
    // given, for the check that it comes with --preview.
    bool formatGiven = false;
    // An option given twice would silently keep its last value (two records,
    // two files): the person is asked which one was meant.
    std::set<std::string> given;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        // Only "--" names are split, at the first '=', so "--output=a=b" gives the value "a=b".
        // "-h=x" stays whole and ends as an unknown option.
        if (name.rfind("--", 0) == 0) {
            if (size_t eq = name.find('='); eq != std::string::npos) {
                inlineValue = name.substr(eq + 1);
                name = name.substr(0, eq);
            }
        }
        // An inline value wins even when empty ("--output=" gives ""). Otherwise the next argument
        // is consumed by advancing i, so the loop skips it. It is taken even if it starts with
        // '-', so "--output --list" names a file "--list".
        auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size()) throw std::invalid_argument(name + " には値が必要です。");
            return args[++i];
        };
        // Refuses a value on a switch, such as "--list=yes", instead of ignoring it.
        auto flag = [&] {
            if (inlineValue) throw std::invalid_argument(name + " は値を取りません。");
        };
        // The duplicate check runs before the name is matched, and only for names starting with
        // '-'. "-h" is recorded as "--help", so "-h --help" counts as a repeat. --tax-included and
        // --tax-excluded are different names, so the pair passes here and is caught below.
        if (name.rfind("-", 0) == 0 && !given.insert(name == "-h" ? "--help" : name).second)
            throw std::invalid_argument(name + " が2回以上指定されています。1回だけ指定してください。");
        if (name == "--help" || name == "-h") {
            flag();
            o.Help = true;
        } else if (name == "--list") {
            flag();
            o.List = true;
        } else if (name == "--operator") {
            o.OperatorCode = value();
        } else if (name == "--password-file") {
            o.PasswordFile = value();
        } else if (name == "--password-stdin") {
            flag();
            o.PasswordStdin = true;
        } else if (name == "--password") {
            // A password on the command line is visible to every user of the
            // computer (process list, shell history).
            throw std::invalid_argument(
                "パスワードはコマンドラインに指定できません。--password-file または --password-stdin を使用してください。");
        } else if (name == "--server") {
            o.Server = value();
            // Only "--server=" or an empty argument can reach this; an empty Server would silently
            // mean stand-alone.
            if (o.Server.empty()) throw std::invalid_argument("--server にサーバー名を指定してください。");
        } else if (name == "--record") {
            // Any int is accepted here, negative numbers included; no range is applied.
            o.Record = ParseNumber(name, value());
        } else if (name == "--place") {
            const int place = ParseNumber(name, value());
            // Data places are numbered 0 to 99; whether --place fits the other options is checked
            // after the loop.
            if (place < 0 || place > 99)
                throw std::invalid_argument("--place には 0 から 99 までのデータの場所の番号を指定してください。");
            o.Place = place;
        } else if (name == "--data") {
            // Given as the file system names it (UTF-8, as --list prints it),
            // kept as the Shift_JIS text the data list holds.
            const std::string folder = value();
            // An empty optional means the folder name has a character Shift_JIS cannot hold, so it
            // could never match a data-list entry.
            const std::optional<std::string> kept = platform::FsPathToSjis(folder);
            if (!kept)
                throw std::invalid_argument("--data のフォルダ名(" + folder +
                                            ")は会計データのフォルダとして使えません(Shift_JISにない文字が含まれています)。");
            o.DataFolder = *kept;
        } else if (name == "--output") {
            o.Output = value();
        } else if (name == "--income-kind") {
            int kind = ParseNumber(name, value());
            // Only the range 1 to 4 is checked here; whether the kind suits the data set's code
            // type cannot be known until the data is read.
            if (kind < 1 || kind > 4) throw std::invalid_argument("--income-kind は 1, 2, 3, 4 のいずれかです。");
            o.IncomeKind = kind;
        } else if (name == "--tax-included" || name == "--tax-excluded") {
            flag();
            const int treatment = name == "--tax-included" ? 0 : 1;
            // 0 means included and 1 excluded. Repeating the same switch is already refused as a
            // duplicate, so this fires only for the opposite pair, such as "--tax-included
            // --tax-excluded".
            if (o.TaxTreatment && *o.TaxTreatment != treatment)
                throw std::invalid_argument("--tax-included と --tax-excluded は同時に指定できません。");
            o.TaxTreatment = treatment;
        } else if (name == "--breakdowns") {
            flag();
            o.Breakdowns = true;
        } else if (name == "--check") {
            flag();
            o.Check = true;
        } else if (name == "--verify") {
            flag();
            o.Verify = true;
        } else if (name == "--preview") {
            flag();
            o.Preview = true;
        } else if (name == "--pdf") {
            o.Pdf = value();
            if (o.Pdf.empty()) throw std::invalid_argument("--pdf に PDF ファイルを指定してください。");
        } else if (name == "--timeout") {
            const int seconds = ParseNumber(name, value());
            // Zero and negative seconds are refused; without --timeout the field keeps its
            // default.
            if (seconds < 1) throw std::invalid_argument("--timeout には 1 以上の秒数を指定してください。");
            o.TimeoutSeconds = seconds;
        } else if (name == "--format") {
            const std::string format = value();
            if (format == "text") o.PreviewFormat = ExportOptions::Format::Text;
            else if (format == "json") o.PreviewFormat = ExportOptions::Format::Json;
            else throw std::invalid_argument("--format は text または json です: " + format);
            formatGiven = true;
        } else {
            // Stray words without a leading dash also end here, quoted as typed.
            throw std::invalid_argument("不明なオプションです: " + args[i] + "（--help で使い方を表示します）");
        }
    }
    // Help returns before any required-option check, so "--help" alone succeeds without --operator
    // or a password source.
    if (o.Help) return o;
    if (o.OperatorCode.empty()) throw std::invalid_argument("--operator でオペレータコードを指定してください。");
    // The two sides are equal both when neither source is given and when both are, so exactly one
    // must be given.
    if (o.PasswordFile.empty() == !o.PasswordStdin)
        throw std::invalid_argument("--password-file と --password-stdin のどちらか一方を指定してください。");
    if (formatGiven && !o.Preview) throw std::invalid_argument("--format は --preview と一緒に指定してください。");
    if (o.Check && o.Preview) throw std::invalid_argument("--check と --preview は同時に指定できません。");
    // --place with neither --record nor --data passes this block and is refused by the
    // record-or-data rule below.
    if (o.Place) {
        // Data places are the data server's; a folder names its data set itself.
        if (o.Server.empty())
            throw std::invalid_argument("--place はクライアント(C/S)でのみ指定できます。--server と一緒に指定してください。");
        if (o.List || !o.DataFolder.empty())
            throw std::invalid_argument("--place は --record と一緒に指定してください (--data, --list とは同時に指定できません)。");
    }
    if (o.List) {
        // List mode returns before the record-or-data rule, because it reads the whole data list
        // and needs neither.
        if (o.Record || !o.DataFolder.empty() || !o.Output.empty() || o.Check || o.Preview || !o.Pdf.empty() ||
            o.Verify)
            throw std::invalid_argument(
                "--list は --record, --data, --output, --check, --preview, --pdf, --verify と同時に指定できません。");
        return o;
    }
    // Equal when both or neither are given, so exactly one of --record and --data must be present.
    if (o.Record.has_value() == !o.DataFolder.empty())
        throw std::invalid_argument("--record と --data のどちらか一方で会計データを指定してください。");
    if (o.Verify) {
        // Verify writes and shows no statement, so it cannot be combined with any output or review
        // option.
        if (!o.Output.empty() || o.Check || o.Preview || !o.Pdf.empty())
            throw std::invalid_argument("--verify は --output, --check, --preview, --pdf と同時に指定できません。");
        return o;
    }
    // A review alone writes no intermediate file; with --output it writes the
    // statement it reviewed.
    if (o.Check || o.Preview || !o.Pdf.empty()) return o;
    // --output is required only for a plain export; the review modes returned above without it.
    if (o.Output.empty()) throw std::invalid_argument("--output で中間ファイルを指定してください。");
    return o;
}

// main prints this text and exits with 0. The exit codes listed in it are kCreated, kCancelled and
// kFailed, plus the 3 that main returns for --check findings.
std::string HelpText() {
    return R"(使い方: zeltor-rendo-export [オプション]

会計データから所得税の中間ファイル(XML)を作成します。ウィザードの完了と同じ
処理を画面なしで行います。プログラムフォルダの AppInfo.ini、共通アプリケーション
データフォルダ (ZR_COMMON_APPDATA) のサーバー設定ファイル、レジストリファイル
(ZR_REGISTRY) を使用します。

ログイン:
  --operator CODE        オペレータコード (10 以上)
  --password-file FILE   パスワードをファイルの 1 行目から読みます
  --password-stdin       パスワードを標準入力の 1 行目から読みます
                         (パスワードそのものはコマンドラインに指定できません)
  --server HOST          クライアント(C/S)で、データサーバー HOST に接続します。
                         データパス等はサーバー設定ファイルの [SERVER] を使用します。
                         省略時はスタンドアロンです。

会計データ (どちらか一方):
  --record N             データリストのレコード番号
  --data FOLDER          会計データのフォルダ
  --place P              --record のデータの場所の番号 (0 から 99、省略時は 0)。
                         クライアント(C/S)でのみ指定できます

連動の指定:
  --output FILE          作成する中間ファイル。既存のファイルは、新しいファイルが
                         完全に作成できた場合にのみ置き換えます。
  --income-kind K        所得種類: 1 営業所得用, 2 その他所得用 (一般・クリニック),
                         3 不動産所得用 (不動産), 4 農業所得用 (農業)。
                         省略時はデータのコードタイプから決まります (1, 3, 4)。
  --tax-included         消費税計算区分を税込みにします
  --tax-excluded         消費税計算区分を税抜きにします
                         (省略時は会計データの既定値)
  --breakdowns           「給料賃金の内訳」などの内訳情報を含めます

決算書の確認 (--output を指定しなければ中間ファイルは作成しません。指定すると、
確認した決算書をそのまま中間ファイルに書き出します):
  --check                決算書を確認し、見つかった点を表示します (貸借の一致、
                         合計と内訳、月別の計、減価償却費、短縮される名称と
                         Shift_JIS にない文字、空になる決算書)
  --preview              決算書を表の形で表示します (全角文字は 2 桁で揃えます)
  --format FORMAT        --preview の形式: text (既定) または json
                         (json: 金額は円の整数、日付は ISO 8601、各値に
                         中間ファイルの要素 "field")
  --pdf FILE             決算書のプレビューを PDF ファイルに書き出します
                         (単独でも、--check, --preview と一緒でも使えます)

データの検証 (中間ファイルは作成しません):
  --verify               会計データのデータベースの全ページを検証します。
                         検証は別のプロセスで行うため、破損した
                         データベースでこのプログラムが異常終了することは
                         ありません。破損が見つかったデータは「破損」として
                         記録します。前回異常終了して使用中のまま残った
                         データの状態は、検証の前にクリアします。

その他:
  --timeout SECONDS      処理全体の制限時間(秒)。サーバーが応答しなくなった場合も
                         この時間で中止します (終了コード 2)。省略時は制限なし。
                         中断の要求 (SIGTERM, SIGINT, SIGHUP) には、サーバーが
                         応答しない場合も 2 秒以内に終了します (終了コード 1)。
  --list                 利用できる会計データを 1 行に 1 件、タブ区切りで表示します:
                         レコード番号, データコード, データ名, データタイプ,
                         コードタイプ, 年度(期), フォルダ, データの場所の番号
                         (スタンドアロンは常に 0)
  --help, -h             この説明を表示します

中間ファイルの作成時も、決算書の確認で見つかった点を警告として標準エラー出力に
表示します (作成は止めません)。

終了コード: 0 中間ファイルを作成した (--list, --preview は表示した; --pdf は
            書き出した; --check は問題が見つからなかった), 1 中断された,
            2 失敗した (理由は標準エラー出力に表示します), 3 --check で問題が
            見つかった、または --verify で破損が見つかった (--verify は
            破損がなければ 0。--check と --output では、中間ファイルは
            作成したうえで 3)。
)";
}

}  // namespace zr::tools
