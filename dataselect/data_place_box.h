#pragma once

#include <QString>

#include "dataset/data_place_store.h"
#include "dialogs/base_form.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace zr::dataselect {

// The data places of the client/server modes: a grid of the office's places
// (number, name, folder on the data server) in display order, where places
// are created, renamed, freed and moved up and down. Every change is stored
// at once; "閉じる" closes with OK, ESC with Cancel.
class TDataPlaceBox : public dialogs::TBSDI {
    Q_OBJECT
public:
    explicit TDataPlaceBox(QWidget* parent = nullptr);

    // Loads every place and shows the dialog modally (centred on its owner).
    int Execute();

    // The store the dialog works with (its folder operation may be replaced
    // before Execute).
    dataset::TDataPlaceStore& Store() { return store_; }
    const dataset::TDataPlaceList& Places() const { return places_; }
    QTableWidget* Grid() const { return grid_; }

    // The operations of the buttons, on the grid's current place.
    void NewPlace();     // F2
    void RenamePlace();  // F3
    void DeletePlace();  // F5
    void MoveUp();
    void MoveDown();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Reload(int keepRec);
    void Fill(int currentRow);
    int CurrentRow() const;
    // Asks for a name (UTF-8 result, trimmed); false when cancelled or empty
    // (an empty name is told).
    bool AskName(const QString& caption, const QString& prompt, const QString& initial, std::string& sjisName);
    void Move(int step);
    void UpdateButtons();

    dataset::TDataPlaceStore store_;
    dataset::TDataPlaceList places_;
    QTableWidget* grid_ = nullptr;
    QLabel* memHint_ = nullptr;
    QPushButton* btnNew_ = nullptr;
    QPushButton* btnRename_ = nullptr;
    QPushButton* btnDelete_ = nullptr;
    QPushButton* btnUp_ = nullptr;
    QPushButton* btnDown_ = nullptr;
    QPushButton* btnClose_ = nullptr;
};

}  // namespace zr::dataselect
