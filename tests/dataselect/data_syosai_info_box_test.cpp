// The data details and the search-condition dialogs of the data selection,
// on the demo data root (stand-alone, embedded engine), driven by keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "dataselect/data_list_kensaku_box.h"
#include "dataselect/data_sentaku_box.h"
#include "dataselect/data_syosai_info_box.h"
#include "dataset/search_condition_store.h"
#include "dialogs/message_boxes.h"
#include "platform/codec.h"
#include "startup/startup_env.h"
#include "support/demo_environment.h"
#include "support/message_recorder.h"

namespace zr::dataselect {
namespace {

using platform::Sjis;

// Runs step on the dialog of type T once it is the active modal window; a
// dialog still open a few seconds later is closed so that a failing test
// cannot hang.
template <class T>
class WhenModal {
public:
    explicit WhenModal(std::function<void(T*)> step) : step_(std::move(step)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!box) return;
            if (!done_) {
                done_ = true;
                // Alt keys reach their controls in the active window only.
                box->activateWindow();
                EXPECT_TRUE(QTest::qWaitFor([box] { return QApplication::activeWindow() == box; }));
                step_(box);
            } else if (++idle_ > 150) {
                ForcedClose = true;
                box->done(0);
            }
        });
        timer_.start(20);
    }
    bool ForcedClose = false;

private:
    std::function<void(T*)> step_;
    bool done_ = false;
    int idle_ = 0;
    QTimer timer_;
};

QString Field(QWidget* box, const char* name) { return box->findChild<QLineEdit*>(name)->text(); }

class DataSyosaiInfoBoxTest : public testing::Test {
protected:
    void SetUp() override {
        startup::Env().OperatorCode = 10;
        ASSERT_TRUE(dataset::DM().fnAccDefConnected());
    }
    const refdb::BuiltDataset& Dataset(int record) const {
        for (const auto& d : demo_.Root().Datasets)
            if (d.Record == record) return d;
        throw std::runtime_error("no demo data set");
    }

    test::MessageRecorder messages_;
    test::DemoEnvironment demo_;
};

