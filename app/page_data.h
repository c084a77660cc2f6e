#pragma once

#include "app/wizard_page.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace zr::app {

// Page 2: the data selection, the data set it connects and that data set's
// facts.
class TDataPage : public TWizardPage {
public:
    explicit TDataPage(QWidget* parent);
    void ShowTexts();
    // On arrival: with no data set listed the selection button has the focus.
    void Entered();
    // Leaving the page: false (after its message) while no data set is chosen.
    bool Chosen();

    QLabel* Label2a = nullptr;
    QPushButton* btnDataSentaku = nullptr;
    QTableWidget* listDataInfo = nullptr;
    QLabel* Label2c = nullptr;

private:
    void btnDataSentakuClick();
    // Launches the data selection and connects the chosen data set with its
    // checks; a refusal offers to choose again. 1 when a data set was chosen
    // and connected, else 0 (processing type 3 for this program).
    int SelectAndConnect(int syoriType, bool openFirst);
    // The data set's facts as the rows of the page.
    void ShowDataInfo();
};

}  // namespace zr::app
