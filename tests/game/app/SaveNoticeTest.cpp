// The notice that progress cannot be saved: shown over every screen while the store fails, the
// store asked to try again while it does, gone once saving works again.
#include <gtest/gtest.h>

#include "game/app/SaveNotice.h"
#include "tests/game/StateFixture.h"

namespace gf::test {
namespace {

// A store whose saving fails until told otherwise; it counts the retries asked of it.
class FailingStore : public MemoryStore {
public:
    bool savingFails() const override { return failing; }
    bool retrySaving() override {
        ++retries;
        if (healsOnRetry) failing = false;
        return !failing;
    }
    bool failing = false;
    bool healsOnRetry = false;
    int retries = 0;
};

class SaveNoticeTest : public StateTest {
protected:
    SaveNoticeTest() { h.engine.setSettingsStore(&store); }
    SaveNotice* notice() { return dynamic_cast<SaveNotice*>(h.engine.getNotificationNode()); }
    FailingStore store;
};

TEST_F(SaveNoticeTest, ShownWhileSavingFailsAndGoneOnceItWorksAgain) {
    launch();
    ASSERT_NE(notice(), nullptr) << "the game puts the notice over every screen";
    h.frames(3);
    EXPECT_FALSE(notice()->isShown());

    store.failing = true;
    h.frames(1);
    EXPECT_TRUE(notice()->isShown());
    // It stays over the next screen too.
    h.engine.replaceScene(Scene::create());
    h.frames(2);
    EXPECT_TRUE(notice()->isShown());
    EXPECT_EQ(notice()->getParent(), nullptr) << "no scene holds it";

    store.failing = false;  // a write of the game's own went through
    h.frames(1);
    EXPECT_FALSE(notice()->isShown());
    EXPECT_EQ(store.retries, 0) << "no retry while nothing fails";
}

TEST_F(SaveNoticeTest, WhileSavingFailsTheStoreIsAskedToTryAgainEveryTwoSeconds) {
    launch();
    store.failing = true;
    // The seconds written out, not taken from the notice itself.
    h.seconds(1.9);
    EXPECT_EQ(store.retries, 0) << "no retry before two seconds";
    h.seconds(0.2);
    EXPECT_EQ(store.retries, 1) << "one retry at two seconds";
    h.seconds(4.0);
    EXPECT_EQ(store.retries, 3);
    EXPECT_TRUE(notice()->isShown());

    // The fault is gone: the next retry stores what waited and the notice goes, although the
    // player changed nothing meanwhile.
    store.healsOnRetry = true;
    h.seconds(2.0);
    EXPECT_EQ(store.retries, 4);
    EXPECT_FALSE(notice()->isShown());
}

}  // namespace
}  // namespace gf::test