// The agricultural data set's facts as the dialog shows them, read from its
// database since it is free; Esc cancels. An emptied list name asks whether
// the company name is to be taken, puts it in and keeps the dialog open; the
// next Enter gives it.
TEST_F(DataSyosaiInfoBoxTest, ShowsTheDataSetAndTakesTheCompanyNameForAnEmptyListName) {
    const refdb::BuiltDataset& d = Dataset(4);
    const std::string folder = d.Folder.string();
    QStringList shown;
    bool clearOffered = true;
    QString afterTab;
    {
        TDataSyosaiInfoBox box;
        WhenModal<TDataSyosaiInfoBox> run([&](TDataSyosaiInfoBox* b) {
            for (const char* f : {"edtFolder", "edtState", "edtCode", "edtDataKind", "edtShougou", "edtListName",
                                  "edtNendo", "edtPeriod", "edtBumon", "edtSiten", "edtSiwake"})
                shown << Field(b, f);
            clearOffered = b->findChild<QCheckBox*>("chkStateClear")->isEnabled();
            QTest::keyClick(b->focusWidget(), Qt::Key_Tab);
            afterTab = b->focusWidget()->objectName();
            QTest::keyClick(b->focusWidget(), Qt::Key_Escape);
        });
        EXPECT_EQ(box.Execute(0, folder, Sjis("果樹園の帳簿"), 0, false), dialogs::kResultCancel);
        EXPECT_FALSE(run.ForcedClose);
    }
    ASSERT_EQ(shown.size(), 11);
    EXPECT_EQ(shown[0], QString::fromStdString(platform::SjisToUtf8(folder)));
    EXPECT_EQ(shown[1], "－") << "a free data set";
    EXPECT_FALSE(shown[2].isEmpty());
    EXPECT_EQ(shown[3], "個人(農業)");
    EXPECT_EQ(shown[4], "高畑果樹園");
    EXPECT_EQ(shown[5], "果樹園の帳簿") << "the name the list shows";
    EXPECT_TRUE(shown[6].endsWith("期"));
    EXPECT_TRUE(shown[7].contains(" ～ "));
    EXPECT_EQ(shown[8], "設定なし");
    EXPECT_EQ(shown[9], "設定なし");
    EXPECT_EQ(shown[10], QStringLiteral("%1件").arg(d.Entries));
    EXPECT_FALSE(clearOffered) << "a free data set has no state to clear";
    EXPECT_EQ(afterTab, "edtNendo") << "the list name comes first; Tab goes on down the form";

    TDataSyosaiInfoBox box;
    bool openAfterQuestion = false;
    QString filled;
    WhenModal<TDataSyosaiInfoBox> run([&](TDataSyosaiInfoBox* b) {
        auto* name = b->findChild<QLineEdit*>("edtListName");
        name->setFocus();
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(name, Qt::Key_Delete);
        QTest::keyClicks(name, "  ");
        QTest::keyClick(name, Qt::Key_Return);
        openAfterQuestion = b->isVisible();
        filled = name->text();
        QTest::keyClick(name, Qt::Key_Return);
    });
    EXPECT_EQ(box.Execute(0, folder, Sjis("果樹園の帳簿"), 1, false), dialogs::kResultOk);
    ASSERT_EQ(messages_.entries.size(), 1u) << messages_.All();
    EXPECT_EQ(messages_.entries[0].text, "データリスト名が入力されていません。会社名を設定しますか？");
    EXPECT_EQ(messages_.entries[0].type, platform::MsgType::Confirmation);
    EXPECT_TRUE(openAfterQuestion);
    EXPECT_EQ(filled, "高畑果樹園");
    EXPECT_EQ(box.ListName(), Sjis("高畑果樹園"));
    EXPECT_EQ(box.UpdateLock(), 1) << "the entry's update lock, untouched";
    EXPECT_FALSE(box.ClearState());

    // A folder whose database is gone (its status file left behind) has no
    // details to show.
    std::filesystem::remove(Dataset(2).Database);
    messages_.entries.clear();
    TDataSyosaiInfoBox gone;
    EXPECT_EQ(gone.Execute(0, Dataset(2).Folder.string(), "x", 0, false), dialogs::kResultCancel);
    ASSERT_EQ(messages_.entries.size(), 1u) << messages_.All();
    EXPECT_EQ(messages_.entries[0].text, "このフォルダには財務データがありません。\r");
}

// The data kind is named for the six pairs of data kind and sub-kind; any
// other pair leaves the field empty. Department and branch management and
// the journal count read as the person expects, "-" where the data set was
// not counted.
TEST(DataSyosaiInfoBox, NamesTheDataKindAndTheManagementSettings) {
    const std::vector<std::tuple<int, int, QString>> kinds = {
        {1, 1, "法人"},       {2, 1, "個人(一般)"}, {2, 2, "個人(不動産)"}, {2, 3, "個人(クリニック)"},
        {2, 4, "個人(農業)"}, {3, 1, "医療法人"},   {1, 2, ""},             {2, 5, ""},
        {3, 2, ""},           {0, 0, ""},
    };
    TDataSyosaiInfoBox box;
    dataset::TDataDetails d;
    d.Read = true;
    for (const auto& [kind, sub, name] : kinds) {
        d.Rec.DATAKBN = kind;
        d.Rec.CODEKBN = sub;
        box.Setup(d, "/data/0001", "x", 0, false);
        EXPECT_EQ(Field(&box, "edtDataKind"), name) << kind << "," << sub;
    }

    struct Case {
        int bumon, bumonCnt, siten, sitenCnt, siwake;
        bool counted;
        QString bumonText, sitenText, siwakeText;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, 0, 12, true, "設定なし", "設定なし", "12件"},
        {1, 3, 1, 2, 0, true, "損益のみに3部門設定", "2支店設定", "0件"},
        {2, 5, 0, 0, 7, true, "全科目に5部門設定", "設定なし", "7件"},
        {2, 5, 1, 2, 7, false, "全科目に-部門設定", "-支店設定", "-件"},
    };
    for (const Case& c : cases) {
        d.Rec.BUMON = c.bumon;
        d.Rec.BUMONCNT = c.bumonCnt;
        d.Rec.SITEN = c.siten;
        d.Rec.SITENCNT = c.sitenCnt;
        d.Rec.SIWAKE = c.siwake;
        d.CountsRead = c.counted;
        box.Setup(d, "/data/0001", "x", 0, false);
        EXPECT_EQ(Field(&box, "edtBumon"), c.bumonText);
        EXPECT_EQ(Field(&box, "edtSiten"), c.sitenText);
        EXPECT_EQ(Field(&box, "edtSiwake"), c.siwakeText);
    }
}

