// The data selection dialog on the demo data root, stand-alone on the embedded
// engine and client/server through the test server, driven with keys and
// mouse clicks as a person would, through the registered process as the
// wizard starts it.
#include "dataselect/data_sentaku_box.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "dataselect/data_syosai_info_box.h"
#include "dataset/data_info.h"
#include "dataset/data_list.h"
#include "dataset/data_module.h"
#include "db/firebird.h"
#include "dialogs/message_boxes.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/ini.h"
#include "startup/process_hooks.h"
#include "startup/startup_env.h"
#include "support/demo_environment.h"
#include "support/files.h"
#include "support/message_recorder.h"

namespace zr::dataselect {
namespace {

namespace fs = std::filesystem;
using startup::Env;

// Drives the modal dialog from a timer: message boxes over it are read and
// closed, and each step runs once the selection dialog is the active modal
// window again. A dialog left open after the last step is closed so that a
// failing test cannot hang.
class ModalDriver {
public:
    using Step = std::function<void(TDataSentakuBox*)>;
    explicit ModalDriver(std::vector<Step> steps) : steps_(std::move(steps)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(20);
    }
    QStringList Boxes;  // messages of the message boxes shown
    QStringList BoxDetails;
    bool ForcedClose = false;
    // Drives a dialog the selection opens over itself (other than a message
    // box), once it is the active modal window; called once per dialog.
    std::function<void(QWidget*)> Other;

private:
    void Tick() {
        QWidget* w = QApplication::activeModalWidget();
        if (auto* mb = qobject_cast<dialogs::TMessageBox*>(w)) {
            Boxes << mb->Rec.Message;
            BoxDetails << mb->Rec.Details.join('\n');
            mb->done(dialogs::kResultOk);
            return;
        }
        auto* box = qobject_cast<TDataSentakuBox*>(w);
        if (w && !box) {
            if (Other && w != other_) {
                other_ = w;
                // Alt keys reach their controls in the active window only.
                w->activateWindow();
                EXPECT_TRUE(QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }));
                Other(w);
            }
            return;
        }
        if (!box) return;
        if (running_) return;
        if (next_ < steps_.size()) {
            // A step that opens a message box waits in it; it runs outside
            // this timer so that the timer can close the box.
            running_ = true;
            QTimer::singleShot(0, box, [this, box, step = steps_[next_++]] {
                step(box);
                running_ = false;
            });
        } else if (++idle_ > 100) {
            ForcedClose = true;
            box->done(0);
        }
    }
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    int idle_ = 0;
    bool running_ = false;
    QWidget* other_ = nullptr;
    QTimer timer_;
};

void Key(TDataSentakuBox* box, Qt::Key key) { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box->Grid(), key); }

void ClickHeader(TDataSentakuBox* box, int column) {
    QHeaderView* h = box->Grid()->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(column) + 10, h->height() / 2));
}

void ClickInfo(TDataSentakuBox* box) { QTest::mouseClick(box->findChild<QPushButton*>("sbInfo"), Qt::LeftButton); }

// A mnemonic clicks its check box as a short animation.
void AltKey(QWidget* w, Qt::Key key) {
    QTest::keyClick(w, key, Qt::AltModifier);
    QTest::qWait(200);
}

QString Cell(TDataSentakuBox* box, int row, int column) {
    return box->Model()->index(row, column).data().toString();
}

enum class Mode { StandAlone, ClientServer };

class DataSentakuBoxTest : public testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        std::optional<test::FbTestServer> server;
        if (GetParam() == Mode::ClientServer) {
            ZR_REQUIRE_TEST_SERVER(server);
        }
        demo_.emplace(std::nullopt, server);
        Env().OperatorCode = 10;
        ASSERT_TRUE(dataset::DM().fnAccDefConnected());
        RegisterDataSentaku();
    }
    void TearDown() override { startup::UnregisterProcess("NorvexDataSenkaku"); }

    std::string Folder(int record) const {
        for (const auto& d : demo_->Root().Datasets)
            if (d.Record == record) return d.Folder.string();
        return {};
    }
    static bool Same(const std::string& a, const std::string& b) {
        return !a.empty() && !b.empty() && fs::equivalent(a, b);
    }

    // Starts the registered process modally with the wizard's parameters.
    int Run(ModalDriver& driver, std::vector<std::string> params = {"SyoriType=3", "FormStyle=2"}) {
        (void)driver;
        auto process = startup::CreateProcess("NorvexDataSenkaku");
        EXPECT_TRUE(process);
        if (!process) return -99;
        process->SetParams(params);
        return process->Execute(true);
    }

    std::optional<test::DemoEnvironment> demo_;
    test::MessageRecorder messages_;
};

