// The wizard from the log-on to a chosen data set on page 2, on the demo
// environment as ./run.sh builds it, driven from the keyboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "app/logon_box.h"
#include "app/main_window.h"
#include "controls/wizard.h"
#include "dataset/data_module.h"
#include "platform/codec.h"
#include "platform/messages.h"
#include "refdb/builder.h"
#include "startup/startup_env.h"
#include "support/message_recorder.h"
#include "support/temp_dir.h"

namespace zr::app {
namespace {

class DataPage : public testing::Test {
protected:
    void SetUp() override {
        root_ = refdb::BuildDemo(dir_.Path());
        env_.Set("ZR_COMMON_APPDATA", (dir_ / "appdata").string());
        env_.Set("ZR_REGISTRY", (dir_ / "registry.ini").string());
        env_.Set("XDG_RUNTIME_DIR", (dir_ / "run").string());
        env_.Set("HOME", (dir_ / "home").string());
        std::filesystem::create_directories(dir_ / "home");
        platform::SetMessageLogFolder({});
    }
    bool Told(const std::string& text) const {
        for (const auto& e : messages_.entries)
            if (e.text.find(text) != std::string::npos) return true;
        return false;
    }

    test::TempDir dir_;
    test::ScopedEnv env_;
    test::MessageRecorder messages_{platform::MsgResult::Ok};
    refdb::BuiltRoot root_;
};

// The operator logs on over the shown window, moves to page 2, is told to
// choose before going on, opens the selection with the keyboard, chooses the
// first data set with Enter and sees its facts; then Next leaves the page.
TEST_F(DataPage, TheKeyboardLeadsFromTheLogOnToAChosenDataSet) {
    TForm1 form({});
    ASSERT_TRUE(form.Created() && form.Initialize());
    int logons = 0, selections = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        if (auto* logon = qobject_cast<TLogonBox*>(modal)) {
            if (QApplication::focusWidget() != logon->txtOpCode) return;
            ++logons;
            QTest::keyClicks(logon->txtOpCode, "10");
            QTest::keyClick(logon->txtOpCode, Qt::Key_Tab);
            QTest::keyClicks(logon->txtPassword, "demo");
            QTest::keyClick(logon->txtPassword, Qt::Key_Return);
            QTest::keyClick(logon->OKBtn, Qt::Key_Return);
        } else if (modal->objectName() == QStringLiteral("DataSentakuBox")) {
            QWidget* grid = modal->findChild<QWidget*>(QStringLiteral("grdData"));
            if (!grid || QApplication::focusWidget() != grid) return;
            ++selections;
            QTest::keyClick(grid, Qt::Key_Return);
        }
    });
    poll.start(20);
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return startup::Env().OperatorCode == 10 && !QApplication::activeModalWidget(); },
                                20000));
    EXPECT_EQ(logons, 1);

    QTest::mouseClick(form.Button2, Qt::LeftButton);
    ASSERT_EQ(form.Wizard()->CurrentPageName(), QStringLiteral("page2"));
    EXPECT_EQ(form.focusWidget(), form.btnDataSentaku);
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    EXPECT_EQ(form.Wizard()->CurrentPageName(), QStringLiteral("page2"));
    EXPECT_TRUE(Told("会計データの選択が行われていません。\r「データ選択を開く」ボタンを押して選択して下さい。"));

    form.btnDataSentaku->setFocus();
    QTest::keyClick(form.btnDataSentaku, Qt::Key_Space);
    EXPECT_EQ(selections, 1);
    ASSERT_TRUE(dataset::DM().IBDatabaseDAT.Connected());
    EXPECT_EQ(startup::Env().CurrentDataDir, root_.Datasets.at(0).Folder.string());
    const dataset::TAccInfo& a = dataset::DM().AccInfo;
    ASSERT_EQ(form.listDataInfo->rowCount(), 4);
    const auto cell = [&](int row, int column) { return form.listDataInfo->item(row, column)->text(); };
    EXPECT_EQ(cell(0, 0), QStringLiteral("データ区分"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("個人／一般"));
    EXPECT_EQ(cell(1, 0), QStringLiteral("データ名"));
    EXPECT_EQ(cell(1, 1), QString::fromStdString(platform::SjisToUtf8(a.Shougou)));
    EXPECT_EQ(cell(2, 1), QStringLiteral("%1期").arg(a.Nendo));
    EXPECT_EQ(cell(3, 0), QStringLiteral("会計期間"));
    EXPECT_TRUE(cell(3, 1).contains(QStringLiteral(" ～ "))) << cell(3, 1).toStdString();

    QTest::mouseClick(form.Button2, Qt::LeftButton);
    EXPECT_EQ(form.Wizard()->CurrentPageName(), QStringLiteral("page3"));
    EXPECT_EQ(form.Descriptor()->DataDir, startup::Env().CurrentDataDir);
    poll.stop();
    form.close();
}

}  // namespace
}  // namespace zr::app
