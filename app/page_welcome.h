#pragma once

#include "app/wizard_page.h"

class QPlainTextEdit;

namespace zr::app {

// Page 1: what the wizard links, from which program to which.
class TWelcomePage : public TWizardPage {
public:
    explicit TWelcomePage(QWidget* parent);
    // The texts for the descriptor's programs; a caller's run links at once,
    // without an intermediate file of the person's own.
    void ShowTexts(bool caller);

    QPlainTextEdit* Memo1a = nullptr;
    QPlainTextEdit* Memo1b = nullptr;
};

}  // namespace zr::app
