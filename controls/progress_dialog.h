#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>

class QLabel;
class QMovie;
class QPushButton;

namespace zr::controls {

// The window of the progress dialog: a turning animation, one line of text
// and, optionally, a cancel button. Its parts are open for the tests.
class TxProgressForm : public QDialog {
    Q_OBJECT
public:
    TxProgressForm(const QString& caption, const QString& aviFile, bool cancelButton, QWidget* parent = nullptr);

    QLabel* Animate = nullptr;
    QLabel* InfoLabel = nullptr;
    QPushButton* CancelButton = nullptr;  // none when the dialog shows no cancel button
    QMovie* Movie = nullptr;              // none when the animation file is missing or unreadable

signals:
    void CancelClicked();

protected:
    // The window cannot be closed by Esc; only the program ends it.
    void reject() override {}
};

// A progress window shown while a long job runs on the user-interface thread.
// Show disables the owner window and leaves the progress window up without a
// modal loop, so the job keeps the thread and calls processEvents for the
// animation; the job polls Cancelled() to learn that the person gave up.
class TxAnimeProgressDialog : public QObject {
    Q_OBJECT
public:
    explicit TxAnimeProgressDialog(QObject* parent = nullptr);
    ~TxAnimeProgressDialog() override;

    QString Caption() const { return caption_; }
    QString InfoLabel() const { return infoLabel_; }
    // The animation played; by default "progress.avi" of the program folder.
    QString AviFile() const { return aviFile_; }
    bool CancelBtnShow() const { return cancelBtnShow_; }
    QWidget* Owner() const { return owner_; }

    void SetCaption(const QString& caption);
    // Shown at once, without waiting for the event loop.
    void SetInfoLabel(const QString& text);
    // Cleared when the file does not exist.
    void SetAviFile(const QString& file);
    // Takes effect when the window is next created.
    void SetCancelBtnShow(bool show);
    void SetAnimeActive(bool active);

    // Creates the window when there is none and shows it: over the owner,
    // whose window it disables, or on top of every window without one.
    void Show(QWidget* owner = nullptr);
    // Enables the owner window again and frees the progress window.
    void Hide();

    // Set by the cancel button since the last Show; the job decides what to stop.
    bool Cancelled() const { return cancelled_; }
    TxProgressForm* Form() const { return form_; }

    // How a job run under the dialog ended.
    enum class TJobEnd { Finished, Abandoned };
    // Runs the job on a worker thread while this thread keeps serving events,
    // so that the windows stay painted and the animation turns; this thread
    // only waits (a message the job raises is shown by it). The cancel button
    // calls onCancel, which asks the job to stop, and the dialog tells that
    // the job is stopping. A job that has not ended within the grace after
    // that waits on something that no longer answers (a server that stopped
    // answering) and is let go: its thread runs on alone, and Abandoned is
    // returned at once. The job must then own what it works on, and the
    // caller must keep alive what it touches and end the program without
    // waiting for it. Call while the dialog is shown.
    TJobEnd RunJob(std::function<void()> job, const std::function<void()>& onCancel, std::chrono::milliseconds grace);

private:
    QString caption_;
    QString infoLabel_;
    QString aviFile_;
    bool cancelBtnShow_ = true;
    bool cancelled_ = false;
    QPointer<QWidget> owner_;
    QPointer<TxProgressForm> form_;
};

}  // namespace zr::controls