INSTANTIATE_TEST_SUITE_P(Modes, DataSentakuBoxTest, testing::Values(Mode::StandAlone, Mode::ClientServer),
                         [](const testing::TestParamInfo<Mode>& i) {
                             return i.param == Mode::StandAlone ? "StandAlone" : "ClientServer";
                         });

TEST_P(DataSentakuBoxTest, ListsTheDataSetsWithTheirColumnsAndOpensOnTheCurrentOne) {
    Env().CurrentDataDir = Folder(3);
    int row = -1, rows = 0;
    QString focus;
    QStringList first, free;
    bool hiddenStatus = false;
    ModalDriver driver({[&](TDataSentakuBox* box) {
        row = box->Grid()->currentIndex().row();
        rows = box->Model()->rowCount();
        focus = box->focusWidget() ? box->focusWidget()->objectName() : QString();
        for (int c = colNo; c <= colVersion; ++c) first << Cell(box, 0, c);
        free << Cell(box, 7, colNendo) << Cell(box, 7, colPeriod);
        hiddenStatus = box->Grid()->isColumnHidden(colStatus) && !box->Grid()->isColumnHidden(colVersion);
        EXPECT_EQ(box->Model()->headerData(colName, Qt::Horizontal, kWidthRole).toInt(), 280);
        EXPECT_EQ(box->Model()->headerData(colNo, Qt::Horizontal, Qt::DisplayRole).toString(), "No▲");
        Key(box, Qt::Key_Escape);
    }});
    EXPECT_EQ(Run(driver), 2);
    EXPECT_FALSE(driver.ForcedClose);
    EXPECT_EQ(rows, dataset::TDataSentakuListCtl::Capacity());
    EXPECT_EQ(row, 2) << "the cursor stands on record 3, the current data set";
    EXPECT_EQ(focus, "grdData");
    ASSERT_EQ(first.size(), 7);
    EXPECT_EQ(first[0], "1");
    EXPECT_EQ(first[1], "G001");
    EXPECT_EQ(first[2], "山田製作所（一般・製造）");
    EXPECT_EQ(first[3], "12 期");
    EXPECT_EQ(first[4], "2024/01/01 ～ 2024/12/31");
    EXPECT_FALSE(first[5].isEmpty());
    EXPECT_EQ(free, QStringList({"", "～"})) << "a free slot has no year and a bare period";
    EXPECT_TRUE(hiddenStatus);
    // Cancelled: the current data set is re-checked and stays current.
    EXPECT_TRUE(Same(Env().CurrentDataDir, Folder(3)));
}

