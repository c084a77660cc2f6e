/*
 * Checks that LaunchProcess finds a process registered under a name, hands it the parameter text
 * and a form style, and returns what its dialog's Execute returns. FakeDialog records the lines,
 * the modal flag and the cursor state into a Seen owned by the test, and tries a nested launch
 * from inside Execute. The second test covers an empty name, which fails silently, and an unknown
 * name, which fails with one message. After every launch the override cursor must be gone.
 */
#include "app/process_launcher.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "startup/process_hooks.h"
#include "support/message_recorder.h"

namespace {

// What FakeDialog saw. The start values, -1 and true, are the opposite of what the test expects,
// so a launch whose Execute never ran fails the checks.
struct Seen {
    std::vector<std::string> lines;
    int modal = -1;
    bool busyCursor = true;
};

class FakeDialog : public zr::startup::ISyoriKidou {
public:
    explicit FakeDialog(Seen& seen) : seen_(seen) {}
    // The outer launch returns 7 only if this nested launch is refused with -1, so one expectation
    // proves both the refusal and that Execute's value is passed back to the caller.
    int Execute(bool modal) override {
        seen_.modal = modal;
        // The hour-glass was the launch's: the running process has its own cursor.
        seen_.busyCursor = QApplication::overrideCursor() != nullptr;
        // While the process runs a second launch is refused.
        return zr::app::LaunchProcess("NorvexDataSenkaku", 1, "") == -1 ? 7 : 99;
    }
    // Receives the parameter text already split into lines, with the form-style line appended.
    void SetParams(const std::vector<std::string>& lines) override { seen_.lines = lines; }

private:
    // Held by reference: the Seen must outlive every dialog the registered factory makes, and in
    // the test it does because both live in the same scope.
    Seen& seen_;
};

}  // namespace

TEST(ProcessLauncher, PassesParametersAndFormStyle) {
    Seen seen;
    // The factory captures seen by reference, so each launch builds a fresh FakeDialog that writes
    // into the same record.
    zr::startup::RegisterProcess("NorvexDataSenkaku", [&] { return std::make_unique<FakeDialog>(seen); });
    // The text is split at each carriage return, giving two lines. Style 1 appends "FormStyle=2"
    // and makes the call modal (1).
    EXPECT_EQ(zr::app::LaunchProcess("NorvexDataSenkaku", 1, "DataType=2\rDataVerMajor=9"), 7);
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"DataType=2", "DataVerMajor=9", "FormStyle=2"}));
    EXPECT_EQ(seen.modal, 1);
    EXPECT_FALSE(seen.busyCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // the cursor is back

    // Empty parameter text adds no lines of its own, so only "FormStyle=0" arrives. Style 0 also
    // makes the call modeless.
    EXPECT_EQ(zr::app::LaunchProcess("NorvexDataSenkaku", 0, ""), 7);
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"FormStyle=0"}));
    EXPECT_EQ(seen.modal, 0);
    // Removed so later tests launching the same name do not reach a FakeDialog whose Seen is gone.
    zr::startup::UnregisterProcess("NorvexDataSenkaku");
}

// An empty name returns -1 without a message. An unknown name also returns -1 but shows exactly
// one message, and neither case leaves the busy cursor set.
TEST(ProcessLauncher, NothingRunsForAnEmptyOrUnknownName) {
    zr::test::MessageRecorder messages;
    EXPECT_EQ(zr::app::LaunchProcess("", 1, ""), -1);
    EXPECT_TRUE(messages.entries.empty());
    EXPECT_EQ(zr::app::LaunchProcess("NoSuchProcess", 1, ""), -1);
    ASSERT_EQ(messages.entries.size(), 1u);
    EXPECT_EQ(messages.entries[0].text,
              "処理を起動するためのインターフェースが実装されていません。\rライブラリのロードに失敗した可能性があります。");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
