// The data places of the client/server modes and the parts of the data
// selection around them: the place dialog driven from the keyboard, the
// drop-down list of places and the remembered place, the lock column, the
// grey line of a data set held back from its upgrade, and the refresh.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <pwd.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <optional>

#include "dataselect/data_place_box.h"
#include "dataselect/data_sentaku_box.h"
#include "dataset/data_module.h"
#include "dataset/data_place_store.h"
#include "db/firebird.h"
#include "dialogs/message_boxes.h"
#include "platform/codec.h"
#include "startup/startup_env.h"
#include "support/demo_environment.h"
#include "support/message_recorder.h"

namespace zr::dataselect {
namespace {

namespace fs = std::filesystem;
using startup::Env;

// Runs each step once the window it waits for is the active modal one; a
// step may open a further modal window, in which the next steps run. Message
// boxes are read and closed. Whatever is left open after the last step is
// closed, so that a failing test cannot hang.
class StepDriver {
public:
    struct Step {
        std::function<bool(QWidget*)> Ready;
        std::function<void(QWidget*)> Act;
    };
    explicit StepDriver(std::vector<Step> steps) : steps_(std::move(steps)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(20);
    }
    QStringList Boxes;  // caption: message of every message box shown
    bool ForcedClose = false;
    bool Done() const { return next_ == steps_.size(); }

private:
    void Tick() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) return;
        if (auto* mb = qobject_cast<dialogs::TMessageBox*>(w)) {
            Boxes << mb->Rec.Caption + QStringLiteral(": ") + mb->Rec.Message;
            mb->done(dialogs::kResultOk);
            return;
        }
        if (next_ < steps_.size()) {
            if (!steps_[next_].Ready(w)) return;
            idle_ = 0;
            w->activateWindow();
            QTimer::singleShot(0, w, [w, act = steps_[next_++].Act] { act(w); });
        } else if (++idle_ > 100) {
            ForcedClose = true;
            if (auto* d = qobject_cast<QDialog*>(w)) d->done(0);
        }
    }
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    int idle_ = 0;
    QTimer timer_;
};

template <class W>
std::function<bool(QWidget*)> When() {
    return [](QWidget* w) { return qobject_cast<W*>(w) != nullptr; };
}
template <class W>
StepDriver::Step On(std::function<void(W*)> act) {
    return {When<W>(), [act](QWidget* w) { act(static_cast<W*>(w)); }};
}

// A key on the focused control of the active window (the off-screen platform
// may leave the window itself inactive).
void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
    QWidget* w = QApplication::activeModalWidget();
    QWidget* target = w && w->focusWidget() ? w->focusWidget() : w;
    QTest::keyClick(target, key, mods);
}

// Japanese text as the input method commits it into a control.
void Commit(QWidget* w, const QString& text) {
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(w, &e);
}

