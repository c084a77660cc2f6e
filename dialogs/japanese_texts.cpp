/*
 * Supplies the translator that makes Qt's own dialog and button texts Japanese.
 * InstallJapaneseTexts first tries Qt's installed qtbase Japanese catalogue. When that fails to
 * load, it falls back to TFallbackTexts, a translator that looks each request up in a fixed table
 * by context and source text. The chosen translator is installed on the application and handed to
 * it as a child object, so it lives as long as the app.
 */
#include "dialogs/japanese_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstring>

namespace zr::dialogs {

namespace {

// Qt's texts that the program's dialogs show (the save dialogs of the file
// page and the preview, the standard buttons), by Qt's context and source
// text, for a computer without Qt's translations.
struct TText {
    const char* context;
    const char* source;
    const char* japanese;
};
constexpr TText kFallbackTexts[] = {
    {"QFileDialog", "Look in:", "場所:"},
    {"QFileDialog", "File &name:", "ファイル名(&N):"},
    {"QFileDialog", "Files of type:", "ファイルの種類:"},
    {"QFileDialog", "&Save", "保存(&S)"},
    {"QFileDialog", "&Open", "開く(&O)"},
    {"QFileDialog", "&Choose", "選択(&C)"},
    {"QFileDialog", "Back", "戻る"},
    {"QFileDialog", "Forward", "進む"},
    {"QFileDialog", "Parent Directory", "親ディレクトリ"},
    {"QFileDialog", "Create New Folder", "新しいフォルダーの作成"},
    {"QFileDialog", "List View", "一覧表示"},
    {"QFileDialog", "Detail View", "詳細表示"},
    {"QFileDialog", "New Folder", "新しいフォルダー"},
    {"QFileDialog", "&Rename", "名前の変更(&R)"},
    {"QFileDialog", "&Delete", "削除(&D)"},
    {"QFileDialog", "Show &hidden files", "隠しファイルを表示(&H)"},
    {"QFileDialog", "&New Folder", "新しいフォルダー(&N)"},
    {"QFileDialog", "Save As", "名前を付けて保存"},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?", "%1 は既に存在します。\n置き換えますか?"},
    {"QFileSystemModel", "Name", "名前"},
    {"QFileSystemModel", "Size", "サイズ"},
    {"QFileSystemModel", "Type", "種類"},
    {"QFileSystemModel", "Date Modified", "更新日時"},
    {"QFileSystemModel", "My Computer", "マイコンピュータ"},
    {"QFileSystemModel", "Computer", "コンピュータ"},
    {"QPlatformTheme", "OK", "OK"},
    {"QPlatformTheme", "&OK", "OK(&O)"},
    {"QPlatformTheme", "Cancel", "キャンセル"},
    {"QPlatformTheme", "&Cancel", "キャンセル(&C)"},
    {"QPlatformTheme", "Save", "保存"},
    {"QPlatformTheme", "&Save", "保存(&S)"},
    {"QPlatformTheme", "Open", "開く"},
    {"QPlatformTheme", "Close", "閉じる"},
    {"QPlatformTheme", "&Close", "閉じる(&C)"},
    {"QPlatformTheme", "&Yes", "はい(&Y)"},
    {"QPlatformTheme", "&No", "いいえ(&N)"},
    {"QPlatformTheme", "Apply", "適用"},
    {"QPlatformTheme", "Help", "ヘルプ"},
};

class TFallbackTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    // Context and source must match exactly; the disambiguation and plural count are ignored. A
    // text missing from the table, or a null argument, yields an empty string, which Qt treats as
    // untranslated and so shows the English source.
    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override {
        if (!context || !sourceText) return {};
        // A linear scan where the first match wins, so an entry listed twice keeps its earlier
        // text.
        for (const TText& t : kFallbackTexts)
            if (std::strcmp(t.context, context) == 0 && std::strcmp(t.source, sourceText) == 0)
                return QString::fromUtf8(t.japanese);
        return {};
    }
};

}  // namespace

std::unique_ptr<QTranslator> QtJapaneseTranslations(const QString& translationsFolder) {
    const QString folder =
        translationsFolder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : translationsFolder;
    auto qt = std::make_unique<QTranslator>();
    // The locale's language names are joined to "qtbase" with the "_" prefix and looked up in the
    // folder; a failed load gives null so that the caller falls back.
    if (!qt->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"), folder))
        return nullptr;
    return qt;
}

std::unique_ptr<QTranslator> FallbackJapaneseTexts() { return std::make_unique<TFallbackTexts>(); }

TQtTexts InstallJapaneseTexts(QCoreApplication& app) {
    std::unique_ptr<QTranslator> texts = QtJapaneseTranslations();
    // The kind is decided before texts is reassigned, because afterwards texts is never null.
    const TQtTexts kind = texts ? TQtTexts::Translations : TQtTexts::Fallback;
    if (!texts) texts = FallbackJapaneseTexts();
    QCoreApplication::installTranslator(texts.get());
    // The translator is installed first and then released to the app as its parent; Qt deletes
    // children with their parent, so the translator outlives every window.
    texts.release()->setParent(&app);
    return kind;
}

}  // namespace zr::dialogs
