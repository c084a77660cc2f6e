#pragma once

#include <QPointer>
#include <QStackedWidget>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

class QKeyEvent;
class QLabel;
class QPushButton;
class QStyle;

namespace zr::controls {

// A page notebook that moves through its named pages with a back and a next
// button and lets its owner veto a forward step. The next button reads
// NextButtonCap on every page but the last and NextButtonFinCap there; the
// back button is hidden on the first page.
//
// The wizard keeps its window usable from the keyboard alone. Enter on a
// focused push button of the window presses it; anywhere else on the window
// it presses the next button (which is drawn as the default button), unless
// the focused control takes Enter itself, as a multi-line field being typed
// into does. The focus is drawn from the start, not only after Tab. When a
// modal window over the application closes and leaves no window active (a
// display without a window manager does not hand the activation back), the
// window it was over takes the activation back: its parent's window, else
// the window that was active when it came up, else the wizard's.
class TxWizard : public QStackedWidget {
    Q_OBJECT
public:
    explicit TxWizard(QWidget* parent = nullptr);

    // Appends a page named by its caption ("page1" …): the widget given,
    // which the wizard then owns, or an empty one.
    QWidget* AddPage(const QString& name, QWidget* page = nullptr);
    // Removes and frees the page of that name; nothing when there is none.
    void RemovePage(const QString& name);
    QWidget* Page(const QString& name) const;
    QStringList PageNames() const;
    QString CurrentPageName() const;
    bool IsLastPage() const { return currentIndex() == count() - 1; }

    // The buttons the wizard drives; their clicks become Back and Next.
    // The back button starts hidden; the next button reads NextButtonFinCap
    // when the wizard has a single page.
    void SetButtons(QPushButton* back, QPushButton* next);
    void SetBackButton(QPushButton* back);
    void SetNextButton(QPushButton* next);
    QPushButton* BackButton() const { return back_; }
    QPushButton* NextButton() const { return next_; }
    void SetFirstPage();

    QString NextButtonCap = QStringLiteral("次へ(&N) >");
    QString NextButtonFinCap = QStringLiteral("完了(&F)");
    QString BackButtonCap = QStringLiteral("< 戻る(&B)");

    // Per-page texts: when a label is set and its list has an entry for the
    // page shown, a page change puts that entry into the label.
    QStringList HeaderCaption;
    QStringList InfoCaption;
    QLabel* LblHeader = nullptr;
    QLabel* LblInfo = nullptr;

    // Asked before a forward step (finalPage is always false: whether the
    // step finishes is known only once it is allowed); set allow to false to
    // stay on the page.
    std::function<void(bool finalPage, bool& allow)> OnNextClicking;
    // Told after a forward step (false), or when Next is pressed on the last
    // page (true), in which case the wizard stays where it is.
    std::function<void(bool finalPage)> OnNextClick;
    // Told after every press of Back, also on the first page.
    std::function<void()> OnBackClick;

public slots:
    void Next();
    void Back();
    // Brings the buttons in line with the page shown: back hidden on the
    // first page, the next caption by whether the page is the last one.
    void UpdateButtons();

signals:
    void PageChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowPageTexts();
    // Enter that reached the wizard's window: true when it pressed a button.
    bool EnterPressed(QKeyEvent* key);
    void ModalShown(QWidget* modal);
    void ModalHidden(QWidget* modal);
    // Gives the activation to the first window of the candidates that can
    // take it, unless a window is active or another modal window is up.
    void GiveActivationBack(const QPointer<QWidget>& hidden, const std::vector<QPointer<QWidget>>& candidates);

    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
    QStyle* focusStyle_ = nullptr;  // the buttons' focus frame
    // Each modal window shown with the window that was active as it came up.
    std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>> shownOver_;
};

}  // namespace zr::controls