// The input box: its text replaced by the typed one, then Enter.
StepDriver::Step Type(const QString& text) {
    return On<dialogs::TInputDlgBox>([text](dialogs::TInputDlgBox* box) {
        auto* edit = box->findChild<QLineEdit*>(QStringLiteral("edtInput"));
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        if (!text.isEmpty()) Commit(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    });
}

// Moves the place dialog's cursor to the place with the number.
void GoToPlace(TDataPlaceBox* box, int rec) {
    const int row = box->Places().IndexOfPlace(rec);
    ASSERT_GE(row, 0);
    box->Grid()->setFocus();
    for (int guard = 0; guard < 120 && box->Grid()->currentRow() != row; ++guard)
        QTest::keyClick(box->Grid(), box->Grid()->currentRow() < row ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(box->Grid()->currentRow(), row);
}

class DataPlaceTest : public testing::Test {
protected:
    void SetUp() override {
        std::optional<test::FbTestServer> server;
        ZR_REQUIRE_TEST_SERVER(server);
        demo_.emplace(std::nullopt, server);
        Env().OperatorCode = 10;
        Env().LogonCode = 10000 * 10000 + 10;
        ASSERT_TRUE(dataset::DM().fnAccDefConnected());
    }

    // A statement on the system database, in a transaction of its own.
    void Sql(const std::string& sql) {
        db::Transaction& tr = dataset::DM().IBTransactionDEF;
        db::OwnTransaction own(tr);
        db::Statement(tr, sql).Execute();
        own.Commit();
    }
    std::int64_t Number(const std::string& sql) {
        db::Transaction& tr = dataset::DM().IBTransactionDEF;
        db::OwnTransaction own(tr);
        db::Statement q(tr, sql);
        const std::int64_t n = q.Fetch() ? q.AsInt(0) : -1;
        q.Close();
        own.Commit();
        return n;
    }
    std::string Text(const std::string& sql) {
        db::Transaction& tr = dataset::DM().IBTransactionDEF;
        db::OwnTransaction own(tr);
        db::Statement q(tr, sql);
        const std::string s = q.Fetch() ? platform::SjisToUtf8(q.AsString(0)) : "(none)";
        q.Close();
        own.Commit();
        return s;
    }
    const refdb::BuiltDataset& Placed() const { return demo_->Root().PlaceDatasets.at(0); }

    std::optional<test::DemoEnvironment> demo_;
    test::MessageRecorder messages_{platform::MsgResult::Yes};
};

// The first opening on an office without places lays out its 100 places;
// only place 0, named after the data system folder, is in use.
TEST_F(DataPlaceTest, AnEmptyPlaceTableGetsTheOfficesHundredPlacesWithOnlyPlaceZeroOffered) {
    Sql("DELETE FROM DATAPLACEMAN");
    QStringList offered;
    int rows = -1, placesInDialog = -1;
    bool panelShown = false;
    StepDriver driver({On<TDataSentakuBox>([&](TDataSentakuBox* box) {
                           panelShown = box->PlacePanel()->isVisible();
                           for (int i = 0; i < box->PlaceList()->count(); ++i) offered << box->PlaceList()->itemText(i);
                           rows = box->Model()->rowCount();
                           box->findChild<QPushButton*>(QStringLiteral("btnPlaceSet"))->click();
                       }),
                       On<TDataPlaceBox>([&](TDataPlaceBox* box) {
                           placesInDialog = box->Grid()->rowCount();
                           Key(Qt::Key_Escape);
                       }),
                       On<TDataSentakuBox>([](TDataSentakuBox*) { Key(Qt::Key_Escape); })});
    TDataSentakuBox box;
    box.SetManualFree(true);  // the test owns it
    box.SetParams({"SyoriType=3"});
    EXPECT_EQ(box.Execute(true), 2);
    EXPECT_FALSE(driver.ForcedClose);
    EXPECT_TRUE(panelShown);
    const std::string sysDir = Env().SysDir;
    const std::string place0 = sysDir.size() > 40 ? "標準の場所" : sysDir;
    EXPECT_EQ(offered, QStringList{QString::fromStdString(place0)});
    EXPECT_EQ(rows, dataset::TDataSentakuListCtl::Capacity()) << "the main data list";
    EXPECT_EQ(placesInDialog, 100);
    EXPECT_EQ(Number("SELECT COUNT(*) FROM DATAPLACEMAN"), 100);
    EXPECT_EQ(Number("SELECT COUNT(*) FROM DATAPLACEMAN WHERE NAME<>''"), 1);
    EXPECT_EQ(Text("SELECT PATH FROM DATAPLACEMAN WHERE REC=7"), sysDir + "07");
    EXPECT_EQ(Number("SELECT ORDERKBN FROM DATAPLACEMAN WHERE REC=7"), 8);
    EXPECT_EQ(Text("SELECT PATH FROM DATAPLACEMAN WHERE REC=0"), sysDir);
}

// New, rename, delete and the order, from the keyboard. The folder of a new
// place is made through the data server's folder operation, seen here.
TEST_F(DataPlaceTest, PlacesAreCreatedRenamedMovedAndFreedFromTheKeyboard) {
    std::vector<std::string> asked;
    const std::string path2 = Env().SysDir + "02";
    QString suggested;
    StepDriver driver({
        On<TDataPlaceBox>([&](TDataPlaceBox* box) {
            box->Store().FolderOperation = [&](const std::string& op, const std::string& path) {
                asked.push_back(op + " " + path);
                return op == "MKDIR";
            };
            GoToPlace(box, 2);
            Key(Qt::Key_F2);
        }),
        Type(QStringLiteral("南事務所")),
        On<TDataPlaceBox>([&](TDataPlaceBox* box) {
            EXPECT_EQ(box->Grid()->item(box->Grid()->currentRow(), 1)->text(), QStringLiteral("南事務所"));
            box->Grid()->setFocus();
            Key(Qt::Key_F3);  // an empty name is refused
        }),
        Type({}),
        On<TDataPlaceBox>([&](TDataPlaceBox* box) {
            box->Grid()->setFocus();
            Key(Qt::Key_Return);  // Enter renames a used place
        }),
        On<dialogs::TInputDlgBox>([&](dialogs::TInputDlgBox* in) {
            auto* edit = in->findChild<QLineEdit*>(QStringLiteral("edtInput"));
            suggested = edit->text();
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            Commit(edit, QStringLiteral("南支店"));
            QTest::keyClick(edit, Qt::Key_Return);
        }),
        On<TDataPlaceBox>([&](TDataPlaceBox* box) {
            box->Grid()->setFocus();
            Key(Qt::Key_Up, Qt::ControlModifier);
        }),
        On<TDataPlaceBox>([&](TDataPlaceBox* box) {
            // Place 2 now stands before place 1; place 1 holds a data set.
            EXPECT_EQ(box->Places()[1].Rec, 2);
            GoToPlace(box, 1);
            Key(Qt::Key_F5);
        }),
        On<TDataPlaceBox>([&](TDataPlaceBox* box) {
            GoToPlace(box, 2);
            Key(Qt::Key_F5);
        }),
        On<TDataPlaceBox>([&](TDataPlaceBox* box) {
            box->findChild<QPushButton*>(QStringLiteral("btnClose"))->setFocus();
            Key(Qt::Key_Return);
        }),
    });
    TDataPlaceBox box;
    EXPECT_EQ(box.Execute(), dialogs::kResultOk);
    EXPECT_TRUE(driver.Done());
    EXPECT_FALSE(driver.ForcedClose);
    EXPECT_EQ(asked, (std::vector<std::string>{"DEXIST " + path2, "MKDIR " + path2}));
    EXPECT_TRUE(messages_.Told("名称が入力されていません。"));
    EXPECT_EQ(suggested, QStringLiteral("南事務所"));
    EXPECT_TRUE(messages_.Told("このフォルダ配下には会計データが存在しているため削除することが出来ません。"));
    // Place 1 kept its name and its data set; place 2 is free again, its
    // data list gone; the order stays as moved.
    EXPECT_EQ(Text("SELECT NAME FROM DATAPLACEMAN WHERE REC=1"), "北事務所");
    EXPECT_EQ(Number("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=1 AND ENTTEXT<>''"), 1);
    EXPECT_EQ(Text("SELECT NAME FROM DATAPLACEMAN WHERE REC=2"), "");
    EXPECT_EQ(Number("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=2"), 0);
    EXPECT_EQ(Number("SELECT ORDERKBN FROM DATAPLACEMAN WHERE REC=2"), 2);
    EXPECT_EQ(Number("SELECT ORDERKBN FROM DATAPLACEMAN WHERE REC=1"), 3);
}

// A new place's folder and data list, as the store makes them: the slots lie
// in the place's folder, and the new name stands while the folder is there.
TEST_F(DataPlaceTest, ANewPlaceGetsItsNumberedSlotsAndAnExistingFolderIsTold) {
    dataset::TDataPlaceStore store;
    store.FolderOperation = [](const std::string& op, const std::string&) { return op == "DEXIST"; };
    dataset::TDataPlaceList places;
    ASSERT_TRUE(store.LoadPlaces(places, false));
    dataset::TDataPlaceRec place = places.at(std::size_t(places.IndexOfPlace(5)));
    bool existed = false;
    ASSERT_EQ(store.NewPlace(place, platform::Sjis("東事務所"), existed), dataset::TDataPlaceStore::TNewResult::Created);
    EXPECT_TRUE(existed);
    const int capacity = dataset::TDataSentakuListCtl::Capacity();
    EXPECT_EQ(Number("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=5"), capacity);
    EXPECT_EQ(Text("SELECT PASNAME FROM DATALIST_EX WHERE DATAPLACEREC=5 AND REC=3"), Env().SysDir + "05/0003");
    ASSERT_TRUE(store.LoadPlaces(places, true));
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(platform::SjisToUtf8(places[2].Name), "東事務所");

    // The data server that cannot make the folder: nothing is stored.
    store.FolderOperation = [](const std::string&, const std::string&) { return false; };
    dataset::TDataPlaceRec other{6, 7, {}, Env().SysDir + "06"};
    EXPECT_EQ(store.NewPlace(other, platform::Sjis("西"), existed), dataset::TDataPlaceStore::TNewResult::FolderFailed);
    EXPECT_EQ(Text("SELECT NAME FROM DATAPLACEMAN WHERE REC=6"), "");
    EXPECT_EQ(Number("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=6"), 0);
}

// The data server's own folder operation: a place is named only once its
// folder is there.
TEST_F(DataPlaceTest, TheDataServerMakesTheFolderOfANewPlace) {
    const std::string path = Env().SysDir + "09";
    StepDriver driver({On<TDataPlaceBox>([&](TDataPlaceBox* box) {
                           GoToPlace(box, 9);
                           Key(Qt::Key_F2);
                       }),
                       Type(QStringLiteral("九番")),
                       On<TDataPlaceBox>([](TDataPlaceBox*) { Key(Qt::Key_Escape); })});
    TDataPlaceBox box;
    box.Execute();
    EXPECT_FALSE(driver.ForcedClose);
    // The test server carries the file operations' module (its start script
    // installs it): the folder is made by the server, on its disk.
    EXPECT_FALSE(messages_.Told("データサーバーへフォルダの作成が失敗しました。")) << messages_.All();
    EXPECT_EQ(Text("SELECT NAME FROM DATAPLACEMAN WHERE REC=9"), "九番") << messages_.All();
    std::error_code ec;
    EXPECT_TRUE(fs::is_directory(path, ec)) << "the server made the place's folder " << path;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        EXPECT_EQ(st.st_uid, getpwnam("firebird") ? getpwnam("firebird")->pw_uid : st.st_uid)
            << "made by the server's own user";
    }
    EXPECT_EQ(Number("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=9"),
              dataset::TDataSentakuListCtl::Capacity());
}

// The drop-down list shows the chosen place's data list; the place is
// remembered for the operator, and a place that is gone falls back to 0.
TEST_F(DataPlaceTest, TheChosenPlaceIsListedRememberedAndForgottenWhenGone) {
    QString firstCode;
    int index = -1, place = -1;
    // Opens the dialog with the steps, and closes it with ESC after looking.
    auto look = [&] {
        StepDriver driver({On<TDataSentakuBox>([&](TDataSentakuBox* box) {
            index = box->PlaceList()->currentIndex();
            firstCode = box->Model()->index(0, colCode).data().toString();
            Key(Qt::Key_Escape);
        })});
        TDataSentakuBox box;
        box.SetManualFree(true);  // the test owns it
        box.SetParams({"SyoriType=3"});
        box.Execute(true);
        place = box.DataPlace();
        EXPECT_FALSE(driver.ForcedClose);
    };
    {
        StepDriver driver({On<TDataSentakuBox>([&](TDataSentakuBox* box) {
                               box->PlaceList()->setFocus();
                               Key(Qt::Key_Down);
                           }),
                           On<TDataSentakuBox>([&](TDataSentakuBox* box) {
                               firstCode = box->Model()->index(0, colCode).data().toString();
                               box->Grid()->setFocus();
                               Key(Qt::Key_Return);
                           })});
        TDataSentakuBox box;
        box.SetManualFree(true);  // the test owns it
        box.SetParams({"SyoriType=3"});
        EXPECT_EQ(box.Execute(true), 1) << messages_.All();
        EXPECT_EQ(box.DataPlace(), 1);
    }
    EXPECT_EQ(firstCode, QStringLiteral("N001"));
    EXPECT_EQ(fs::path(Env().CurrentDataDir), Placed().Folder);
    EXPECT_EQ(Env().SelectedRegPath, Placed().Folder.string());
    EXPECT_EQ(dataset::DM().SysDef.ServerDataPlace, 1);
    EXPECT_EQ(dataset::DM().funcGetSysReg(Env().LogonCode, platform::Sjis("サーバのデータの場所"), platform::Sjis("整数"), "x"),
              "1");

    look();
    EXPECT_EQ(index, 1) << "the place chosen last";
    EXPECT_EQ(firstCode, QStringLiteral("N001"));

    Sql("UPDATE DATAPLACEMAN SET NAME='' WHERE REC=1");
    look();
    EXPECT_EQ(place, 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(firstCode, QStringLiteral("G001"));
    EXPECT_EQ(dataset::DM().SysDef.ServerDataPlace, 0);
}

QRect CellRect(TDataSentakuBox* box, int row, int column) {
    return box->Grid()->visualRect(box->Model()->index(row, column));
}

// A click on the lock column locks a data set for the operator and a second
// one frees it; another operator's lock stays and is told.
TEST_F(DataPlaceTest, TheLockColumnTogglesTheOperatorsLockAndKeepsAnothersLock) {
    Sql("UPDATE DATALIST SET DATALOCK=20 WHERE REC=2");
    std::vector<bool> icons;
    std::vector<std::int64_t> locks;
    auto click = [&](int row) {
        return On<TDataSentakuBox>([&, row](TDataSentakuBox* box) {
            QTest::mouseClick(box->Grid()->viewport(), Qt::LeftButton, {}, CellRect(box, row, colLockIcon).center());
            icons.push_back(!box->Model()->index(row, colLockIcon).data(Qt::DecorationRole).isNull());
            locks.push_back(Number("SELECT DATALOCK FROM DATALIST WHERE REC=" + std::to_string(row + 1)));
        });
    };
    bool lockShown = false, shareHidden = false;
    StepDriver driver({On<TDataSentakuBox>([&](TDataSentakuBox* box) {
                           lockShown = !box->Grid()->isColumnHidden(colLockIcon);
                           shareHidden = box->Grid()->isColumnHidden(colShareIcon);
                           box->Grid()->setFocus();
                       }),
                       click(0), click(0), click(1),
                       On<TDataSentakuBox>([](TDataSentakuBox*) { Key(Qt::Key_Escape); })});
    TDataSentakuBox box;
    box.SetManualFree(true);  // the test owns it
    box.SetParams({"SyoriType=3"});
    box.Execute(true);
    EXPECT_FALSE(driver.ForcedClose);
    EXPECT_TRUE(lockShown);
    EXPECT_TRUE(shareHidden);
    EXPECT_EQ(icons, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(locks, (std::vector<std::int64_t>{10, 0, 20}));
    ASSERT_EQ(driver.Boxes.size(), 1);
    EXPECT_EQ(driver.Boxes[0],
              QStringLiteral("ロックデータの状態: このデータは、違うオペレータによりロックされているため解除は行えません。"));
}

// "更新" on a server numbers the extra rows afresh and brings every line up
// to date from its data set: a changed name comes back, a data set whose
// database is gone leaves a free slot.
TEST_F(DataPlaceTest, RefreshCompactsTheExtraRowsAndUpdatesEveryLine) {
    Sql("UPDATE DATALIST SET ENTTEXT='XXX' WHERE REC=1");
    Sql("INSERT INTO DATALIST(GROUPID,REC,PASNAME) VALUES(10000,140,'/nowhere/140')");
    fs::remove(demo_->Root().Datasets.at(5).Database);
    QString name1, name6;
    StepDriver driver({On<TDataSentakuBox>([&](TDataSentakuBox* box) {
                           EXPECT_EQ(box->Model()->index(0, colName).data().toString(), QStringLiteral("XXX"));
                           box->findChild<QPushButton*>(QStringLiteral("sbRefresh"))->click();
                           name1 = box->Model()->index(0, colName).data().toString();
                           name6 = box->Model()->index(5, colName).data().toString();
                       }),
                       On<TDataSentakuBox>([](TDataSentakuBox*) { Key(Qt::Key_Escape); })});
    TDataSentakuBox box;
    box.SetManualFree(true);  // the test owns it
    box.SetParams({"SyoriType=3"});
    box.Execute(true);
    EXPECT_TRUE(messages_.Told("データリストの更新をおこないます。\rよろしいですか？"));
    EXPECT_EQ(name1, QStringLiteral("山田製作所（一般・製造）"));
    EXPECT_EQ(name6, QString());
    EXPECT_EQ(Text("SELECT ENTTEXT FROM DATALIST WHERE REC=1"), "山田製作所（一般・製造）");
    EXPECT_EQ(Text("SELECT ENTTEXT FROM DATALIST WHERE REC=6"), "");
    EXPECT_EQ(Number("SELECT COUNT(*) FROM DATALIST WHERE REC=140"), 0);
    const int firstExtra = dataset::TDataSentakuListCtl::Capacity() + 1;
    EXPECT_EQ(Text("SELECT PASNAME FROM DATALIST WHERE REC=" + std::to_string(firstExtra)), "/nowhere/140");
}

class DataSelectionStandAloneTest : public testing::Test {
protected:
    void SetUp() override {
        demo_.emplace();
        Env().OperatorCode = 10;
        ASSERT_TRUE(dataset::DM().fnAccDefConnected());
    }
    void Sql(const std::string& sql) {
        db::Transaction& tr = dataset::DM().IBTransactionDEF;
        db::OwnTransaction own(tr);
        db::Statement(tr, sql).Execute();
        own.Commit();
    }
    std::optional<test::DemoEnvironment> demo_;
    test::MessageRecorder messages_{platform::MsgResult::Yes};
};

// Stand-alone there are no places: the panel is hidden and the shared
// column takes the icon's place; a shared entry shows whether this PC holds
// it taken out.
TEST_F(DataSelectionStandAloneTest, NoPlacesAndTheSharedColumnShowsItsTwoPictures) {
    Sql("UPDATE DATALIST SET NETDRIVE=1,KYOYULOCK=1 WHERE REC=2");
    Sql("UPDATE DATALIST SET NETDRIVE=1,KYOYULOCK=0 WHERE REC=3");
    TDataSentakuBox box;
    box.SetManualFree(true);  // the test owns it
    box.SetParams({"SyoriType=3"});
    box.LoadList();
    EXPECT_TRUE(box.PlacePanel()->isHidden());
    EXPECT_TRUE(box.Grid()->isColumnHidden(colLockIcon));
    EXPECT_FALSE(box.Grid()->isColumnHidden(colShareIcon));
    EXPECT_EQ(box.Grid()->columnWidth(colName), 248);
    auto icon = [&](int row) {
        return box.Model()->index(row, colShareIcon).data(Qt::DecorationRole).value<QPixmap>();
    };
    EXPECT_TRUE(icon(0).isNull()) << "not shared";
    ASSERT_FALSE(icon(1).isNull());
    ASSERT_FALSE(icon(2).isNull());
    EXPECT_NE(icon(1).toImage(), icon(2).toImage()) << "taken out and left on the server look different";
    EXPECT_TRUE(box.findChild<QPushButton*>(QStringLiteral("sbRefresh"))->isEnabled());
}

// The grey line: a version text, the update lock 1 and a version below the
// one the program needs, all three.
TEST_F(DataSelectionStandAloneTest, AGreyLineNeedsTheVersionTextTheUpdateLockAndAnOlderVersion) {
    struct Case {
        const char* set;
        const char* required;
        bool grey;
    };
    const Case cases[] = {
        {"UPDATE_LOCK=1,VER_TEXT='17',VER_MAJOR=9,VER_MINOR1=0", "9.1.0", true},
        {"UPDATE_LOCK=1,VER_TEXT='17',VER_MAJOR=9,VER_MINOR1=1", "9.1.0", false},
        {"UPDATE_LOCK=0,VER_TEXT='17',VER_MAJOR=9,VER_MINOR1=0", "9.1.0", false},
        {"UPDATE_LOCK=1,VER_TEXT='',VER_MAJOR=9,VER_MINOR1=0", "9.1.0", false},
        {"UPDATE_LOCK=1,VER_TEXT='17',VER_MAJOR=8,VER_MINOR1=9", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.set) + " needing " + c.required);
        Sql(std::string("UPDATE DATALIST SET ") + c.set + " WHERE REC=1");
        TDataSentakuBox box;
        box.SetManualFree(true);  // the test owns it
        box.SetParams({"SyoriType=3"});
        box.SetRequiredDataVersion(c.required);
        box.LoadList();
        const QModelIndex cell = box.Model()->index(0, colName);
        EXPECT_EQ(cell.data(kGreyRole).toBool(), c.grey);
        EXPECT_EQ(cell.data(Qt::ForegroundRole).value<QBrush>().color() == QColor(Qt::gray), c.grey);
        EXPECT_FALSE(box.Model()->index(1, colName).data(kGreyRole).toBool());
    }
    // Without a version of its own the dialog needs the one its version
    // condition asks for.
    TDataSentakuBox box;
    box.SetManualFree(true);  // the test owns it
    box.SetParams({"SyoriType=3", "JyokenSet=1", "DataVerMore=9.1"});
    dataset::TDataListRec e;
    e.VerMajor = 9;
    EXPECT_TRUE(box.NeedsUpgrade(e));
    e.VerMinor1 = 1;
    EXPECT_FALSE(box.NeedsUpgrade(e));
}

// Stand-alone the refresh writes what the data set says into its status file
// as well, and a data set whose database is gone loses its settings file.
TEST_F(DataSelectionStandAloneTest, RefreshRewritesTheStatusFileAndForgetsAMissingDataSet) {
    const fs::path folder6 = demo_->Root().Datasets.at(5).Folder;
    fs::remove(demo_->Root().Datasets.at(5).Database);
    ASSERT_TRUE(fs::exists(folder6 / "ACCDAT.ini"));
    Sql("UPDATE DATALIST SET ENTTEXT='XXX' WHERE REC=1");
    TDataSentakuBox box;
    box.SetManualFree(true);  // the test owns it
    box.SetParams({"SyoriType=3"});
    box.LoadList();
    box.show();
    box.Refresh();
    EXPECT_EQ(box.Model()->index(0, colName).data().toString(), QStringLiteral("山田製作所（一般・製造）"));
    EXPECT_EQ(box.Model()->index(5, colName).data().toString(), QString());
    EXPECT_FALSE(fs::exists(folder6 / "ACCDAT.ini"));
    box.hide();
}

}  // namespace
}  // namespace zr::dataselect
