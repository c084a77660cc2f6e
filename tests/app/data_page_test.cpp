// The wizard from the log-on to a chosen data set on page 2, on the demo
// environment as ./run.sh builds it, stand-alone on the embedded engine and
// client/server through the test server, driven from the keyboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "app/main_window.h"
#include "controls/wizard.h"
#include "dataselect/data_sentaku_box.h"
#include "dataset/data_module.h"
#include "db/firebird.h"
#include "platform/codec.h"
#include "platform/ini.h"
#include "platform/messages.h"
#include "refdb/builder.h"
#include "startup/startup_env.h"
#include "support/embedded.h"
#include "support/fb_test_server.h"
#include "support/message_recorder.h"
#include "support/temp_dir.h"
#include "wizard_driver.h"

namespace zr::app {
namespace {

namespace fs = std::filesystem;
using test::ChooseRecord;
using test::Mode;
using test::RowOf;

class DataPage : public test::WizardDriver, public testing::WithParamInterface<Mode> {
protected:
    void SetUp() override { Prepare(GetParam() == Mode::ClientServer); }
};

INSTANTIATE_TEST_SUITE_P(Modes, DataPage, testing::Values(Mode::StandAlone, Mode::ClientServer),
                         [](const testing::TestParamInfo<Mode>& i) {
                             return i.param == Mode::StandAlone ? "StandAlone" : "ClientServer";
                         });

// The operator logs on, moves to page 2 with Alt+N, is told to choose before
// going on, opens the selection with the keyboard, chooses the first data set
// with Enter and sees its facts; Alt+B and Alt+N go back and forth, Esc asks
// before giving up, and Alt+N leaves page 2.
TEST_P(DataPage, TheKeyboardLeadsFromTheLogOnToAChosenDataSet) {
    TForm1 form({});
    ASSERT_TRUE(form.Created() && form.Initialize());
    int row = -1;
    Start(form, {[&](dataselect::TDataSentakuBox* box) {
        row = box->Grid()->currentIndex().row();
        QTest::keyClick(box->Grid(), Qt::Key_Return);
    }});
    if (HasFatalFailure()) return;

    Press(form, Qt::Key_N, Qt::AltModifier);
    ASSERT_EQ(form.Wizard()->CurrentPageName(), QStringLiteral("page2"));
    EXPECT_EQ(form.focusWidget(), form.findChild<QPushButton*>(QStringLiteral("btnDataSentaku")));
    Press(form, Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(form.Wizard()->CurrentPageName(), QStringLiteral("page2"));
    EXPECT_TRUE(Told("会計データの選択が行われていません。\r「データ選択を開く」ボタンを押して選択して下さい。"));
    EXPECT_EQ(form.focusWidget(), form.btnDataSentaku);

    Press(form, Qt::Key_Space);
    EXPECT_EQ(next_, 1u);
    EXPECT_EQ(row, 0) << "nothing was current: the cursor starts on the first line";
    ASSERT_TRUE(dataset::DM().IBDatabaseDAT.Connected());
    EXPECT_EQ(startup::Env().CurrentDataDir, Folder(1));
    const dataset::TAccInfo& a = dataset::DM().AccInfo;
    ASSERT_EQ(form.listDataInfo->rowCount(), 4);
    const auto cell = [&](int r, int column) { return form.listDataInfo->item(r, column)->text(); };
    EXPECT_EQ(cell(0, 0), QStringLiteral("データ区分"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("個人／一般"));
    EXPECT_EQ(cell(1, 0), QStringLiteral("データ名"));
    EXPECT_EQ(cell(1, 1), QString::fromStdString(platform::SjisToUtf8(a.Shougou)));
    EXPECT_EQ(cell(2, 1), QStringLiteral("%1期").arg(a.Nendo));
    EXPECT_EQ(cell(3, 0), QStringLiteral("会計期間"));
    EXPECT_TRUE(cell(3, 1).contains(QStringLiteral(" ～ "))) << cell(3, 1).toStdString();

    Press(form, Qt::Key_B, Qt::AltModifier);
    EXPECT_EQ(form.Wizard()->CurrentPageName(), QStringLiteral("page1"));
    Press(form, Qt::Key_Escape);
    EXPECT_TRUE(Told("[キャンセル]ボタンが押されました。\r連動データの作成ウィザードを終了してもよろしいですか？"));
    EXPECT_TRUE(form.isVisible()) << "the question was not answered Yes";
    Press(form, Qt::Key_N, Qt::AltModifier);
    Press(form, Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(form.Wizard()->CurrentPageName(), QStringLiteral("page3"));
    EXPECT_EQ(form.Descriptor()->DataDir, startup::Env().CurrentDataDir);
    poll_.stop();
    form.close();
}

// A damaged copy is refused and marked; a corporation whose data-list entry
// still calls it an individual is connected and shown, and leaving page 2
// refuses it.
TEST_P(DataPage, ADamagedCopyAndACorporationAreRefused) {
    {
        // The list entry of the corporation (record 5) lags behind its data.
        db::Attachment sys;
        sys.Connect(test::Embedded(root_.SysDir / "ACCDEF.FDB"));
        db::Transaction tr(sys, db::Transaction::Kind::ReadCommitted);
        tr.Start();
        db::Statement(tr, "UPDATE DATALIST SET DATATYPE=2 WHERE REC=5").Execute();
        tr.Commit();
    }
    // Record 2's database is overwritten with rubbish.
    std::ofstream(fs::path(Folder(2)) / "ACCDAT.FDB", std::ios::binary | std::ios::trunc)
        << std::string(65536, 'x');

    TForm1 form({});
    ASSERT_TRUE(form.Created() && form.Initialize());
    bool red = false;
    Start(form, {[&](dataselect::TDataSentakuBox* box) { ChooseRecord(box, 2); },
                 [&](dataselect::TDataSentakuBox* box) {
                     red = box->Model()->index(RowOf(box, 2), dataselect::colName).data(dataselect::kDamagedRole).toBool();
                     ChooseRecord(box, 5);
                 }});
    if (HasFatalFailure()) return;
    Press(form, Qt::Key_N, Qt::AltModifier);
    Press(form, Qt::Key_Space);
    EXPECT_EQ(next_, 2u);
    if (GetParam() == Mode::StandAlone) {
        // The status file says free, so the dialog lets it go; the connection
        // fails, the verifier marks it, and the person chooses again.
        EXPECT_TRUE(Told("データの接続に失敗しました。\rデータ選択画面を開き、別のデータを選択しますか？"));
        EXPECT_TRUE(red);
    } else {
        // The server's file operations find the file there; the server cannot
        // open it as a database, and the connection's failure is reported.
        EXPECT_TRUE(Told("ユーザーデータベースの接続処理に失敗しました。")) << messages_.All();
    }
    EXPECT_EQ(startup::Env().CurrentDataDir, Folder(5));
    ASSERT_GE(form.listDataInfo->rowCount(), 2);
    EXPECT_EQ(form.listDataInfo->item(1, 0)->text(), QStringLiteral("会社名"));

    messages_.entries.clear();
    Press(form, Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(form.Wizard()->CurrentPageName(), QStringLiteral("page2"));
    EXPECT_TRUE(Told("指定された会計データは個人データではありません。\rもう一度、選びなおしてください。\r"));
    poll_.stop();
    form.close();
}

}  // namespace
}  // namespace zr::app
