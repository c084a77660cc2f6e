#include "dataset/isc_messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/codec.h"

namespace zr::dataset {
namespace {

// Codes inside the numbered range that the table leaves out.
const std::set<std::int64_t> kLeftOut = {335544379, 335544385, 335544387, 335544398, 335544399, 335544400,
                                         335544401, 335544402, 335544417, 335544422, 335544423, 335544440,
                                         335544448, 335544449, 335544468, 335544505};

TEST(IscMessages, AnswersExactlyTheTableCodes) {
    int answered = 0;
    auto scan = [&](std::int64_t from, std::int64_t to, int sqlCode) {
        for (std::int64_t code = from; code <= to; ++code) {
            if (IscMessageText(code, sqlCode) == " ") continue;
            ++answered;
            const bool inRange = (code >= 335544321 && code <= 335544701 && !kLeftOut.contains(code)) ||
                                 code == 335544972 || code == 336330766 || (code == 335544788 && sqlCode == -901) ||
                                 (code == 336330817 && sqlCode == -902);
            EXPECT_TRUE(inRange) << code;
        }
    };
    scan(335540000, 335550000, 0);
    scan(336320000, 336340000, 0);
    EXPECT_EQ(answered, 367);
    scan(335544788, 335544788, -901);
    scan(336330817, 336330817, -902);
    EXPECT_EQ(answered, 369);
    for (std::int64_t code : kLeftOut) EXPECT_EQ(IscMessageText(code, 0), " ") << code;
}

TEST(IscMessages, EveryTextIsParenthesisedAndSurvivesShiftJis) {
    std::vector<std::pair<std::int64_t, int>> codes;
    for (std::int64_t code = 335544321; code <= 335544701; ++code) codes.emplace_back(code, 0);
    codes.insert(codes.end(), {{335544788, -901}, {335544972, 0}, {336330766, 0}, {336330817, -902}});
    for (const auto& [code, sqlCode] : codes) {
        const std::string text(IscMessageText(code, sqlCode));
        if (text == " ") continue;
        EXPECT_TRUE(text.starts_with("（")) << code;
        // The row for a corrupt database file has always lacked its closing parenthesis.
        if (code != 335544335) {
            EXPECT_TRUE(text.ends_with("）")) << code;
        }
        // The texts land in Shift_JIS logs: every character needs a code page 932 form.
        int invalid = 0;
        const std::string sjis = platform::Utf8ToSjis(text, &invalid);
        EXPECT_EQ(invalid, 0) << code;
        EXPECT_EQ(platform::SjisToUtf8(sjis), text) << code;
    }
}

TEST(IscMessages, ListedRowsVerbatim) {
    struct Row {
        std::int64_t code;
        int sqlCode;
        const char* text;
    };
    const Row rows[] = {
        {335544321, 0, "（算術式の例外，数値のオーバーフロー，文字列の切り捨てのいずれかが発生しました）"},
        {335544323, 0, "（ファイル<\"\"> は有効なデータベースではありません）"},
        {335544324, 0, "（データベースハンドルが無効です。有効な接続がありません）"},
        {335544333, 0, "（isc 内部のソフトウェア一貫性チェック）"},
        {335544335, 0, "（データベースファイルが破損している可能性があります"},
        {335544336, 0, "（デッドロック：変更できません。）"},
        {335544349, 0, "（指定のコード（索引）は既に登録されています。『索引は重複値を格納できません』）"},
        {335544352, 0, "（アクセスは許可されていません）"},
        {335544689, 0, "（InterBase エラー）"},
        {335544788, -901, "（操作を実行することができません。データベースのSYSDBAか所有者のどちらかでなければなりません。）"},
        {336330766, 0, "（データベースの上書きはできません。）"},
        {336330817, -902, "（ディレクトリ名・データーベスに全角文字は使用できません。）"},
    };
    for (const Row& row : rows) EXPECT_EQ(IscMessageText(row.code, row.sqlCode), row.text) << row.code;
    // Codes bound to no SQL code answer whatever SQL code comes with them.
    EXPECT_EQ(IscMessageText(335544349, -803), IscMessageText(335544349, 0));
}

TEST(IscMessages, SqlCodeBoundRowsAndUnknownCodes) {
    struct Case {
        std::int64_t code;
        int sqlCode;
    };
    const Case blank[] = {
        {335544788, 0},     {335544788, -902}, {336330817, 0}, {336330817, -901},
        {0, 0},             {-1, -901},        {335544320, 0}, {335544702, 0},
        {335544721, -902},  // network error: reported with its own text, not from the table
        {336330765, 0},     {336330767, 0},
    };
    for (const Case& c : blank) EXPECT_EQ(IscMessageText(c.code, c.sqlCode), " ") << c.code << " " << c.sqlCode;
    EXPECT_NE(IscMessageText(335544788, -901), " ");
    EXPECT_NE(IscMessageText(336330817, -902), " ");
}

// The explanations that speak of a file name the file the engine named.
TEST(IscExplanation, NamesTheFileTheEngineNamed) {
    struct Case {
        std::int64_t code;
        const char* engine;
        const char* shown;
    };
    const Case cases[] = {
        {335544344, "I/O error during \"open\" operation for file \"/srv/data/0001/ACCDAT.FDB\"\nError while trying to open file",
         "（ファイル<\"/srv/data/0001/ACCDAT.FDB\">の操作中に入出力エラーが発生しました）"},
        {335544323, "file /tmp/会計/ACCDAT.FDB is not a valid database",
         "（ファイル<\"/tmp/会計/ACCDAT.FDB\"> は有効なデータベースではありません）"},
        // No file in the engine's message: the explanation as it stands.
        {335544344, "I/O error", "（ファイル<\"\">の操作中に入出力エラーが発生しました）"},
        // An explanation without a file name is left alone.
        {335544345, "lock conflict on no wait transaction for file \"/x\"",
         "（待機しないトランザクションでロックが競合しました。他の端末で同じデータを更新している可能性があります）"},
    };
    for (const Case& c : cases) EXPECT_EQ(IscExplanation(c.code, 0, c.engine), c.shown) << c.engine;
}

}  // namespace
}  // namespace zr::dataset
