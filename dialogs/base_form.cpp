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
#include "dataset/db_errors.h"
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
    if (!dataset::HasDataModule() || !dataset::DM().IBDatabaseDEF.Connected()) return false;
    db::Transaction& tr = dataset::DM().IBTransactionDEF;
    try {
        db::OwnTransaction own(tr);
        const std::string name = Sjis(objectName());
        const int opCode = startup::Env().LogonCode;
        db::Statement q(tr,
                        "SELECT FMTOP,FMLEFT,FMHEIGHT,FMWIDTH FROM FORMRSIZE "
                        "WHERE FMNAME=:FMNAME AND OPCODE=:OPCODE");
        q.Set("FMNAME", name).Set("OPCODE", opCode);
        if (q.Fetch()) {
            move(int(q.AsInt("FMLEFT")), int(q.AsInt("FMTOP")));
            resize(int(q.AsInt("FMWIDTH")), int(q.AsInt("FMHEIGHT")));
            q.Close();
        } else {
            q.Close();
            const int width = kDefaultWidth * logicalDpiX() / 96;
            const int height = kDefaultHeight * logicalDpiY() / 96;
            move(0, 0);
            resize(width, height);
            db::Statement ins(tr,
                              "INSERT INTO FORMRSIZE "
                              "VALUES(:OPCODE ,:FNAME,:TOP,:LEFT,:HEIGHT,:WIDTH,:DEFHEIGHT,:DEFWIDTH)");
            ins.Set("OPCODE", opCode)
                .Set("FNAME", name)
                .Set("TOP", 0)
                .Set("LEFT", 0)
                .Set("HEIGHT", height)
                .Set("WIDTH", width)
                .Set("DEFHEIGHT", height)
                .Set("DEFWIDTH", width);
            ins.Execute();
        }
        own.Commit();
        return true;
    } catch (const db::FbError& e) {
        dataset::ReportDbError(e, "TBSDI.GetFormSize", "画面サイズの読み込みに失敗しました。");
    }
    return false;
}

bool TBSDI::PutFormSize() {
    if (!dataset::HasDataModule() || !dataset::DM().IBDatabaseDEF.Connected()) return false;
    // The area the form is measured against: the owner's client area, or the
    // work area when the form has no owner.
    QWidget* owner = OwnerWindow(this);
    const QSize client = owner ? owner->size() : WorkArea(this).size();
    int top = 0, left = 0, width = 0, height = 0;
    if (isMaximized()) {
        const QRect frame = frameGeometry();
        const QRect inner = geometry();
        const int frameX = frame.width() - inner.width();
        const int caption = frame.height() - inner.height() - frameX / 2;
        width = client.width() - frameX;
        height = client.height() - frameX - caption;
    } else {
        top = std::max(0, y());
        left = std::max(0, x());
        if (top > client.height()) top = 0;
        if (left > client.width()) left = 0;
        width = this->width();
        height = this->height();
    }
    db::Transaction& tr = dataset::DM().IBTransactionDEF;
    try {
        db::OwnTransaction own(tr);
        db::Statement q(tr,
                        "UPDATE FORMRSIZE SET FMTOP=:FMTOP,FMLEFT=:FMLEFT,FMHEIGHT=:FMHEIGHT,FMWIDTH=:FMWIDTH "
                        "WHERE OPCODE=:OPCODE AND FMNAME=:FMNAME");
        q.Set("FMTOP", top)
            .Set("FMLEFT", left)
            .Set("FMHEIGHT", height)
            .Set("FMWIDTH", width)
            .Set("OPCODE", startup::Env().LogonCode)
            .Set("FMNAME", Sjis(objectName()));
        q.Execute();
        own.Commit();
        return true;
    } catch (const db::FbError& e) {
        dataset::ReportDbError(e, "TBSDI.PutFormSize", "画面サイズの保存に失敗しました。");
    }
    return false;
}

void TBSDI::PutProcRirekiInfo(bool opening) {
    if (!dataset::HasDataModule() || !dataset::DM().IBDatabaseDAT.Connected()) return;
    db::Transaction& tr = dataset::DM().IBTransactionDAT;
    const startup::TStartupEnv& env = startup::Env();
    const std::string job = Sjis(windowTitle());
    try {
        db::OwnTransaction own(tr);
        db::Statement end(tr, "EXECUTE PROCEDURE OPINF_DELETE(:OPCODE,:JOBNAME,:STATE)");
        // Opening ends a record a run left open as an abnormal end.
        end.Set("OPCODE", env.LogonCode)
            .Set("JOBNAME", job)
            .Set("STATE", platform::Utf8ToSjis(opening ? "エラー終了" : "正常終了"));
        end.Execute();
        if (opening) {
            db::Statement ins(tr,
                              "INSERT INTO OPINF(OPCODE,JOBNAME,PCNAME,OPENTIME) "
                              "VALUES(:OPCODE,:JOBNAME,:PCNAME,:OPENTIME)");
            ins.Set("OPCODE", env.LogonCode)
                .Set("JOBNAME", job)
                .Set("PCNAME", env.PcName)
                .Set("OPENTIME", NowTimestamp());
            ins.Execute();
        }
        own.Commit();
    } catch (const db::FbError& e) {
        dataset::ReportDbError(e, "TBSDI.PutProcRirekiInfo", "処理履歴の書き込みに失敗しました。");
        throw;
    }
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
