// What the window says about the save over time, fed the store's own log lines.

#include "app/play/SaveNotice.h"
#include "engine/core/Log.h"
#include "engine/store/SqliteStore.h"
#include "tests/common/FailingVfs.h"
#include "tests/engine/store/StoreTestSupport.h"

#include <gtest/gtest.h>

namespace app {
namespace {

// Drives the whole path: a store write fails or succeeds, the store logs it, and Update reads that
// log to decide what Text returns.
TEST(SaveNotice, AFailureStaysOnScreenUntilSavingWorksAgain) {
    eng::test::TempDir dir;
    eng::test::FailingVfs vfs;
    eng::Log log;
    // The store opens its file through the failing VFS by name, so vfs is created first and,
    // declared earlier, outlives the store.
    eng::SqliteStore store(dir.path() / "save.db", log, eng::SqliteStore::kDefaultBusyTimeout, eng::test::FailingVfs::kName);
    SaveNotice notice;
    double now = 0;
    // One write per simulated second. The clock moves on after Update, so Text is asked one second
    // later.
    auto frame = [&](int value) {
        store.SetInt("money", value);
        notice.Update(log, now);
        now += 1;
    };

    frame(1);
    EXPECT_EQ(notice.Text(now), "");
    vfs.FailWrites(true);
    frame(2);
    const std::string failing = notice.Text(now);
    EXPECT_NE(failing.find("Saving failed"), std::string::npos) << failing;
    // Long after the message's seconds, saves still failing: the player is still told.
    for (int i = 0; i < 60; ++i) frame(3 + i);
    // 60 more failing seconds leave the text unchanged.
    EXPECT_EQ(notice.Text(now), failing);

    vfs.FailWrites(false);
    frame(100);
    EXPECT_EQ(notice.Text(now), "Saving works again");
    // Unlike the failure, the good news expires after kSeconds.
    now += SaveNotice::kSeconds;
    EXPECT_EQ(notice.Text(now), "");
}

TEST(SaveNotice, AFullDiskIsNamed) {
    eng::test::TempDir dir;
    eng::test::FailingVfs vfs;
    eng::Log log;
    eng::SqliteStore store(dir.path() / "save.db", log, eng::SqliteStore::kDefaultBusyTimeout, eng::test::FailingVfs::kName);
    // The limit is the space already taken, so the file cannot grow.
    vfs.LimitSpace(vfs.spaceUsed());
    SaveNotice notice;
    // Early writes may still fit, so keys are added until one fails; the cap of 200 ends the loop
    // regardless.
    for (int i = 0; i < 200 && !store.failing(); ++i) store.SetInt("key." + std::to_string(i), i);
    ASSERT_TRUE(store.failing());
    notice.Update(log, 0);
    EXPECT_NE(notice.Text(100).find("the disk is full"), std::string::npos) << notice.Text(100);
}

}  // namespace
}  // namespace app
