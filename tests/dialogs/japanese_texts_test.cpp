#include "dialogs/japanese_texts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <memory>

namespace zr::dialogs {
namespace {

// The save dialog as the file page and the preview open it (Qt's own widget,
// not the desktop's), read while the translator is installed.
struct TSaveDialogTexts {
    QString lookIn, fileName, fileType, save, cancel;
};

TSaveDialogTexts ReadSaveDialog(QTranslator& texts) {
    QCoreApplication::installTranslator(&texts);
    QFileDialog dialog(nullptr, QStringLiteral("中間ﾌｧｲﾙの指定"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    TSaveDialogTexts read;
    read.lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"))->text();
    read.fileName = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"))->text();
    read.fileType = dialog.findChild<QLabel*>(QStringLiteral("fileTypeLabel"))->text();
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    read.save = buttons->button(QDialogButtonBox::Save) ? buttons->button(QDialogButtonBox::Save)->text()
                                                        : buttons->button(QDialogButtonBox::Open)->text();
    read.cancel = buttons->button(QDialogButtonBox::Cancel)->text();
    QCoreApplication::removeTranslator(&texts);
    return read;
}

bool IsJapanese(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x3000) return true;
    return false;
}

// Both sources of the texts make every label and button of the save dialog
// Japanese; without a translator they read in English, which the check must
// tell apart.
TEST(JapaneseTexts, TheSaveDialogReadsInJapaneseWithQtsTranslationsAndWithTheFallback) {
    {
        QFileDialog plain(nullptr);
        plain.setOption(QFileDialog::DontUseNativeDialog);
        ASSERT_FALSE(IsJapanese(plain.findChild<QLabel*>(QStringLiteral("lookInLabel"))->text()));
    }
    std::unique_ptr<QTranslator> qt = QtJapaneseTranslations();
    ASSERT_TRUE(qt) << "Qt's Japanese translations are not installed (scripts/setup.sh installs them)";
    std::unique_ptr<QTranslator> fallback = FallbackJapaneseTexts();
    for (QTranslator* texts : {qt.get(), fallback.get()}) {
        const TSaveDialogTexts read = ReadSaveDialog(*texts);
        for (const QString& text : {read.lookIn, read.fileName, read.fileType, read.save, read.cancel})
            EXPECT_TRUE(IsJapanese(text)) << text.toStdString();
    }
    const TSaveDialogTexts ours = ReadSaveDialog(*fallback);
    EXPECT_EQ(ours.fileName, QStringLiteral("ファイル名(&N):"));
    EXPECT_EQ(ours.save, QStringLiteral("保存(&S)"));
    EXPECT_EQ(ours.cancel, QStringLiteral("キャンセル"));
}

// What the wizard installs at its start reaches a dialog made afterwards.
// Installed for the rest of this test program, as in the wizard.
TEST(JapaneseTexts, InstalledForTheApplicationTheSaveDialogReadsInJapanese) {
    EXPECT_EQ(InstallJapaneseTexts(*QCoreApplication::instance()), TQtTexts::Translations);
    QFileDialog dialog(nullptr);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_TRUE(IsJapanese(dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"))->text()));
}

TEST(JapaneseTexts, AFolderWithoutQtsTranslationsGivesNone) {
    EXPECT_EQ(QtJapaneseTranslations(QStringLiteral("/nonexistent-translations")), nullptr);
}

}  // namespace
}  // namespace zr::dialogs
