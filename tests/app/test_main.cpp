#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "dialogs/japanese_texts.h"

// The window tests need one QApplication for the whole run; they draw
// off-screen unless told otherwise.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // Qt's own texts in Japanese, as the wizard has them.
    zr::dialogs::InstallJapaneseTexts(app);
    return RUN_ALL_TESTS();
}
