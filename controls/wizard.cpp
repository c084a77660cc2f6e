#include "controls/wizard.h"

#include <QLabel>
#include <QPushButton>

namespace zr::controls {

TxWizard::TxWizard(QWidget* parent) : QStackedWidget(parent) {
    connect(this, &QStackedWidget::currentChanged, this, [this] {
        ShowPageTexts();
        UpdateButtons();
        emit PageChanged();
    });
}

QWidget* TxWizard::AddPage(const QString& name, QWidget* page) {
    if (!page) page = new QWidget(this);
    page->setObjectName(name);
    addWidget(page);
    // The page that was last is no longer, so the next caption may change.
    UpdateButtons();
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
    SetBackButton(back);
    SetNextButton(next);
}

void TxWizard::SetBackButton(QPushButton* back) {
    if (back_) disconnect(back_, &QPushButton::clicked, this, &TxWizard::Back);
    back_ = back;
    if (!back_) return;
    connect(back_, &QPushButton::clicked, this, &TxWizard::Back);
    back_->hide();
    back_->setText(BackButtonCap);
}

void TxWizard::SetNextButton(QPushButton* next) {
    if (next_) disconnect(next_, &QPushButton::clicked, this, &TxWizard::Next);
    next_ = next;
    if (!next_) return;
    connect(next_, &QPushButton::clicked, this, &TxWizard::Next);
    next_->setText(count() == 1 ? NextButtonFinCap : NextButtonCap);
}

void TxWizard::SetFirstPage() {
    setCurrentIndex(0);
    // Going to the page already shown emits no change, so settle the buttons here.
    UpdateButtons();
}

void TxWizard::Next() {
    bool allow = true;
    if (OnNextClicking) OnNextClicking(false, allow);
    if (!allow) return;
    bool finalPage = false;
    if (count() == 1 || IsLastPage()) {
        finalPage = true;
    } else {
        setCurrentIndex(currentIndex() + 1);
        ShowPageTexts();
        if (back_) back_->show();
    }
    if (next_ && IsLastPage()) next_->setText(NextButtonFinCap);
    if (OnNextClick) OnNextClick(finalPage);
}

void TxWizard::Back() {
    if (count() == 1 || currentIndex() <= 0) {
        if (back_) back_->hide();
    } else {
        setCurrentIndex(currentIndex() - 1);
        ShowPageTexts();
        if (next_) next_->setText(NextButtonCap);
        if (back_ && currentIndex() == 0) back_->hide();
    }
    if (OnBackClick) OnBackClick();
}

void TxWizard::UpdateButtons() {
    if (back_) {
        back_->setText(BackButtonCap);
        back_->setVisible(currentIndex() > 0);
    }
    if (next_) next_->setText(count() == 1 || IsLastPage() ? NextButtonFinCap : NextButtonCap);
}

void TxWizard::ShowPageTexts() {
    const int page = currentIndex();
    if (page < 0) return;
    if (LblHeader && page < HeaderCaption.size()) LblHeader->setText(HeaderCaption[page]);
    if (LblInfo && page < InfoCaption.size()) LblInfo->setText(InfoCaption[page]);
}

}  // namespace zr::controls
