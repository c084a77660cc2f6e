/*
 * The data page of the wizard: its button launches the external data selection, connects the
 * chosen data set through runner_ under a progress dialog, and lists that set's facts in a
 * two-column table. The page keeps no flag of its own. Whether a data set is chosen is read from
 * startup::Env().CurrentDataDir together with the table's row count, and Chosen requires both.
 * Every step that clears the directory or finds it empty also empties the table, so the two agree.
 */
#include "app/page_data.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <utility>
#include <vector>

#include "app/process_launcher.h"
#include "controls/progress_dialog.h"
#include "core/calendar.h"
#include "dataset/data_info.h"
#include "dataset/data_module.h"
#include "export/export_runner.h"
#include "platform/messages.h"
#include "startup/startup_env.h"

namespace zr::app {

using platform::MsgButtons;
using platform::MsgType;
using platform::ShowMessage;

TDataPage::TDataPage(QWidget* parent) : TWizardPage(parent) {
    Label2a = Label(this, QString(), QRect(40, 30, 600, 20));
    btnDataSentaku = new QPushButton(QStringLiteral("データ選択を開く"), this);
    btnDataSentaku->setGeometry(40, 60, 160, 28);
    listDataInfo = new QTableWidget(0, 2, this);
    listDataInfo->setGeometry(40, 100, 415, 200);
    listDataInfo->setColumnWidth(0, 150);
    listDataInfo->setColumnWidth(1, 261);
    listDataInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
    listDataInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listDataInfo->horizontalHeader()->setVisible(false);
    listDataInfo->verticalHeader()->setVisible(false);
    Label2c = Label(this, QStringLiteral("対象のデータが正しく指定されているか確認し、[次へ]をクリックしてください。"),
                    QRect(40, 320, 600, 20));
    NameControls({{Label2a, "Label2a"}, {btnDataSentaku, "btnDataSentaku"}, {listDataInfo, "listDataInfo"},
                  {Label2c, "Label2c"}});
    connect(btnDataSentaku, &QPushButton::clicked, this, [this] { btnDataSentakuClick(); });
}

void TDataPage::ShowTexts() {
    Label2a->setText(QStringLiteral("連動元となる対象データを「データ選択を開く」ボタンを押して指定します。"));
}

void TDataPage::Entered() {
    if (listDataInfo->rowCount() == 0) btnDataSentaku->setFocus();
}

bool TDataPage::Chosen() {
    // An empty directory with leftover rows, or a directory with no rows, both count as not
    // chosen.
    if (!startup::Env().CurrentDataDir.empty() && listDataInfo->rowCount() != 0) return true;
    ShowMessage(MsgType::Warning, "会計データの選択が行われていません。\r「データ選択を開く」ボタンを押して選択して下さい。");
    btnDataSentaku->setFocus();
    return false;
}

void TDataPage::btnDataSentakuClick() {
    // The data set chosen before is let go first.
    runner_->DisconnectDataSet();
    if (SelectAndConnect(3, true) == 1) ShowDataInfo();
    // SelectAndConnect can return 1 with no directory left, when the selection ran but nothing was
    // picked. Any rows from ShowDataInfo or from an earlier choice are cleared here, so Chosen
    // refuses.
    if (startup::Env().CurrentDataDir.empty()) listDataInfo->setRowCount(0);
    // With a data set chosen the next step is going on: Enter on its facts
    // does that, where Enter on the button would open the selection again.
    if (listDataInfo->rowCount() != 0) listDataInfo->setFocus();
}

int TDataPage::SelectAndConnect(int syoriType, bool openFirst) {
    startup::TStartupEnv& env = startup::Env();
    // Without a current directory there is nothing to reconnect, so the selection must be
    // launched.
    if (env.CurrentDataDir.empty()) openFirst = true;
    const std::string previous = env.CurrentDataDir;
    const exporter::TComDataExport& d = runner_->Descriptor();
    // The selection offers the data kind this program reads (individuals:
    // data type 2; corporations and medical corporations: -13) of its data
    // version.
    std::string params = "SyoriType=" + std::to_string(syoriType) + "\rJyokenSet=1";
    if (d.SelectDataType == 1) params += "\rDataType=-13\rCodeType=0";
    if (d.SelectDataType == 2) params += "\rDataType=2\rCodeType=0";
    params += "\rDataVerMajor=" + d.DataMajorVersion;
    const std::string chooseAgain = "データ選択画面を開き、別のデータを選択しますか？\r";
    int result = 0;
    // first is true only on the first pass. It decides whether a failed launch restores the
    // directory the call started with.
    for (bool first = true;; first = false) {
        int launched = 1;
        if (openFirst) launched = LaunchProcess("NorvexDataSenkaku", 1, params);
        // Every later pass relaunches the selection, because reaching it means the person asked to
        // choose again after a refusal.
        openFirst = true;
        // With openFirst false on the first pass, nothing is launched and launched stays 1. The
        // current directory is then simply reconnected, and a success returns 1.
        result = launched == 1 ? 1 : 0;
        // On a retry, a launch that does not return 1 puts back the directory from before the
        // call. The loop then tries to connect that directory again rather than leaving whatever
        // the launch left.
        if (result == 0 && !first) env.CurrentDataDir = previous;
        if (env.CurrentDataDir.empty()) break;

        exporter::TConnectRefusal connected;
        {
            // The dialog is scoped to the connect call, so it is gone before any refusal message
            // appears.
            controls::TxAnimeProgressDialog progress;
            ShowProgress(progress, window(), QStringLiteral("接続中"), QStringLiteral("会計データに接続中です…"));
            connected = runner_->Connect(env.CurrentDataDir);
        }
        std::string refusal;
        switch (connected) {
            case exporter::TConnectRefusal::None: return result;
            case exporter::TConnectRefusal::NotConnected: refusal = "データの接続に失敗しました。\r"; break;
            case exporter::TConnectRefusal::NoPermission: refusal = "このデータを扱う権限がありません。\r"; break;
            case exporter::TConnectRefusal::Blocked: refusal = runner_->BlockedText() + "\r\r"; break;
            case exporter::TConnectRefusal::OldVersion:
                refusal = "このプログラムで処理できるデータバージョンに達していません。\rデータバージョン:" +
                          d.RequiredVersion + "以降のデータを選択して下さい。\r\r";
                break;
        }
        // Cancel clears the directory and returns 0. The caller then skips ShowDataInfo and clears
        // the table. Ok loops to relaunch the selection.
        if (ShowMessage(MsgType::Confirmation, refusal + chooseAgain, MsgButtons::OkCancel) != platform::MsgResult::Ok) {
            env.CurrentDataDir.clear();
            return 0;
        }
    }
    return result;
}

void TDataPage::ShowDataInfo() {
    const dataset::TAccInfo& a = dataset::DM().AccInfo;
    std::vector<std::pair<QString, QString>> rows;
    const QString type = FromSjis(a.DataTypeName);
    rows.emplace_back(QStringLiteral("データ区分"),
                      a.CodeTypeName.empty() ? type : type + QStringLiteral("／") + FromSjis(a.CodeTypeName));
    // Only corporation and individual data get a name row; any other data type shows the type,
    // year and period rows only.
    if (a.DataType == dataset::kDataTypeCorporation) rows.emplace_back(QStringLiteral("会社名"), FromSjis(a.Shougou));
    if (a.DataType == dataset::kDataTypeIndividual) rows.emplace_back(QStringLiteral("データ名"), FromSjis(a.Shougou));
    rows.emplace_back(QStringLiteral("会計年度"), QStringLiteral("%1期").arg(a.Nendo));
    rows.emplace_back(QStringLiteral("会計期間"),
                      FromSjis(core::PeriodRangeText(a.Kishu, a.Kimatu, dataset::DM().SysDef.EraDisplay)));
    // The row count is set from the rows built, so rows from an earlier data set beyond that count
    // are dropped.
    listDataInfo->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        listDataInfo->setItem(i, 0, new QTableWidgetItem(rows[std::size_t(i)].first));
        listDataInfo->setItem(i, 1, new QTableWidgetItem(rows[std::size_t(i)].second));
    }
}

}  // namespace zr::app
