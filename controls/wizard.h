#pragma once

#include <QStackedWidget>
#include <QString>
#include <QStringList>
#include <functional>

class QPushButton;

namespace zr::controls {

// A page notebook that moves through its named pages with a back and a next
// button and lets its owner veto a forward step. The next button reads
// NextButtonCap on every page but the last and NextButtonFinCap there.
class TxWizard : public QStackedWidget {
    Q_OBJECT
public:
    explicit TxWizard(QWidget* parent = nullptr);

    // Appends a page named by its caption ("page1" …).
    QWidget* AddPage(const QString& name);
    // Removes and frees the page of that name; nothing when there is none.
    void RemovePage(const QString& name);
    QWidget* Page(const QString& name) const;
    QStringList PageNames() const;
    QString CurrentPageName() const;
    bool IsLastPage() const { return currentIndex() == count() - 1; }

    // The buttons the wizard drives; their clicks become Back and Next.
    void SetButtons(QPushButton* back, QPushButton* next);
    void SetFirstPage();

    QString NextButtonCap = QStringLiteral("次へ(&N) >");
    QString NextButtonFinCap = QStringLiteral("完了(&F)");
    QString BackButtonCap = QStringLiteral("< 戻る(&B)");

    // Asked before a forward step; set allow to false to stay on the page.
    std::function<void(bool finalPage, bool& allow)> OnNextClicking;
    // Told after a forward step, or when Next is pressed on the last page.
    std::function<void(bool finalPage)> OnNextClick;
    std::function<void()> OnBackClick;

public slots:
    void Next();
    void Back();
    void UpdateButtons();

signals:
    void PageChanged();

private:
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
};

}  // namespace zr::controls
