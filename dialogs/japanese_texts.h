#pragma once

#include <QString>
#include <QTranslator>
#include <memory>

class QCoreApplication;

namespace zr::dialogs {

// The distribution's Japanese translations of Qt's own texts (qtbase_ja)
// from the folder given, or Qt's translation folder when none is given; null
// when they are not installed there.
std::unique_ptr<QTranslator> QtJapaneseTranslations(const QString& translationsFolder = {});

// Our own Japanese for the Qt texts the program's dialogs show (the save
// dialogs of the file page and the preview, the standard buttons), for a
// computer without Qt's translations.
std::unique_ptr<QTranslator> FallbackJapaneseTexts();

// Where Qt's own texts come from once InstallJapaneseTexts has run.
enum class TQtTexts { Translations, Fallback };

// Makes Qt's own texts (the file dialog's "Look in", "File name", "Save",
// "Cancel", the file list's column names …) Japanese: Qt's translations when
// installed, else the fallback. Call once, after the application object
// exists and before the first window; the translator stays with the app.
TQtTexts InstallJapaneseTexts(QCoreApplication& app);

}  // namespace zr::dialogs
