#include "app/page_welcome.h"

#include <QPlainTextEdit>

#include "export/export_runner.h"

namespace zr::app {

TWelcomePage::TWelcomePage(QWidget* parent) : TWizardPage(parent) {
    Memo1a = Memo(this, QRect(40, 40, 600, 60), false);
    Memo1b = Memo(this, QRect(40, 120, 600, 220), false);
    NameControls({{Memo1a, "Memo1a"}, {Memo1b, "Memo1b"}});
    // Without a border they read as the page's text: Tab passes them by, and
    // the focus starts on the buttons, where it can be seen.
    Memo1a->setFocusPolicy(Qt::NoFocus);
    Memo1b->setFocusPolicy(Qt::NoFocus);
}

void TWelcomePage::ShowTexts(bool caller) {
    const QString program = FromSjis(runner_->Descriptor().ProgramName);
    const QString target = FromSjis(runner_->Descriptor().TargetProductName);
    if (!caller) {
        Memo1a->setPlainText(QStringLiteral("『%1』から『%2』へデータを連動させるための\n中間ファイルを作成します。")
                                 .arg(program, target));
    } else {
        Memo1a->setPlainText(QStringLiteral("『%1』から『%2』へデータの連動をおこないます。").arg(program, target));
    }
    Memo1b->setPlainText(QStringLiteral("『%1』が起動している場合は終了してください。\n\n\n\n\n\n"
                                        "作成を始めるには[次へ]をクリックしてください。")
                             .arg(program));
}

}  // namespace zr::app
