#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "controls/progress_dialog.h"

using zr::controls::TxAnimeProgressDialog;

namespace {

const QString kShipped = QStringLiteral(ZR_BIN_DIR "/progress.avi");

// An owner window on the screen.
struct Owner {
    QWidget window;
    QPushButton* button = new QPushButton(QStringLiteral("x"), &window);
    Owner() {
        window.setGeometry(100, 100, 600, 400);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

}  // namespace

// The animation the program folder ships: a turning spinner that Qt plays
// whatever the file's name says.
TEST(ProgressAnimation, ShippedFilePlaysAsASpinner) {
    QMovie movie(kShipped);
    ASSERT_TRUE(movie.isValid()) << kShipped.toStdString();
    EXPECT_EQ(movie.format(), QByteArray("gif"));
    ASSERT_EQ(movie.frameCount(), 8);
    QSet<QString> frames;
    for (int i = 0; i < movie.frameCount(); ++i) {
        ASSERT_TRUE(movie.jumpToFrame(i)) << i;
        const QImage frame = movie.currentImage();
        EXPECT_EQ(frame.size(), QSize(32, 32));
        // Every frame carries the navy dot, each at another place.
        QString navy;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (frame.pixelColor(x, y) == QColor(0, 0, 128)) navy += QStringLiteral("%1,%2;").arg(x).arg(y);
        EXPECT_FALSE(navy.isEmpty()) << i;
        frames.insert(navy);
    }
    EXPECT_EQ(frames.size(), 8);
}

TEST(TxAnimeProgressDialog, OverAnOwner) {
    Owner owner;
    TxAnimeProgressDialog dialog;
    dialog.SetAviFile(kShipped);
    dialog.SetCaption(QStringLiteral("集計"));
    dialog.SetInfoLabel(QStringLiteral("試算表を集計しています"));
    EXPECT_TRUE(dialog.CancelBtnShow());

    dialog.Show(owner.button);
    auto* form = dialog.Form();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(owner.window.isEnabled());
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(dialog.Owner(), owner.button);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("集計"));
    EXPECT_EQ(form->InfoLabel->text(), QStringLiteral("試算表を集計しています"));
    EXPECT_EQ(form->size(), QSize(380, 100));
    EXPECT_LE((form->geometry().center() - owner.window.geometry().center()).manhattanLength(), 2);
    // Neither closable nor resizable from the title bar.
    EXPECT_FALSE(form->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    ASSERT_NE(form->Movie, nullptr);
    EXPECT_EQ(form->Animate->movie(), form->Movie);
    EXPECT_EQ(form->Movie->state(), QMovie::Running);
    EXPECT_EQ(form->Animate->geometry(), QRect(20, 16, 32, 32));
    EXPECT_EQ(form->InfoLabel->geometry().topLeft(), QPoint(60, 24));
    ASSERT_NE(form->CancelButton, nullptr);
    EXPECT_EQ(form->CancelButton->text(), QStringLiteral("キャンセル"));
    EXPECT_EQ(form->CancelButton->geometry(), QRect(152, 67, 76, 23));

    // The owner's thread keeps turning the spinner.
    const int frame = form->Movie->currentFrameNumber();
    QTRY_VERIFY_WITH_TIMEOUT(form->Movie->currentFrameNumber() != frame, 2000);
    dialog.SetAnimeActive(false);
    EXPECT_EQ(form->Movie->state(), QMovie::NotRunning);
    dialog.SetAnimeActive(true);
    EXPECT_EQ(form->Movie->state(), QMovie::Running);

    dialog.SetInfoLabel(QStringLiteral("仕訳を読んでいます"));
    EXPECT_EQ(form->InfoLabel->text(), QStringLiteral("仕訳を読んでいます"));

    // The cancel button only raises the flag; the window stays until the job hides it.
    EXPECT_FALSE(dialog.Cancelled());
    QTest::mouseClick(form->CancelButton, Qt::LeftButton);
    EXPECT_TRUE(dialog.Cancelled());
    EXPECT_TRUE(form->isVisible());

    QPointer<QWidget> gone = form;
    dialog.Hide();
    EXPECT_TRUE(owner.window.isEnabled());
    EXPECT_EQ(dialog.Form(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());

    // Shown again: a fresh window and the flag cleared.
    dialog.Show(owner.button);
    EXPECT_FALSE(dialog.Cancelled());
    EXPECT_FALSE(owner.window.isEnabled());
    dialog.Hide();
    EXPECT_TRUE(owner.window.isEnabled());
}

// A job run under the dialog: the cancel button asks it to stop, once, and
// says so. A job that stops ends as finished; one that goes on waiting (on a
// server that answers nothing) is let go once the grace is over, and the
// window is free again at once.
TEST(TxAnimeProgressDialog, CancelStopsTheJobOrLetsAHungOneGo) {
    using namespace std::chrono;
    // The job waits until the gate opens; the cancel opens it when the job listens.
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        void Open() {
            {
                std::lock_guard lock(mutex);
                open = true;
            }
            opened.notify_all();
        }
    };
    Owner owner;
    for (bool listens : {true, false}) {
        SCOPED_TRACE(listens ? "the job stops" : "the job hangs");
        auto gate = std::make_shared<Gate>();
        TxAnimeProgressDialog dialog;
        dialog.Show(&owner.window);
        QPointer<zr::controls::TxProgressForm> form = dialog.Form();
        ASSERT_NE(form->CancelButton, nullptr);
        int cancels = 0;
        bool disabledAfterClick = false;
        QString label;
        steady_clock::time_point clicked;
        QTimer::singleShot(100, form, [&] {
            clicked = steady_clock::now();
            QTest::mouseClick(form->CancelButton, Qt::LeftButton);
            disabledAfterClick = !form->CancelButton->isEnabled();
            label = form->InfoLabel->text();
            QTest::mouseClick(form->CancelButton, Qt::LeftButton);  // disabled: nothing more
        });
        const auto end = dialog.RunJob(
            [gate] {
                std::unique_lock lock(gate->mutex);
                gate->opened.wait(lock, [&] { return gate->open; });
            },
            [&] {
                ++cancels;
                if (listens) gate->Open();
            },
            milliseconds(700));
        const auto took = duration_cast<milliseconds>(steady_clock::now() - clicked).count();
        EXPECT_EQ(cancels, 1);
        EXPECT_TRUE(disabledAfterClick);
        EXPECT_EQ(label, QStringLiteral("中止しています…"));
        if (listens) {
            EXPECT_EQ(end, TxAnimeProgressDialog::TJobEnd::Finished);
            EXPECT_LT(took, 700);
        } else {
            EXPECT_EQ(end, TxAnimeProgressDialog::TJobEnd::Abandoned);
            EXPECT_GE(took, 700);
            EXPECT_LT(took, 3000);
        }
        dialog.Hide();
        EXPECT_TRUE(owner.window.isEnabled());
        // The hung job's thread, let go, ends by itself once it may.
        gate->Open();
        QTest::qWait(50);
    }
}

TEST(TxAnimeProgressDialog, WithoutOwnerOrCancelButton) {
    TxAnimeProgressDialog dialog;
    dialog.SetAviFile(kShipped);
    dialog.SetCancelBtnShow(false);
    dialog.Show(nullptr);
    auto* form = dialog.Form();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form->CancelButton, nullptr);
    EXPECT_TRUE(form->findChildren<QPushButton*>().isEmpty());
    // Centred on the window's middle line instead.
    EXPECT_EQ(form->InfoLabel->y(), 50 - 8);
    EXPECT_EQ(form->Animate->y(), 50 - 20);
    dialog.Hide();
    EXPECT_EQ(dialog.Form(), nullptr);
}

TEST(TxAnimeProgressDialog, NoAnimationWithoutAPlayableFile) {
    QTemporaryDir dir;
    const QString notAnimation = dir.filePath(QStringLiteral("progress.avi"));
    QFile file(notAnimation);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("RIFF....AVI not an animation Qt plays");
    file.close();

    struct Case {
        const char* what;
        QString file;
        QString kept;
    };
    const Case cases[] = {
        {"missing", dir.filePath(QStringLiteral("missing.avi")), QString()},
        {"unreadable", notAnimation, notAnimation},
    };
    for (const Case& c : cases) {
        TxAnimeProgressDialog dialog;
        dialog.SetAviFile(c.file);
        EXPECT_EQ(dialog.AviFile(), c.kept) << c.what;
        dialog.Show(nullptr);
        ASSERT_NE(dialog.Form(), nullptr) << c.what;
        EXPECT_EQ(dialog.Form()->Movie, nullptr) << c.what;
        EXPECT_EQ(dialog.Form()->Animate->movie(), nullptr) << c.what;
        dialog.SetAnimeActive(true);  // nothing to play, and no harm
        dialog.Hide();
    }
}
