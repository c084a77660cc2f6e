#include "dialogs/base_form.h"

#include <QApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <exception>

#include "dataset/data_module.h"
#include "dataset/form_size_store.h"
#include "dataset/process_history.h"
#include "platform/codec.h"
#include "platform/messages.h"
#include "startup/process_hooks.h"
#include "startup/startup_env.h"

namespace zr::dialogs {

namespace {

// The size a sizable form first opens with, at 96 dpi.
constexpr int kDefaultWidth = 1012;
constexpr int kDefaultHeight = 648;

std::string Sjis(const QString& text) { return platform::Utf8ToSjis(text.toStdString()); }

// The owner window the form is placed over and measured against.
QWidget* OwnerWindow(const QWidget* form) {
    QWidget* parent = form->parentWidget();
    return parent ? parent->window() : nullptr;
}

QRect WorkArea(const QWidget* form) {
    QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

std::string NowTimestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

}  // namespace

TBSDI::TBSDI(QWidget* parent, TBorderStyle border) : QDialog(parent), border_(border) {
    // Sizable forms keep their size and record their use unless they say
    // otherwise; dialog-bordered forms do neither. Host registration is asked
    // for explicitly.
    const bool sizable = border == TBorderStyle::Sizeable;
    ProcRireki = sizable;
    SkipOtherProcCheck = sizable;
    SizeSave = sizable;
    DataInfoRefresh = sizable;
    ActiveNotice = sizable;
    if (sizable) {
        setSizeGripEnabled(true);
    } else {
        setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
    }
    setAttribute(Qt::WA_DeleteOnClose, true);
    connect(qApp, &QApplication::focusChanged, this, &TBSDI::OnFocusChanged);
    qApp->installEventFilter(this);
}

TBSDI::~TBSDI() = default;

void TBSDI::SetHintMemo(QWidget* memo) { hintMemo_ = memo; }

QString TBSDI::HintText(const QString& hint) {
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

void TBSDI::SetManualFree(bool manualFree) {
    manualFree_ = manualFree;
    setAttribute(Qt::WA_DeleteOnClose, !manualFree);
}

void TBSDI::OnFocusChanged(QWidget*, QWidget* now) {
    if (!now || !isAncestorOf(now) || !hintMemo_) return;
    // The hint area itself taking the focus keeps what it shows.
    if (now == hintMemo_) return;
    ShowHint(HintText(now->toolTip()));
}

void TBSDI::ShowHint(const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(hintMemo_.data())) label->setText(text);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(hintMemo_.data())) memo->setPlainText(text);
}

void TBSDI::PlaceWindow(int x, int y, int mode, int refWidth, int refHeight) {
    const QRect work = WorkArea(this);
    const int width = refWidth > 0 ? refWidth : frameGeometry().width();
    const int height = refHeight > 0 ? refHeight : frameGeometry().height();
    const QPoint now = pos();

    if (!firstPlacement_ && now.x() > work.left() && now.x() < work.right() && now.y() > work.top() &&
        now.y() < work.bottom())
        return;
    firstPlacement_ = false;

    QWidget* owner = OwnerWindow(this);
    int left = 0, top = 0;
    if (mode == 1 && owner) {
        // The caller's point is in the owner's client area; its frame and
        // caption lie outside that area already.
        const QPoint at = owner->mapToGlobal(QPoint(x, y));
        left = at.x();
        top = at.y();
    } else if (mode == 2 && owner && owner->isVisible()) {
        const QRect over = owner->frameGeometry();
        left = over.left() + (over.width() - width) / 2;
        top = over.top() + (over.height() - height) / 2;
    } else {
        left = work.left() + (work.width() - width) / 2;
        top = work.top() + (work.height() - height) / 2;
    }

    left = std::max(left, work.left());
    top = std::max(top, work.top());
    if (left + width > work.left() + work.width()) left = work.left() + work.width() - width;
    if (top + height > work.top() + work.height()) top = work.top() + work.height() - height;
    // A dialog larger than the work area shows its caption and buttons'
    // upper left rather than pushing them off the screen.
    if (border_ == TBorderStyle::Dialog) {
        left = std::max(left, work.left());
        top = std::max(top, work.top());
    }
    move(left, top);
}

bool TBSDI::GetFormSize() {
    // A form without a stored size opens at the default size in the upper
    // left corner.
    const dataset::TFormRect initial{0, 0, kDefaultHeight * logicalDpiY() / 96, kDefaultWidth * logicalDpiX() / 96};
    const dataset::TFormSizeLoad load = dataset::LoadFormSize(startup::Env().LogonCode, Sjis(objectName()), initial);
    if (load.Rect) {
        move(load.Rect->Left, load.Rect->Top);
        resize(load.Rect->Width, load.Rect->Height);
    }
    return load.Ok;
}

bool TBSDI::PutFormSize() {
    // The area the form is measured against: the owner's client area, or the
    // work area when the form has no owner.
    QWidget* owner = OwnerWindow(this);
    const QSize client = owner ? owner->size() : WorkArea(this).size();
    dataset::TFormRect rect;
    if (isMaximized()) {
        const QRect frame = frameGeometry();
        const QRect inner = geometry();
        const int frameX = frame.width() - inner.width();
        const int caption = frame.height() - inner.height() - frameX / 2;
        rect.Width = client.width() - frameX;
        rect.Height = client.height() - frameX - caption;
    } else {
        rect.Top = std::max(0, y());
        rect.Left = std::max(0, x());
        if (rect.Top > client.height()) rect.Top = 0;
        if (rect.Left > client.width()) rect.Left = 0;
        rect.Width = width();
        rect.Height = height();
    }
    return dataset::StoreFormSize(startup::Env().LogonCode, Sjis(objectName()), rect);
}

void TBSDI::PutProcRirekiInfo(bool opening) {
    const startup::TStartupEnv& env = startup::Env();
    const std::string job = Sjis(windowTitle());
    if (opening)
        dataset::OpenProcessHistory(env.LogonCode, job, env.PcName, NowTimestamp());
    else
        dataset::CloseProcessHistory(env.LogonCode, job);
}

void TBSDI::FormFirstShow() {
    try {
        if (ProcRireki) PutProcRirekiInfo(true);
    } catch (const db::FbError&) {
        // Reported where it happened; the form still opens.
    }
    if (DataInfoRefresh && dataset::HasDataModule() && dataset::DM().IBDatabaseDAT.Connected())
        dataset::DM().fnGetAccInfo();
    if (SizeSave) GetFormSize();
}

void TBSDI::showEvent(QShowEvent* event) {
    if (!firstShown_) {
        firstShown_ = true;
        FormFirstShow();
    }
    QDialog::showEvent(event);
    if (HostRegistration) {
        const auto& query = startup::Hooks().HostQuery;
        if (query && query(10) == 0) {
            query(11);  // "MorvasiMenu": the host's menu takes the form in
            query(4);
        }
    }
    unsetCursor();
    if (initFailed_) QTimer::singleShot(0, this, [this] { ShowInitFailure(); });
}

void TBSDI::ShowInitFailure() {
    QString text = QStringLiteral("%1画面の初期化に失敗しました。\r処理を終了します。").arg(windowTitle());
    platform::ShowMessage(platform::MsgType::Error, text.toStdString(), platform::MsgButtons::Yes);
    reject();
}

namespace {
bool Plain(const QKeyEvent* event) {
    return (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
}
}  // namespace

void TBSDI::keyPressEvent(QKeyEvent* event) {
    // ESC and F12 close on their release, by the border style; the press is
    // taken here so that the dialog's own ESC handling never closes a
    // sizable form.
    if (Plain(event) && (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F12)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TBSDI::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (type == QEvent::KeyPress) {
            pressedKey_ = key->key();
        } else if (key->key() == pressedKey_) {
            // Only a key pressed in this form counts: the release of the ESC
            // that closed a message box over it lands here as well.
            pressedKey_ = 0;
            return KeyReleased(key);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ESC closes a dialog-bordered form, F12 a sizable one; either only without
// Shift, Ctrl or Alt. True when the key closed the form.
bool TBSDI::KeyReleased(QKeyEvent* event) {
    if (event->isAutoRepeat() || !Plain(event)) return false;
    lastKey_ = event->key();
    if ((lastKey_ == Qt::Key_Escape && border_ == TBorderStyle::Dialog) ||
        (lastKey_ == Qt::Key_F12 && border_ == TBorderStyle::Sizeable)) {
        event->accept();
        reject();
        return true;
    }
    return false;
}

void TBSDI::done(int result) {
    if (!closing_) {
        closing_ = true;
        FormClose();
        closing_ = false;
    }
    QDialog::done(result);
}

void TBSDI::FormClose() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        if (SizeSave) PutFormSize();
        if (ProcRireki) PutProcRirekiInfo(false);
    } catch (const db::FbError&) {
        // Reported where it happened; the form closes all the same.
    } catch (const std::exception& e) {
        platform::ShowMessage(platform::MsgType::Error, e.what());
    }
    // Text still being composed is committed rather than left in the closed form.
    QGuiApplication::inputMethod()->commit();
    QApplication::restoreOverrideCursor();
}

}  // namespace zr::dialogs
