#include "controls/wizard.h"

#include <QPushButton>

namespace zr::controls {

TxWizard::TxWizard(QWidget* parent) : QStackedWidget(parent) {
    connect(this, &QStackedWidget::currentChanged, this, [this] {
        UpdateButtons();
        emit PageChanged();
    });
}

QWidget* TxWizard::AddPage(const QString& name) {
    auto* page = new QWidget(this);
    page->setObjectName(name);
    addWidget(page);
    return page;
}

void TxWizard::RemovePage(const QString& name) {
    if (QWidget* page = Page(name)) {
        removeWidget(page);
        delete page;
        UpdateButtons();
    }
}

QWidget* TxWizard::Page(const QString& name) const {
    for (int i = 0; i < count(); ++i)
        if (widget(i)->objectName() == name) return widget(i);
    return nullptr;
}

QStringList TxWizard::PageNames() const {
    QStringList names;
    for (int i = 0; i < count(); ++i) names << widget(i)->objectName();
    return names;
}

QString TxWizard::CurrentPageName() const { return currentWidget() ? currentWidget()->objectName() : QString(); }

void TxWizard::SetButtons(QPushButton* back, QPushButton* next) {
    back_ = back;
    next_ = next;
    connect(back_, &QPushButton::clicked, this, &TxWizard::Back);
    connect(next_, &QPushButton::clicked, this, &TxWizard::Next);
    UpdateButtons();
}

void TxWizard::SetFirstPage() { setCurrentIndex(0); }

void TxWizard::Next() {
    bool finalPage = IsLastPage();
    bool allow = true;
    if (OnNextClicking) OnNextClicking(finalPage, allow);
    if (!allow) return;
    if (!finalPage) setCurrentIndex(currentIndex() + 1);
    if (OnNextClick) OnNextClick(finalPage);
}

void TxWizard::Back() {
    if (currentIndex() <= 0) return;
    setCurrentIndex(currentIndex() - 1);
    if (OnBackClick) OnBackClick();
}

void TxWizard::UpdateButtons() {
    if (back_) {
        back_->setText(BackButtonCap);
        back_->setEnabled(currentIndex() > 0);
    }
    if (next_) next_->setText(IsLastPage() ? NextButtonFinCap : NextButtonCap);
}

}  // namespace zr::controls
