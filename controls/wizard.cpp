#include "controls/wizard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOption>
#include <QTimer>
#include <algorithm>

namespace zr::controls {

namespace {

// The application's style marks a focused button with a faint tint and the
// same blue frame it gives the default button: a dotted frame inside the
// focused button, as the desktop draws it, tells the two apart at a glance.
class FocusFrameStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element == CE_PushButton && Focused(option))
            DottedFrame(painter, option, option->rect.adjusted(4, 4, -4, -4));
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // Check boxes and radio buttons frame their text the same way.
        if (element == PE_FrameFocusRect && Focused(option) && qobject_cast<const QAbstractButton*>(widget) &&
            !qobject_cast<const QPushButton*>(widget)) {
            DottedFrame(painter, option, option->rect);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    static bool Focused(const QStyleOption* option) {
        return (option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange);
    }
    static void DottedFrame(QPainter* painter, const QStyleOption* option, const QRect& rect) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(option->palette.color(QPalette::ButtonText), 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
};

}  // namespace

TxWizard::TxWizard(QWidget* parent) : QStackedWidget(parent) {
    connect(this, &QStackedWidget::currentChanged, this, [this] {
        ShowPageTexts();
        UpdateButtons();
        emit PageChanged();
    });
    // Enter reaches the window only when no control took it; the modal
    // windows come and go anywhere in the application.
    qApp->installEventFilter(this);
    focusStyle_ = new FocusFrameStyle;
    focusStyle_->setParent(this);
}

void TxWizard::showEvent(QShowEvent* event) {
    QStackedWidget::showEvent(event);
    // The person works from the keyboard from the first moment: the focused
    // control shows its focus frame without waiting for a Tab.
    window()->setAttribute(Qt::WA_KeyboardFocusChange);
}

bool TxWizard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            if (watched == window() && EnterPressed(static_cast<QKeyEvent*>(event))) return true;
            break;
        case QEvent::FocusIn:
            // A button of the window draws its focus frame once it has the focus.
            if (auto* button = qobject_cast<QAbstractButton*>(watched);
                button && button->window() == window() && button->style() != focusStyle_)
                button->setStyle(focusStyle_);
            break;
        case QEvent::Show:
        case QEvent::Hide:
            if (watched->isWidgetType()) {
                auto* w = static_cast<QWidget*>(watched);
                if (w->isWindow() && w->isModal() && w != window()) {
                    if (event->type() == QEvent::Show) ModalShown(w);
                    else ModalHidden(w);
                }
            }
            break;
        default: break;
    }
    return QStackedWidget::eventFilter(watched, event);
}

bool TxWizard::EnterPressed(QKeyEvent* key) {
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    if (key->isAutoRepeat()) {
        // Held down, it would run through the pages and start the run.
        key->accept();
        return true;
    }
    QPushButton* press = qobject_cast<QPushButton*>(QApplication::focusWidget());
    if (press && press->window() != window()) press = nullptr;
    if (!press) press = next_;
    if (!press || !press->isVisible() || !press->isEnabled()) return false;
    key->accept();
    press->click();
    return true;
}

void TxWizard::ModalShown(QWidget* modal) {
    shownOver_.erase(std::remove_if(shownOver_.begin(), shownOver_.end(),
                                    [modal](const auto& entry) { return !entry.first || entry.first == modal; }),
                     shownOver_.end());
    QWidget* active = QApplication::activeWindow();
    shownOver_.emplace_back(modal, active != modal ? active : nullptr);
    // A dialog over the wizard draws its focus from the start too.
    if (window()->isVisible()) modal->setAttribute(Qt::WA_KeyboardFocusChange);
}

void TxWizard::ModalHidden(QWidget* modal) {
    std::vector<QPointer<QWidget>> candidates;
    if (QWidget* parent = modal->parentWidget()) candidates.emplace_back(parent->window());
    for (auto it = shownOver_.begin(); it != shownOver_.end(); ++it) {
        if (it->first != modal) continue;
        candidates.push_back(it->second);
        shownOver_.erase(it);
        break;
    }
    candidates.emplace_back(window());
    // Later: the window system and the code that ran the dialog come first.
    QTimer::singleShot(0, this, [this, hidden = QPointer<QWidget>(modal), candidates] {
        GiveActivationBack(hidden, candidates);
    });
}

void TxWizard::GiveActivationBack(const QPointer<QWidget>& hidden, const std::vector<QPointer<QWidget>>& candidates) {
    // A window manager (or the person) has given the activation to a window already.
    if (QWidget* active = QApplication::activeWindow(); active && active != hidden && active->isVisible()) return;
    QWidget* target = nullptr;
    for (const QPointer<QWidget>& w : candidates) {
        // A window under a progress dialog is disabled; the progress dialog hands it back itself.
        if (w && w != hidden && w->isVisible() && w->isEnabled() && !w->isMinimized()) {
            target = w;
            break;
        }
    }
    if (!target) return;
    // Another modal window has come up meanwhile: the keyboard is its own.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != hidden && modal != target) return;
    // Activation alone: the window is already in view once the dialog over it
    // is gone, and raising it unasked would cover a window shown over it.
    target->activateWindow();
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
    if (next_) {
        disconnect(next_, &QPushButton::clicked, this, &TxWizard::Next);
        next_->setDefault(false);
    }
    next_ = next;
    if (!next_) return;
    connect(next_, &QPushButton::clicked, this, &TxWizard::Next);
    // Enter presses it wherever else the focus is; drawn as the default
    // button, it looks apart from the focused one.
    next_->setDefault(true);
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
