/*
 * Shows a platform message as a modal QMessageBox and returns the answer as a MsgResult. A call
 * from another thread is handed to the window thread, and the caller blocks until it returns. The
 * message type picks the icon, and "\r" line breaks become "\n". An empty caption falls back to
 * the application display name. The button set decides which buttons are added, and the button
 * that was clicked maps back to Yes, No, OK or Cancel.
 */
#include "dialogs/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

namespace zr::dialogs {

using platform::MsgButtons;
using platform::MsgResult;
using platform::MsgType;

MsgResult QtMessageSink::Show(MsgType type, const std::string& text, MsgButtons buttons,
                              const std::string& caption) {
    // A message from a worker thread (the export runs on one) is shown by the
    // window thread, which owns every window; the worker waits for the answer.
    if (QThread::currentThread() != qApp->thread()) {
        MsgResult result = MsgResult::Ok;
        // BlockingQueuedConnection holds the worker until the lambda has run, so capturing the
        // locals by reference stays valid; the thread check above keeps the window thread from
        // blocking on itself.
        QMetaObject::invokeMethod(
            qApp, [&] { result = Show(type, text, buttons, caption); }, Qt::BlockingQueuedConnection);
        return result;
    }
    QMessageBox box(QApplication::activeWindow());
    switch (type) {
        case MsgType::Information: box.setIcon(QMessageBox::Information); break;
        case MsgType::Warning: box.setIcon(QMessageBox::Warning); break;
        case MsgType::Error: box.setIcon(QMessageBox::Critical); break;
        case MsgType::Confirmation: box.setIcon(QMessageBox::Question); break;
    }
    QString shown = QString::fromUtf8(text.data(), qsizetype(text.size()));
    // Application messages break lines with "\r": "a\rb" shows as two lines.
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(shown);
    box.setWindowTitle(caption.empty() ? QApplication::applicationDisplayName() : QString::fromStdString(caption));

    // Buttons the set does not offer stay null, so the comparisons below can only match buttons
    // that exist.
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    switch (buttons) {
        case MsgButtons::Ok: ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole); break;
        case MsgButtons::Yes: yes = box.addButton(QStringLiteral("はい"), QMessageBox::AcceptRole); break;
        case MsgButtons::YesNo:
            yes = box.addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole);
            no = box.addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole);
            break;
        case MsgButtons::OkCancel:
            ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
            cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
            break;
        case MsgButtons::YesNoCancel:
            yes = box.addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole);
            no = box.addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole);
            cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
            break;
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (clicked && clicked == yes) return MsgResult::Yes;
    if (clicked && clicked == no) return MsgResult::No;
    if (clicked && clicked == ok) return MsgResult::Ok;
    // With a Cancel button present, any other outcome answers Cancel, whether Cancel was clicked
    // or the box was just closed.
    if (cancel) return MsgResult::Cancel;
    // Closed without a choice: the safe answer of the box.
    return no ? MsgResult::No : (yes ? MsgResult::Yes : MsgResult::Ok);
}

}  // namespace zr::dialogs