// The search condition is edited with keys; OK gives the edited record
// (sort fields untouched), Esc the record as it was. Stored, the condition
// in use narrows the data list the next time it opens.
TEST_F(DataSyosaiInfoBoxTest, TheSearchConditionIsEditedAndThenNarrowsTheList) {
    dataset::TKensakuJyokenStore store;
    dataset::TDataKensakuRec rec;
    ASSERT_TRUE(store.SelectRecord(rec));
    rec.SortCol = 3;
    rec.SortType = 1;

    {
        TDataListKensakuBox box;
        dataset::TDataKensakuRec kept = rec;
        WhenModal<TDataListKensakuBox> run([](TDataListKensakuBox* b) {
            QTest::keyClicks(b->focusWidget(), "ZZ");
            QTest::keyClick(b->focusWidget(), Qt::Key_Escape);
        });
        EXPECT_EQ(box.Execute(kept), dialogs::kResultCancel);
        EXPECT_EQ(kept.DataCode, "");
    }

    TDataListKensakuBox box;
    QString caption;
    WhenModal<TDataListKensakuBox> run([&](TDataListKensakuBox* b) {
        caption = b->windowTitle();
        QTest::keyClicks(b->focusWidget(), "n0");  // the code box has the focus
        QTest::keyClick(b, Qt::Key_K, Qt::AltModifier);
        auto* kind = b->findChild<QComboBox*>("cmbDataKind");
        while (kind->currentText() != "個人" && kind->currentIndex() < kind->count() - 1)
            QTest::keyClick(kind, Qt::Key_Down);
        QTest::keyClick(b, Qt::Key_A, Qt::AltModifier);  // every time
        QTest::qWait(200);  // a mnemonic clicks the box as a short animation
        QTest::keyClick(b->focusWidget(), Qt::Key_Return);
    });
    ASSERT_EQ(box.Execute(rec), dialogs::kResultOk);
    EXPECT_FALSE(run.ForcedClose);
    EXPECT_EQ(caption, "検索条件の設定");
    EXPECT_EQ(rec.DataCode, "n0");
    EXPECT_EQ(rec.DataType, 2);
    EXPECT_EQ(rec.CodeType, 0);
    EXPECT_EQ(rec.JyokenUse, 1);
    EXPECT_EQ(rec.SortCol, 3);
    EXPECT_EQ(rec.SortType, 1);
    ASSERT_TRUE(store.UpdateRecord(rec));

    TDataSentakuBox list;
    list.SetManualFree(true);
    list.SetParams({"SyoriType=3"});
    list.LoadList();
    QStringList records;
    for (int r = 0; r < list.Model()->rowCount(); ++r) records << list.Model()->index(r, colNo).data().toString();
    EXPECT_EQ(records, QStringList{"4"}) << "the one individual whose code begins with N0";
    EXPECT_EQ(list.SortColumn(), 3);
    EXPECT_TRUE(messages_.entries.empty()) << messages_.All();
}

}  // namespace
}  // namespace zr::dataselect
