/*
 * Shared helpers the wizard pages use to build their controls, convert Shift_JIS text and show the
 * progress dialog.
 */
#include "app/wizard_page.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>

#include "controls/progress_dialog.h"
#include "platform/codec.h"
#include "platform/folders.h"

namespace zr::app {

void NameControls(std::initializer_list<std::pair<QWidget*, const char*>> names) {
    for (const auto& [widget, name] : names) widget->setObjectName(QString::fromLatin1(name));
}

QString FromSjis(const std::string& s) { return QString::fromStdString(platform::SjisToUtf8(s)); }

QPlainTextEdit* Memo(QWidget* page, const QRect& geometry, bool border) {
    auto* memo = new QPlainTextEdit(page);
    memo->setReadOnly(true);
    memo->setGeometry(geometry);
    // A borderless memo drops its frame and paints a transparent background, so the page's own
    // background shows through.
    if (!border) {
        memo->setFrameShape(QFrame::NoFrame);
        memo->setStyleSheet(QStringLiteral("background: transparent;"));
    }
    return memo;
}

QLabel* Label(QWidget* page, const QString& text, const QRect& geometry) {
    auto* label = new QLabel(text, page);
    label->setGeometry(geometry);
    label->setWordWrap(true);
    return label;
}

void ShowProgress(controls::TxAnimeProgressDialog& progress, QWidget* owner, const QString& caption,
                  const QString& text, bool cancelButton) {
    progress.SetCaption(caption);
    progress.SetInfoLabel(text);
    // The animation is always progress.avi in the program folder. The caption, text and cancel
    // button are set before Show, so the dialog opens with them.
    progress.SetAviFile(QString::fromStdString((platform::ProgramFolder() / "progress.avi").string()));
    progress.SetCancelBtnShow(cancelButton);
    progress.Show(owner);
}

}  // namespace zr::app