TEST_P(DataSentakuBoxTest, HeaderClicksSortAndReverseAndTheSortIsKeptForTheOperator) {
    QStringList firstNames, arrows;
    ModalDriver driver({[&](TDataSentakuBox* box) { ClickHeader(box, colName); },
                        [&](TDataSentakuBox* box) {
                            firstNames << Cell(box, 0, colName) << Cell(box, 6, colName);
                            arrows << box->Model()->headerData(colName, Qt::Horizontal, Qt::DisplayRole).toString();
                            ClickHeader(box, colName);
                        },
                        [&](TDataSentakuBox* box) {
                            firstNames << Cell(box, 0, colName);
                            arrows << box->Model()->headerData(colName, Qt::Horizontal, Qt::DisplayRole).toString()
                                   << box->Model()->headerData(colNo, Qt::Horizontal, Qt::DisplayRole).toString();
                            EXPECT_EQ(box->Grid()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
                            // One arrow: the header's text, not Qt's drawn indicator beside it.
                            EXPECT_FALSE(box->Grid()->horizontalHeader()->isSortIndicatorShown());
                            Key(box, Qt::Key_Escape);
                        }});
    EXPECT_EQ(Run(driver), 2);
    ASSERT_EQ(firstNames.size(), 3);
    // Ascending by name the named data sets come first, free slots after.
    EXPECT_EQ(firstNames[0], "すずらん内科クリニック（クリニック）");
    EXPECT_EQ(firstNames[1], "");
    EXPECT_EQ(firstNames[2], "森川翻訳工房（その他・文筆業）");
    EXPECT_EQ(arrows, QStringList({"データ名  ▲", "データ名  ▼", "No"}));

    // The next opening starts with the stored order.
    int sortColumn = -1;
    bool descending = false;
    ModalDriver again({[&](TDataSentakuBox* box) {
        sortColumn = box->SortColumn();
        descending = box->SortDescending();
        Key(box, Qt::Key_Escape);
    }});
    EXPECT_EQ(Run(again), 2);
    EXPECT_EQ(sortColumn, int(colName));
    EXPECT_TRUE(descending);
}

TEST_P(DataSentakuBoxTest, EnterF12AndDoubleClickChooseTheDataSet) {
    struct Case {
        const char* how;
        int record;
        std::function<void(TDataSentakuBox*)> choose;
    };
    const std::vector<Case> cases = {
        {"Enter", 1, [](TDataSentakuBox* box) { Key(box, Qt::Key_Return); }},
        {"F12", 2,
         [](TDataSentakuBox* box) {
             Key(box, Qt::Key_Down);
             Key(box, Qt::Key_F12);
         }},
        {"double click", 4,
         [](TDataSentakuBox* box) {
             QTableView* g = box->Grid();
             const QRect r = g->visualRect(box->Model()->index(3, colCode));
             QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
             QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, r.center());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Env().CurrentDataDir.clear();
        Env().SelectedRegPath.clear();
        ModalDriver driver({c.choose});
        EXPECT_EQ(Run(driver), 1);
        EXPECT_FALSE(driver.ForcedClose);
        EXPECT_TRUE(Same(Env().CurrentDataDir, Folder(c.record)));
        EXPECT_TRUE(Same(Env().SelectedRegPath, Folder(c.record)));
        EXPECT_TRUE(messages_.entries.empty());
    }
}

// A data set left marked in use by a program of this computer that ended
// without letting it go (killed, or the engine crashed inside it) is chosen
// as a free one: the mark is cleared and the person told, with the data
// set's folder and name and the advice to verify it.
TEST_P(DataSentakuBoxTest, AStaleInUseMarkOfAnEndedProcessIsClearedWithAMessage) {
    if (GetParam() != Mode::StandAlone) GTEST_SKIP() << "the status file belongs to stand-alone data sets";
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    waitpid(ended, nullptr, 0);
    platform::IniFile status(fs::path(Folder(3)) / "ACCDAT.ini");
    status.WriteSection("DATASTS", {"STATUS=2", "OPCODE=10", "OPERATOR=demo", "SHARE_STATUS=1",
                                    "HOLDER_HOST=" + platform::HostName(), "HOLDER_PID=" + std::to_string(ended),
                                    "UPDATE_LOCK=0"});
    const std::string name = platform::SjisToUtf8(status.ReadString("DATAINFO", "DATALISTNAME"));
    ModalDriver driver({[](TDataSentakuBox* box) {
        box->Grid()->setCurrentIndex(box->Model()->index(2, colNo));
        Key(box, Qt::Key_Return);
    }});
    EXPECT_EQ(Run(driver), 1);
    EXPECT_TRUE(Same(Env().CurrentDataDir, Folder(3)));
    EXPECT_TRUE(driver.Boxes.empty()) << driver.Boxes.join("|").toStdString();
    EXPECT_EQ(status.ReadString("DATASTS", "STATUS"), "1");
    EXPECT_EQ(status.ReadString("DATASTS", "HOLDER_PID"), "");
    ASSERT_EQ(messages_.entries.size(), 1u);
    const std::string& told = messages_.entries[0].text;
    EXPECT_NE(told.find("データの使用中の状態をクリアしました。"), std::string::npos) << told;
    EXPECT_NE(told.find("【データフォルダ】\r　" + platform::SjisToUtf8(Folder(3)) + "\r"), std::string::npos) << told;
    EXPECT_NE(told.find("【データ名】\r　" + name + "\r"), std::string::npos) << told;
    EXPECT_NE(told.find("データの検証を行って下さい。"), std::string::npos) << told;
}

// Stand-alone the data set's status file holds the verifier's verdict and
// whether it is in use, and both refuse it. On a server several people work
// on one data set and the data list holds only the red mark; the connection
// then finds a damaged database. A free slot is refused in both.
TEST_P(DataSentakuBoxTest, AFreeSlotADamagedAndABusyDataSetAreNotChosen) {
    const bool standAlone = GetParam() == Mode::StandAlone;
    // Record 2 was found damaged by the verifier; record 3 is in use.
    dataset::TDataInfomation info;
    ASSERT_TRUE(info.SetDataStatus(Folder(2), dataset::kDataDamaged));
    ASSERT_TRUE(info.SetDataStatus(Folder(3), dataset::kDataInUse));
    {
        dataset::TDataSentakuListCtl list;
        ASSERT_TRUE(list.Execute(false, 1, "", false));
        dataset::TDataListRec e = list.Entries()[1];
        e.DataStatus = 1;
        ASSERT_TRUE(list.UpdateDataListRecord(e, true, true));
    }
    Env().CurrentDataDir = Folder(1);
    bool red = false, stillOpen = true;
    std::vector<ModalDriver::Step> steps = {[&](TDataSentakuBox* box) {
        red = box->Model()->index(1, colName).data(kDamagedRole).toBool() &&
              box->Model()->index(1, colName).data(Qt::ForegroundRole).value<QBrush>().color() == QColor(Qt::red);
    }};
    if (standAlone) {
        steps.push_back([&](TDataSentakuBox* box) {
            box->Grid()->setCurrentIndex(box->Model()->index(1, colNo));
            Key(box, Qt::Key_Return);  // damaged
        });
        steps.push_back([&](TDataSentakuBox* box) {
            box->Grid()->setCurrentIndex(box->Model()->index(2, colNo));
            Key(box, Qt::Key_Return);  // in use
        });
    }
    steps.push_back([&](TDataSentakuBox* box) {
        box->Grid()->setCurrentIndex(box->Model()->index(7, colNo));
        Key(box, Qt::Key_F12);  // free slot
    });
    steps.push_back([&](TDataSentakuBox* box) {
        stillOpen = box->isVisible();
        Key(box, Qt::Key_Escape);
    });
    ModalDriver driver(steps);
    EXPECT_EQ(Run(driver), 2);
    EXPECT_TRUE(red);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(driver.Boxes.size(), standAlone ? 2 : 0);
    if (standAlone) {
        EXPECT_EQ(driver.Boxes[0], "このデータは、破損のため処理が行えません。");
        EXPECT_TRUE(driver.Boxes[1].startsWith("このデータは、使用中のため処理が行えません。\r前回、異常終了した場合"));
        EXPECT_TRUE(driver.BoxDetails[1].startsWith("【データフォルダ】\n　"));
    }
    ASSERT_EQ(messages_.entries.size(), 1u);
    EXPECT_EQ(messages_.entries[0].text, "このフォルダには財務データがありません。\r");
    EXPECT_TRUE(Same(Env().CurrentDataDir, Folder(1)));

    if (standAlone) return;
    ModalDriver busy({[&](TDataSentakuBox* box) {
        box->Grid()->setCurrentIndex(box->Model()->index(2, colNo));
        Key(box, Qt::Key_Return);
    }});
    EXPECT_EQ(Run(busy), 1);
    EXPECT_TRUE(Same(Env().CurrentDataDir, Folder(3)));
}

TEST_P(DataSentakuBoxTest, CancelKeepsTheCurrentFolderWhenItNoLongerHoldsData) {
    Env().CurrentDataDir = Folder(1);
    fs::remove(fs::path(Folder(1)) / "ACCDAT.FDB");
    ModalDriver driver({[&](TDataSentakuBox* box) { Key(box, Qt::Key_Escape); }});
    EXPECT_EQ(Run(driver), 2);
    ASSERT_EQ(messages_.entries.size(), 1u);
    EXPECT_EQ(messages_.entries[0].text, "このフォルダには財務データがありません。\r");
    EXPECT_TRUE(Env().CurrentDataDir == Folder(1));
}

TEST_P(DataSentakuBoxTest, TheWizardsConditionNarrowsTheList) {
    struct Case {
        std::vector<std::string> params;
        QStringList codes;
    };
    int rows = 0;
    QStringList codes;
    auto collect = [&](TDataSentakuBox* box) {
        rows = box->Model()->rowCount();
        codes.clear();
        for (int r = 0; r < rows; ++r) codes << Cell(box, r, colNo);
        Key(box, Qt::Key_Escape);
    };
    // Individuals only: the corporation (record 5) goes; corporations only:
    // just record 5 stays.
    const std::vector<std::pair<std::vector<std::string>, QStringList>> cases = {
        {{"SyoriType=3", "JyokenSet=1", "DataType=2", "CodeType=0", "FormStyle=2"}, {"1", "2", "3", "4", "6"}},
        {{"SyoriType=3", "JyokenSet=1", "DataType=-13", "CodeType=0", "FormStyle=2"}, {"5"}},
        {{"SyoriType=3", "JyokenSet=1", "DataType=2", "CodeType=3", "FormStyle=2"}, {"6"}},
    };
    for (const auto& [params, expected] : cases) {
        ModalDriver driver({collect});
        EXPECT_EQ(Run(driver, params), 2);
        EXPECT_EQ(codes, expected) << params[2] << " " << params[3];
    }
    // Without "JyokenSet" the condition lines are ignored.
    ModalDriver driver({collect});
    EXPECT_EQ(Run(driver, {"SyoriType=3", "DataType=-13", "FormStyle=2"}), 2);
    EXPECT_EQ(rows, dataset::TDataSentakuListCtl::Capacity());
}

TEST_P(DataSentakuBoxTest, TypingACodeMovesTheCursorToTheNextLineWithIt) {
    QString target, shown;
    int row = -1, rowAfterNoMatch = -1;
    bool boxHidden = false;
    ModalDriver driver({[&](TDataSentakuBox* box) {
        target = Cell(box, 3, colCode);
        // Typed quickly: one search for the whole text, after the cursor line.
        QTest::keyClicks(box->Grid(), target.left(3).toLower());
        QTest::qWait(1500);
        row = box->Grid()->currentIndex().row();
        boxHidden = !box->findChild<QLabel*>("lblIncSearch")->isVisible();
        // Nine characters: the box shows eight; nothing matches and the
        // cursor stays.
        QTest::keyClicks(box->Grid(), "zzzzzzzzz");
        shown = box->findChild<QLabel*>("lblIncSearch")->text();
        QTest::qWait(1500);
        rowAfterNoMatch = box->Grid()->currentIndex().row();
        Key(box, Qt::Key_Escape);
    }});
    EXPECT_EQ(Run(driver), 2);
    ASSERT_GE(target.size(), 3);
    EXPECT_EQ(row, 3);
    EXPECT_TRUE(boxHidden);
    EXPECT_EQ(shown, "zzzzzzzz");
    EXPECT_EQ(rowAfterNoMatch, 3);
}

// A program that crashed left record 3 marked in use, naming no process that
// could be checked: stand-alone the data set is refused with the advice to
// press "情報". There the person ticks "データの状態をクリアする" (Alt+C) and
// confirms; the data set is then chosen, and the export program writes its
// file.
TEST_P(DataSentakuBoxTest, AnInUseStateLeftByACrashIsClearedInTheDetailsThenChosenAndExported) {
    if (GetParam() != Mode::StandAlone) GTEST_SKIP() << "on a server a data set in use is chosen as it is";
    platform::IniFile status(fs::path(Folder(3)) / "ACCDAT.ini");
    status.WriteSection("DATASTS", {"STATUS=2", "OPCODE=100000020", "OPERATOR=" + platform::Sjis("経理担当"),
                                    "SHARE_STATUS=1", "UPDATE_LOCK=0"});
    bool infoEnabled = false;
    int rowAfterDetails = -1;
    QString stateShown;
    bool clearOffered = false;
    ModalDriver driver({[](TDataSentakuBox* box) {
                            box->Grid()->setCurrentIndex(box->Model()->index(2, colNo));
                            Key(box, Qt::Key_Return);  // refused
                        },
                        [&](TDataSentakuBox* box) {
                            infoEnabled = box->findChild<QPushButton*>("sbInfo")->isEnabled();
                            ClickInfo(box);
                        },
                        [&](TDataSentakuBox* box) {
                            rowAfterDetails = box->Grid()->currentIndex().row();
                            QTest::keyClick(box->Grid(), Qt::Key_Return);  // chosen
                        }});
    driver.Other = [&](QWidget* w) {
        stateShown = w->findChild<QLineEdit*>("edtState")->text();
        clearOffered = w->findChild<QCheckBox*>("chkStateClear")->isEnabled();
        AltKey(w, Qt::Key_C);
        QTest::keyClick(w->focusWidget(), Qt::Key_Return);
    };
    EXPECT_EQ(Run(driver), 1);
    EXPECT_FALSE(driver.ForcedClose);
    ASSERT_EQ(driver.Boxes.size(), 1);
    EXPECT_EQ(driver.Boxes[0], "このデータは、使用中のため処理が行えません。\r"
                               "前回、異常終了した場合は情報ボタンを押してデータの状態をクリアして下さい。");
    EXPECT_TRUE(infoEnabled);
    EXPECT_EQ(stateShown, "使用中");
    EXPECT_TRUE(clearOffered);
    EXPECT_EQ(rowAfterDetails, 2);
    EXPECT_TRUE(Same(Env().CurrentDataDir, Folder(3)));
    EXPECT_EQ(status.ReadString("DATASTS", "STATUS"), "1");
    EXPECT_EQ(status.ReadString("DATASTS", "OPCODE"), "") << "the holder is gone with the mark";
    EXPECT_TRUE(messages_.entries.empty()) << messages_.All();

    // The export program opens the system database itself.
    dataset::DM().AccDefDisconnect();
    const fs::path dir = demo_->Dir().Path();
    fs::create_directories(dir / "home");
    std::ofstream(dir / "password") << "demo\n";
    const fs::path output = dir / "out.xml";
    const std::string cmd = "env HOME=" + test::Quote((dir / "home").string()) +
                            " XDG_DATA_HOME=" + test::Quote((dir / "home").string()) + " " +
                            test::Quote(std::string(ZR_BIN_DIR) + "/zeltor-rendo-export") +
                            " --operator 10 --password-stdin --data " + test::Quote(Folder(3)) + " --output " +
                            test::Quote(output.string()) + " <" + test::Quote((dir / "password").string()) + " >" +
                            test::Quote((dir / "export.log").string()) + " 2>&1";
    const int raw = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << test::ReadAll(dir / "export.log");
    EXPECT_NE(test::ReadAll(output).find("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>"), std::string::npos);
}

// "情報" on a named line changes the data set's list name and sets its update
// lock (Alt+L): in the data set, in its status file (stand-alone), in the
// data list and on the line. A free slot offers no details.
TEST_P(DataSentakuBoxTest, TheDetailsRenameTheDataSetAndSetItsUpdateLock) {
    const bool standAlone = GetParam() == Mode::StandAlone;
    bool infoOnFreeSlot = true;
    QString shownName;
    ModalDriver driver({[&](TDataSentakuBox* box) {
                            box->Grid()->setCurrentIndex(box->Model()->index(7, colNo));
                            infoOnFreeSlot = box->findChild<QPushButton*>("sbInfo")->isEnabled();
                            box->Grid()->setCurrentIndex(box->Model()->index(0, colNo));
                            ClickInfo(box);
                        },
                        [&](TDataSentakuBox* box) {
                            shownName = Cell(box, 0, colName);
                            Key(box, Qt::Key_Escape);
                        }});
    driver.Other = [&](QWidget* w) {
        auto* name = w->findChild<QLineEdit*>("edtListName");
        name->setText(QStringLiteral("　山田工業　"));  // full-width blanks around it are not kept
        AltKey(w, Qt::Key_L);
        QTest::keyClick(name, Qt::Key_Return);
    };
    EXPECT_EQ(Run(driver), 2);
    EXPECT_FALSE(infoOnFreeSlot);
    EXPECT_EQ(shownName, "山田工業");
    const std::string name = platform::Sjis("山田工業");

    dataset::TDataSentakuListCtl list;
    ASSERT_TRUE(list.Execute(false, 1, "", false));
    EXPECT_EQ(list.Entries()[0].DataName, name);
    EXPECT_EQ(list.Entries()[0].UpdateLock, 1);
    dataset::TDataInfomation info;
    info.PlaceKind = list.Mode;
    dataset::TDataInfomationRec rec;
    ASSERT_TRUE(info.OpenAndGetDataInfoRec(Folder(1), rec));
    EXPECT_EQ(rec.DATALISTNAME, name);
    EXPECT_EQ(rec.UPDATE_LOCK, 1);
    if (standAlone) {
        platform::IniFile status(fs::path(Folder(1)) / "ACCDAT.ini");
        EXPECT_EQ(status.ReadString("DATAINFO", "DATALISTNAME"), name);
        EXPECT_EQ(status.ReadString("DATASTS", "UPDATE_LOCK"), "1");
        EXPECT_EQ(status.ReadString("DATASTS", "STATUS"), "1");
    }
    EXPECT_TRUE(messages_.entries.empty()) << messages_.All();
}

// The details first ask the verifier about a data set with a fiscal year; a
// failed verification turns its line red before the details open. While the
// grid does not answer, "情報" only says so.
TEST_P(DataSentakuBoxTest, TheDetailsVerifyFirstAndWaitForTheGrid) {
    if (GetParam() != Mode::StandAlone) GTEST_SKIP() << "the verifier hook is the same in every mode";
    std::vector<std::string> asked;
    startup::Hooks().DataVerifier = [&](const std::string&, const std::string& folder, bool) {
        asked.push_back(folder);
        return false;
    };
    struct Restore {
        ~Restore() { startup::Hooks().DataVerifier = nullptr; }
    } restore;
    bool red = false, detailsOpened = false;
    ModalDriver driver({[](TDataSentakuBox* box) {
                            box->Grid()->setEnabled(false);
                            ClickInfo(box);
                        },
                        [](TDataSentakuBox* box) {
                            box->Grid()->setEnabled(true);
                            box->Grid()->setCurrentIndex(box->Model()->index(1, colNo));
                            ClickInfo(box);
                        },
                        [&](TDataSentakuBox* box) {
                            red = box->Model()->index(1, colName).data(kDamagedRole).toBool();
                            Key(box, Qt::Key_Escape);
                        }});
    driver.Other = [&](QWidget* w) {
        detailsOpened = qobject_cast<TDataSyosaiInfoBox*>(w) != nullptr;
        QTest::keyClick(w->focusWidget(), Qt::Key_Escape);
    };
    EXPECT_EQ(Run(driver), 2);
    ASSERT_GE(driver.Boxes.size(), 1);
    EXPECT_EQ(driver.Boxes[0], "データリストが応答状態ではないので処理は行えません。");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(Same(asked[0], Folder(2)));
    EXPECT_TRUE(red);
    EXPECT_TRUE(detailsOpened);
}

// The table numbers the sort column its own way: a stored 6 opens the list
// sorted by "コード"; sorting by "データ名" is stored as 1.
TEST_P(DataSentakuBoxTest, TheStoredSortColumnIsTranslatedBothWays) {
    auto storedSortColumn = [](const char* sql) {
        db::Transaction& tr = dataset::DM().IBTransactionDEF;
        db::OwnTransaction own(tr);
        db::Statement q(tr, sql);
        q.Set("OPCODE", 10);
        std::string value;
        if (q.Fetch()) value = q.AsString(0);
        q.Close();
        own.Commit();
        return value;
    };
    {
        db::Transaction& tr = dataset::DM().IBTransactionDEF;
        db::OwnTransaction own(tr);
        db::Statement q(tr,
                        "UPDATE OR INSERT INTO KENSAKUJYOKEN (OPCODE,LISTTYPE,SORTCOL,SORTTYPE) "
                        "VALUES (:OPCODE,0,6,0) MATCHING (OPCODE,LISTTYPE)");
        q.Set("OPCODE", 10);
        q.Execute();
        own.Commit();
    }
    int sortColumn = -1;
    QString header;
    QStringList codes;
    ModalDriver driver({[&](TDataSentakuBox* box) {
                            sortColumn = box->SortColumn();
                            header = box->Model()->headerData(colCode, Qt::Horizontal, Qt::DisplayRole).toString();
                            codes << Cell(box, 0, colCode) << Cell(box, 1, colCode);
                            ClickHeader(box, colName);
                        },
                        [](TDataSentakuBox* box) { Key(box, Qt::Key_Escape); }});
    EXPECT_EQ(Run(driver), 2);
    EXPECT_EQ(sortColumn, int(colCode));
    EXPECT_EQ(header, "コード▲");
    EXPECT_EQ(codes, QStringList({"C006", "F003"}));
    EXPECT_EQ(storedSortColumn("SELECT SORTCOL FROM KENSAKUJYOKEN WHERE OPCODE=:OPCODE AND LISTTYPE=0"), "1");
}

TEST(DataSentakuParams, ProcessingTypeAboveFiveIsRefused) {
    RegisterDataSentaku();
    auto process = startup::CreateProcess("NorvexDataSenkaku");
    ASSERT_TRUE(process);
    EXPECT_THROW(process->SetParams({"SyoriType=6"}), std::invalid_argument);
    EXPECT_NO_THROW(process->SetParams({"SyoriType=3"}));
    startup::UnregisterProcess("NorvexDataSenkaku");
}

}  // namespace
}  // namespace zr::dataselect
