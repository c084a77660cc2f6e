#pragma once

#include <filesystem>

#include "app/wizard_page.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace zr::app {

// Page 4: the intermediate file, typed or chosen in the save dialog, and the
// checks that refuse a file that must not be written.
class TFilePage : public TWizardPage {
public:
    explicit TFilePage(QWidget* parent);
    // The texts for the descriptor's target and its file; a bare name is
    // taken in the documents folder.
    void ShowTexts(bool caller, const std::filesystem::path& documentsDir);
    // The file as it is to be written.
    std::filesystem::path Output() const;
    // Leaving the page: false (after its message) when the file is refused.
    bool Accepted() const;

    QLabel* Label4a = nullptr;
    QLineEdit* Edit4a = nullptr;
    QPushButton* BitBtn4a = nullptr;
    QLabel* Label4b = nullptr;

private:
    void BitBtn4aClick();

    std::filesystem::path documentsDir_;
};

}  // namespace zr::app
