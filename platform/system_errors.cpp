/*
 * Turns an errno value into the Japanese wording shown in messages; related errors share one text,
 * and any unlisted value falls back to a text holding its number.
 */
#include "platform/system_errors.h"

#include <cerrno>

namespace zr::platform {

std::string SystemErrorText(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT: return "ディスクの空き容量が足りません";
    case EACCES:
    case EPERM: return "アクセスが許可されていません";
    case EROFS: return "読み取り専用の場所です";
    case ENOENT: return "ファイルまたはフォルダがありません";
    case ENOTDIR: return "フォルダではありません";
    case EISDIR: return "フォルダです";
    case EEXIST: return "既に存在します";
    case EIO: return "入出力エラーが発生しました";
    case EMFILE:
    case ENFILE: return "開いているファイルが多すぎます";
    case ENAMETOOLONG: return "名前が長すぎます";
    case EBUSY:
    case ETXTBSY: return "使用中です";
    case ELOOP: return "リンクが多すぎます";
    default: return "システムエラー(errno " + std::to_string(error) + ")";
    }
}

}  // namespace zr::platform
