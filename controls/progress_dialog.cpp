#include "controls/progress_dialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include "platform/folders.h"

namespace zr::controls {

namespace {

constexpr int kClientWidth = 380;
constexpr int kClientHeight = 100;
constexpr int kAnimeSize = 32;
constexpr int kSettleMs = 50;  // time given to the window system to paint the new window

QString DefaultAviFile() {
    return QString::fromStdString((platform::ProgramFolder() / "progress.avi").string());
}

QString ExistingFile(const QString& file) { return QFileInfo::exists(file) ? file : QString(); }

}  // namespace

TxProgressForm::TxProgressForm(const QString& caption, const QString& aviFile, bool cancelButton, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(caption);
    setFixedSize(kClientWidth, kClientHeight);

    Animate = new QLabel(this);
    InfoLabel = new QLabel(this);
    const int labelHeight = std::max(16, InfoLabel->fontMetrics().height());
    if (cancelButton) {
        Animate->setGeometry(20, 16, kAnimeSize, kAnimeSize);
        InfoLabel->setGeometry(60, 24, 300, labelHeight);
        CancelButton = new QPushButton(QStringLiteral("キャンセル"), this);
        CancelButton->setGeometry(152, 67, 76, 23);
        connect(CancelButton, &QPushButton::clicked, this, &TxProgressForm::CancelClicked);
    } else {
        // Without the button the animation and the text sit in the middle of the window.
        const int middle = kClientHeight / 2;
        Animate->setGeometry(20, middle - 20, kAnimeSize, kAnimeSize);
        InfoLabel->setGeometry(60, middle - 8, 300, labelHeight);
    }

    if (!aviFile.isEmpty()) {
        // The reader tells the format from the content, whatever the file's name says.
        auto* movie = new QMovie(aviFile, QByteArray(), this);
        if (movie->isValid()) {
            movie->setScaledSize(QSize(kAnimeSize, kAnimeSize));
            Animate->setMovie(movie);
            Movie = movie;
        } else {
            delete movie;
        }
    }
}

TxAnimeProgressDialog::TxAnimeProgressDialog(QObject* parent)
    : QObject(parent), aviFile_(ExistingFile(DefaultAviFile())) {}

TxAnimeProgressDialog::~TxAnimeProgressDialog() { Hide(); }

void TxAnimeProgressDialog::SetCaption(const QString& caption) {
    caption_ = caption;
    if (form_) form_->setWindowTitle(caption);
}

void TxAnimeProgressDialog::SetInfoLabel(const QString& text) {
    infoLabel_ = text;
    if (!form_) return;
    form_->InfoLabel->setText(text);
    // The job holds the thread, so the label is painted now rather than when the loop gets to it.
    form_->InfoLabel->repaint();
}

void TxAnimeProgressDialog::SetAviFile(const QString& file) { aviFile_ = ExistingFile(file); }

void TxAnimeProgressDialog::SetCancelBtnShow(bool show) { cancelBtnShow_ = show; }

void TxAnimeProgressDialog::SetAnimeActive(bool active) {
    if (!form_ || !form_->Movie) return;
    if (active)
        form_->Movie->start();
    else
        form_->Movie->stop();
}

void TxAnimeProgressDialog::Show(QWidget* owner) {
    cancelled_ = false;
    owner_ = owner;
    if (!form_) {
        // Not a child of the owner: disabling the owner window would disable the progress window too.
        form_ = new TxProgressForm(caption_, aviFile_, cancelBtnShow_);
        form_->setAttribute(Qt::WA_DeleteOnClose, false);
        connect(form_, &TxProgressForm::CancelClicked, this, [this] { cancelled_ = true; });
    }
    form_->InfoLabel->setText(infoLabel_);
    if (form_->Movie) form_->Movie->start();

    if (owner_) {
        QWidget* ownerWindow = owner_->window();
        // Client area over client area: move() would place the frame, whose size is not known before showing.
        form_->setGeometry(QRect(ownerWindow->geometry().center() - form_->rect().center(), form_->size()));
        ownerWindow->setEnabled(false);
        form_->winId();
        if (ownerWindow->windowHandle()) form_->windowHandle()->setTransientParent(ownerWindow->windowHandle());
    } else if (!form_->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        form_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    form_->show();

    QEventLoop settle;
    QTimer::singleShot(kSettleMs, &settle, &QEventLoop::quit);
    settle.exec();
}

TxAnimeProgressDialog::TJobEnd TxAnimeProgressDialog::RunJob(std::function<void()> job,
                                                              const std::function<void()>& onCancel,
                                                              std::chrono::milliseconds grace) {
    QEventLoop waiting;
    QThread* worker = QThread::create(std::move(job));
    QObject::connect(worker, &QThread::finished, &waiting, &QEventLoop::quit);
    QTimer giveUp;
    giveUp.setSingleShot(true);
    // The whole grace, never cut short as a coarse timer may be.
    giveUp.setTimerType(Qt::PreciseTimer);
    QObject::connect(&giveUp, &QTimer::timeout, &waiting, &QEventLoop::quit);
    QMetaObject::Connection cancel;
    if (form_ && form_->CancelButton) {
        cancel = connect(form_, &TxProgressForm::CancelClicked, this, [this, &giveUp, &onCancel, grace] {
            if (giveUp.isActive()) return;
            form_->CancelButton->setEnabled(false);
            SetInfoLabel(QStringLiteral("中止しています…"));
            if (onCancel) onCancel();
            giveUp.start(int(grace.count()));
        });
    }
    worker->start();
    waiting.exec();
    disconnect(cancel);
    QObject::disconnect(worker, &QThread::finished, &waiting, &QEventLoop::quit);
    // A thread still running cannot be freed: it frees itself should it
    // ever end while the program still runs.
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    if (!worker->isFinished()) return TJobEnd::Abandoned;
    worker->wait();
    delete worker;
    return TJobEnd::Finished;
}

void TxAnimeProgressDialog::Hide() {
    if (owner_) {
        // The owner takes the keyboard back from the progress window in front of it.
        owner_->window()->setEnabled(true);
        owner_->window()->activateWindow();
    }
    if (form_) {
        form_->hide();
        // Later, so that a job told of the cancel button may hide the window from the click itself.
        form_->deleteLater();
        form_ = nullptr;
    }
}

}  // namespace zr::controls
