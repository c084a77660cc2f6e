/*
 * The file page of the wizard: the path sits in a line edit, typed or filled by Qt's save dialog.
 * Output resolves the text through ExportFileFor with the documents folder saved by ShowTexts, so
 * ShowTexts must run before Output or Accepted resolve a bare name. Accepted asks runner_ what is
 * wrong with that file and turns each answer into one warning naming the offending path.
 */
#include "app/page_file.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "app/summary.h"
#include "export/export_runner.h"
#include "platform/files.h"
#include "platform/messages.h"

namespace zr::app {

TFilePage::TFilePage(QWidget* parent) : TWizardPage(parent) {
    Label4a = Label(this, QString(), QRect(40, 30, 600, 20));
    auto* group4 = new QGroupBox(QStringLiteral("中間ﾌｧｲﾙ"), this);
    group4->setGeometry(40, 64, 600, 64);
    Edit4a = new QLineEdit(group4);
    Edit4a->setGeometry(12, 26, 480, 24);
    BitBtn4a = new QPushButton(QStringLiteral("参照"), group4);
    BitBtn4a->setGeometry(504, 24, 80, 28);
    Label4b = Label(this, QStringLiteral("中間ファイル名が正しく指定されているか確認し、[次へ]をクリックしてください。"),
                    QRect(40, 150, 600, 20));
    NameControls({{Label4a, "Label4a"}, {Edit4a, "Edit4a"}, {BitBtn4a, "BitBtn4a"}, {Label4b, "Label4b"}});
    connect(BitBtn4a, &QPushButton::clicked, this, [this] { BitBtn4aClick(); });
}

void TFilePage::ShowTexts(bool caller, const std::filesystem::path& documentsDir) {
    documentsDir_ = documentsDir;
    const QString target = FromSjis(runner_->Descriptor().TargetProductName);
    // For a caller the label keeps its text, but the edit is still filled with the descriptor's
    // export file.
    if (!caller) Label4a->setText(QStringLiteral("連動先となる『%1』で使用する中間ファイルを指定します。").arg(target));
    Edit4a->setText(QString::fromStdString(runner_->Descriptor().ExportFile.string()));
}

std::filesystem::path TFilePage::Output() const { return ExportFileFor(Edit4a->text().toStdString(), documentsDir_); }

void TFilePage::BitBtn4aClick() {
    QFileDialog dialog(window(), QStringLiteral("中間ﾌｧｲﾙの指定"), QString::fromStdString(documentsDir_.string()));
    dialog.setObjectName(QStringLiteral("SaveDialog4a"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The same file is proposed every time; writing it again is the rule.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters({QStringLiteral("中間ﾌｧｲﾙ (*.xml *.XML)"), QStringLiteral("すべてのﾌｧｲﾙ(*.*) (*)")});
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    const QString current = Edit4a->text();
    // Only an existing file is preselected; a typed name not yet created leaves the dialog in the
    // documents folder.
    if (!current.isEmpty() && QFileInfo(current).isFile()) dialog.selectFile(current);
    // A cancelled dialog, or one returning no file, leaves the typed text as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // setDefaultSuffix makes Qt add .xml to a chosen name that has no suffix, e.g. "out" becomes
    // "out.xml".
    Edit4a->setText(dialog.selectedFiles().constFirst());
}

bool TFilePage::Accepted() const {
    // The path is resolved once, so the check and the message name the same file.
    const std::filesystem::path file = Output();
    std::string refusal;
    switch (runner_->OutputProblem(file)) {
        case exporter::TOutputProblem::None: return true;
        case exporter::TOutputProblem::Unverified: return false;  // told already
        case exporter::TOutputProblem::NoName:
            refusal = "中間ﾌｧｲﾙが指定されていません。\r指定してから[次へ]をｸﾘｯｸしてください。\r";
            break;
        case exporter::TOutputProblem::Untrusted:
            // The message names the path that platform::UntrustedOnTheWay reports for the file,
            // which may differ from the file itself.
            refusal = "(" + platform::UntrustedOnTheWay(file).string() +
                      ")は共有ﾌｫﾙﾀﾞにほかのﾕｰｻﾞｰが作成したﾘﾝｸまたはﾌｧｲﾙです。\r" +
                      "別のﾌｧｲﾙを指定してから[次へ]をｸﾘｯｸしてください。\r";
            break;
        case exporter::TOutputProblem::RootFolder:
            // root_path gives the drive's root, e.g. "C:\" for "C:\out.xml", so the message names
            // the drive, not the file.
            refusal = "ｼｽﾃﾑﾄﾞﾗｲﾌﾞ(" + file.root_path().string() + ")直下にﾌｧｲﾙは指定できません。\r" +
                      "別のﾄﾞﾗｲﾌﾞまたはﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。\r";
            break;
        case exporter::TOutputProblem::NotWritable:
            refusal = "ﾌｫﾙﾀﾞ(" + file.parent_path().string() + ")にﾌｧｲﾙを作成できません。\r" +
                      "別のﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。\r";
            break;
        case exporter::TOutputProblem::NotAFile:
            refusal = "中間ﾌｧｲﾙに指定された(" + file.string() + ")はﾌｧｲﾙではありません。\r" +
                      "ﾌｧｲﾙ名を指定してから[次へ]をｸﾘｯｸしてください。\r";
            break;
        case exporter::TOutputProblem::Database:
            refusal = "指定されたﾌｧｲﾙ(" + file.string() + ")は財務ﾃﾞｰﾀﾍﾞｰｽです。\r" +
                      "別のﾌｧｲﾙを指定してから[次へ]をｸﾘｯｸしてください。\r";
            break;
        case exporter::TOutputProblem::DataFolder:
            refusal = "ﾌｫﾙﾀﾞ(" + file.parent_path().string() + ")は財務ﾃﾞｰﾀのﾌｫﾙﾀﾞです。\r" +
                      "別のﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。\r";
            break;
        case exporter::TOutputProblem::RegistryFile:
            refusal = "指定されたﾌｧｲﾙ(" + file.string() + ")は財務ｼｽﾃﾑの登録情報のﾌｧｲﾙです。\r" +
                      "別のﾌｧｲﾙを指定してから[次へ]をｸﾘｯｸしてください。\r";
            break;
        case exporter::TOutputProblem::ProgramFolder:
            refusal = "ﾌｫﾙﾀﾞ(" + file.parent_path().string() + ")はﾌﾟﾛｸﾞﾗﾑのﾌｫﾙﾀﾞです。\r" +
                      "別のﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。\r";
            break;
        case exporter::TOutputProblem::ReadOnly:
            refusal = "ﾌｧｲﾙ(" + file.string() + ")は読み取り専用です。\r" +
                      "別のﾌｧｲﾙを指定してから[次へ]をｸﾘｯｸしてください。\r";
            break;
    }
    // Every problem other than None and Unverified reaches here with its text, so each refusal
    // shows exactly one warning.
    platform::ShowMessage(platform::MsgType::Warning, refusal);
    return false;
}

}  // namespace zr::app
