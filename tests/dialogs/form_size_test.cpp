#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>

#include "dataset/data_module.h"
#include "dialogs/base_form.h"
#include "platform/codec.h"
#include "startup/startup_env.h"
#include "support/demo_environment.h"
#include "support/message_recorder.h"

using namespace zr;
using dialogs::TBorderStyle;
using dialogs::TBSDI;

namespace {

constexpr int kLogonCode = 10000 * 10000 + 10;  // group 10000, demo operator 10

std::unique_ptr<TBSDI> SizableForm(const QString& name) {
    auto form = std::make_unique<TBSDI>(nullptr, TBorderStyle::Sizeable);
    form->SetManualFree(true);
    form->setObjectName(name);
    form->setWindowTitle(QStringLiteral("データ選択"));
    form->DataInfoRefresh = false;
    return form;
}

class FormSizeTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dataset::DM().fnAccDefConnected());
        startup::Env().LogonCode = kLogonCode;
    }
    test::MessageRecorder recorder;  // a database error would show here
    test::DemoEnvironment env;
};

}  // namespace

// A form opens at the default size the first time and is inserted; the size
// it closes with is what it opens with next time.
TEST_F(FormSizeTest, SizeRoundTripsThroughFormrsize) {
    {
        auto form = SizableForm(QStringLiteral("DataSentakuForm"));
        form->ProcRireki = false;
        form->show();
        QApplication::processEvents();
        EXPECT_EQ(form->pos(), QPoint(0, 0));
        EXPECT_EQ(form->size(), QSize(1012 * form->logicalDpiX() / 96, 648 * form->logicalDpiY() / 96));
        form->move(40, 50);
        form->resize(700, 500);
        QApplication::processEvents();
        form->close();
    }
    {
        db::OwnTransaction own(dataset::DM().IBTransactionDEF);
        db::Statement q(dataset::DM().IBTransactionDEF,
                        "SELECT FMTOP,FMLEFT,FMHEIGHT,FMWIDTH,DEFHEIGHT,DEFWIDTH FROM FORMRSIZE "
                        "WHERE FMNAME=:FMNAME AND OPCODE=:OPCODE");
        q.Set("FMNAME", "DataSentakuForm").Set("OPCODE", kLogonCode);
        ASSERT_TRUE(q.Fetch());
        EXPECT_EQ(q.AsInt("FMTOP"), 50);
        EXPECT_EQ(q.AsInt("FMLEFT"), 40);
        EXPECT_EQ(q.AsInt("FMHEIGHT"), 500);
        EXPECT_EQ(q.AsInt("FMWIDTH"), 700);
        EXPECT_EQ(q.AsInt("DEFWIDTH"), 1012);
        EXPECT_FALSE(q.Fetch());
        q.Close();
        own.Commit();
    }
    auto again = SizableForm(QStringLiteral("DataSentakuForm"));
    again->ProcRireki = false;
    again->show();
    QApplication::processEvents();
    EXPECT_EQ(again->pos(), QPoint(40, 50));
    EXPECT_EQ(again->size(), QSize(700, 500));
    // Another form of the same operator keeps its own row.
    auto other = SizableForm(QStringLiteral("OtherForm"));
    EXPECT_TRUE(other->GetFormSize());
    EXPECT_EQ(other->size(), QSize(1012 * other->logicalDpiX() / 96, 648 * other->logicalDpiY() / 96));
    again->close();
    EXPECT_TRUE(recorder.entries.empty());
}

// A position left of or above the screen is stored as 0.
TEST_F(FormSizeTest, NegativePositionIsStoredAsZero) {
    auto form = SizableForm(QStringLiteral("NegativeForm"));
    ASSERT_TRUE(form->GetFormSize());
    form->move(-20, -30);
    ASSERT_TRUE(form->PutFormSize());
    auto again = SizableForm(QStringLiteral("NegativeForm"));
    ASSERT_TRUE(again->GetFormSize());
    EXPECT_EQ(again->pos(), QPoint(0, 0));
}

// The form's use is recorded on the data set: an open record while it is
// shown, and the record ended as a normal end when it closes.
TEST_F(FormSizeTest, ProcessHistoryRecordsOpeningAndClosing) {
    env.Connect(1);
    startup::Env().LogonCode = kLogonCode;
    const std::string job = platform::Utf8ToSjis("データ選択");
    auto count = [&](const char* sql, const char* state = nullptr) {
        db::Transaction& tr = dataset::DM().IBTransactionDAT;
        db::OwnTransaction own(tr);
        db::Statement q(tr, sql);
        q.Set("OPCODE", kLogonCode).Set("JOBNAME", job);
        if (state) q.Set("STATE", platform::Utf8ToSjis(state));
        int n = q.Fetch() ? int(q.AsInt(0)) : -1;
        q.Close();
        own.Commit();
        return n;
    };
    const char* open = "SELECT COUNT(*) FROM OPINF WHERE OPCODE=:OPCODE AND JOBNAME=:JOBNAME";
    const char* ended = "SELECT COUNT(*) FROM OPINFLOG WHERE OPCODE=:OPCODE AND JOBNAME=:JOBNAME AND STATE=:STATE";

    auto form = SizableForm(QStringLiteral("HistoryForm"));
    form->SizeSave = false;
    form->show();
    QApplication::processEvents();
    EXPECT_EQ(count(open), 1);
    form->close();
    EXPECT_EQ(count(open), 0);
    EXPECT_EQ(count(ended, "正常終了"), 1);

    // A run that never closed is ended as an abnormal end by the next opening.
    auto first = SizableForm(QStringLiteral("HistoryForm"));
    first->SizeSave = false;
    first->PutProcRirekiInfo(true);
    auto second = SizableForm(QStringLiteral("HistoryForm"));
    second->SizeSave = false;
    second->show();
    QApplication::processEvents();
    EXPECT_EQ(count(open), 1);
    EXPECT_EQ(count(ended, "エラー終了"), 1);
    second->close();
    EXPECT_TRUE(recorder.entries.empty());
}
