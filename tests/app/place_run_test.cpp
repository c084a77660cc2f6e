// Client/server: a data set of the office's second data place, chosen in the
// wizard's data selection through its list of places, is exported from the
// keyboard; the file is the one the command-line export writes for the same
// record of that place.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <fstream>

#include "app/main_window.h"
#include "controls/wizard.h"
#include "support/files.h"
#include "wizard_driver.h"

namespace zr::app {
namespace {

namespace fs = std::filesystem;

using test::Quote;
using test::ReadAll;

class WizardPlaceRun : public test::WizardDriver {
protected:
    void SetUp() override { Prepare(true); }

    int RunTool(const std::string& options, const fs::path& output) {
        std::ofstream(dir_ / "password", std::ios::binary) << "demo\n";
        const std::string cmd = Quote(std::string(ZR_BIN_DIR) + "/zeltor-rendo-export") +
                                " --operator 10 --password-stdin --server " + server_->Host + " " + options +
                                " --output " + Quote(output.string()) + " <" + Quote((dir_ / "password").string()) +
                                " >/dev/null 2>" + Quote((dir_ / "tool.err").string());
        const int raw = std::system(cmd.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
};

TEST_F(WizardPlaceRun, ADataSetOfTheSecondPlaceIsTheFileTheToolWritesForThatPlace) {
    ASSERT_EQ(root_.PlaceDatasets.size(), 1u);
    const refdb::BuiltDataset& placed = root_.PlaceDatasets[0];
    const fs::path toolFile = dir_ / "tool" / "out.xml";
    const fs::path mainFile = dir_ / "tool" / "main.xml";
    const fs::path wizardFile = dir_ / "wizard" / "out.xml";
    fs::create_directories(toolFile.parent_path());
    fs::create_directories(wizardFile.parent_path());
    ASSERT_EQ(RunTool("--place 1 --record " + std::to_string(placed.Record), toolFile), 0)
        << ReadAll(dir_ / "tool.err");
    // The same record number of the main list is another data set.
    ASSERT_EQ(RunTool("--record " + std::to_string(placed.Record), mainFile), 0) << ReadAll(dir_ / "tool.err");
    ASSERT_NE(ReadAll(toolFile), ReadAll(mainFile));

    QStringList offered;
    std::string chosenFolder;
    {
        TForm1 form({});
        ASSERT_TRUE(form.Created() && form.Initialize());
        Start(form, {[&](dataselect::TDataSentakuBox* box) {
            for (int i = 0; i < box->PlaceList()->count(); ++i) offered << box->PlaceList()->itemText(i);
            // The place is chosen from the keyboard: the list's next entry.
            box->PlaceList()->setFocus();
            QTest::keyClick(box->PlaceList(), Qt::Key_Down);
            EXPECT_EQ(box->DataPlace(), placed.Place);
            box->Grid()->setFocus();
            test::ChooseRecord(box, placed.Record);
            chosenFolder = startup::Env().CurrentDataDir;
        }});
        if (HasFatalFailure()) return;
        Press(form, Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(form.focusWidget(), form.btnDataSentaku);
        Press(form, Qt::Key_Space);
        ASSERT_EQ(form.listDataInfo->rowCount(), 4);
        Press(form, Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(form.Wizard()->CurrentPageName(), QStringLiteral("page3"));
        Press(form, Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(form.Wizard()->CurrentPageName(), QStringLiteral("page4"));
        form.Edit4a->setFocus();
        QTest::keyClick(form.Edit4a, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form.Edit4a, QString::fromStdString(wizardFile.string()));
        Press(form, Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(form.Wizard()->CurrentPageName(), QStringLiteral("page5"));
        Press(form, Qt::Key_F, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 60000));
        EXPECT_EQ(form.ResultCode(), exporter::kCreated) << messages_.All();
        poll_.stop();
    }
    ASSERT_EQ(offered.size(), 2) << "place 0 and the second place are in use";
    EXPECT_EQ(offered[1], QStringLiteral("北事務所"));
    EXPECT_EQ(fs::path(chosenFolder), placed.Folder);
    const std::string expected = ReadAll(toolFile);
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(ReadAll(wizardFile) == expected) << "the wizard's file differs from the command line's";
}

}  // namespace
}  // namespace zr::app
