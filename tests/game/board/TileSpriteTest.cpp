// The tile object and the element pool.
#include <gtest/gtest.h>


#include "engine/actions/Action.h"
#include "engine/particles/ParticleSystem.h"
#include "game/board/TileSprite.h"
#include "game/board/TileSpritePool.h"
#include "tests/support/BoardFixture.h"

namespace {

using gf::test::BoardFixture;

// Checks a single tile and then the pool that stores tiles and particle effects for reuse. A tile
// carries its cell, colour, marks and animation; the pool keeps one queue per type, lends from the
// front, builds a new object when the queue is empty, and gives returned ones out again cleaned.
// InitPool sets up the queues and comes before CreateElements, which fills them step by step until
// InitFinish is true. A test hands each tile it takes back through RecycleElement or ends it with
// onRemove.
std::string movementOf(TileSprite* t) { return t->getAnimation()->getCurrentMovementID(); }

TEST(TileSprite, CreateGivesATileOfTheColourAskedForInItsCell) {
    BoardFixture f;
    for (int kind = 0; kind <= 4; ++kind) {
        TileSprite* t = TileSprite::create(3, 7, kind);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getRow(), 3);
        EXPECT_EQ(t->getCol(), 7);
        EXPECT_EQ(t->getImgIndex(), kind);
        EXPECT_EQ(movementOf(t), "idle");
        EXPECT_FLOAT_EQ(t->getScale(), 0.88f);
        t->onRemove();
    }
    // A new tile is never a stone, nor a colour that does not exist.
    for (int kind : {-1, 5, 6}) EXPECT_EQ(TileSprite::create(0, 0, kind), nullptr) << kind;
}

TEST(TileSprite, TouchActionHopsBackAndTipsPlayOnce) {
    BoardFixture f;
    gf::Scene* scene = gf::Scene::create();
    f.h.engine.runWithScene(scene);
    TileSprite* t = f.pool->GetElement(eElement2);
    t->setPosition(100, 200);
    scene->addChild(t, 10);

    // Switching off a hop that never started must leave the movement, the actions and the drawing
    // order untouched.
    t->runTouchAction(false);
    EXPECT_EQ(movementOf(t), "idle");
    EXPECT_EQ(t->getNumberOfRunningActions(), 0);
    EXPECT_EQ(t->getLocalZOrder(), 10);

    t->runTouchAction(true);
    EXPECT_EQ(movementOf(t), "click");
    // The order goes from 10 to 20 for the hop, which draws the tile in front of nodes with a
    // lower order, and returns to the 10 it had before.
    EXPECT_EQ(t->getLocalZOrder(), 20);
    f.h.frames(6);
    EXPECT_GT(t->getPositionY(), 200.0f);  // in the air
    f.h.seconds(0.2);
    EXPECT_FLOAT_EQ(t->getPositionY(), 200.0f);
    EXPECT_EQ(t->getNumberOfRunningActions(), 0);
    EXPECT_EQ(t->getLocalZOrder(), 10);

    t->runTipsAction(true);
    f.h.frames(5);
    // The frame reached so far is the witness: a restarted movement would be back at its
    // beginning.
    const int frame = t->getAnimation()->getCurrentFrame();
    t->runTipsAction(true);  // a second request does not restart the movement
    EXPECT_EQ(movementOf(t), "tips");
    EXPECT_EQ(t->getAnimation()->getCurrentFrame(), frame);
    EXPECT_TRUE(t->tipsShowing);
    t->runTipsAction(false);
    EXPECT_EQ(movementOf(t), "idle");
    EXPECT_FALSE(t->tipsShowing);
    EXPECT_FALSE(t->tipsWanted);
    t->onRemove();
}

TEST(TileSprite, ResetClearsEveryMarkButKeepsColourAndCell) {
    BoardFixture f;
    TileSprite* t = f.pool->GetElement(eElement3);
    t->setRow(4);
    t->setCol(5);
    t->visited = t->exploding = t->tipsShowing = t->tipsWanted = true;
    t->setIsNeedRemove(3);  // only the low bit counts
    // 3 is binary 11, so its low bit sets the mark above; 2 is binary 10, so its low bit leaves
    // this one off.
    t->setIgnoreCheck(2);
    EXPECT_TRUE(t->getIsNeedRemove());
    EXPECT_FALSE(t->getIgnoreCheck());
    t->setIgnoreCheck(1);
    t->reset();
    EXPECT_FALSE(t->visited || t->exploding || t->getIsNeedRemove() || t->getIgnoreCheck() || t->tipsShowing ||
                 t->tipsWanted);
    EXPECT_EQ(t->getImgIndex(), 3);
    EXPECT_EQ(t->getRow(), 4);
    EXPECT_EQ(t->getCol(), 5);
    EXPECT_EQ(t->getDisplayMode(), 0);
    t->onRemove();
}

TEST(TileSpritePool, FillsOneTileAndOneParticlePerStepUntilEveryBucketIsFull) {
    BoardFixture f;
    TileSpritePool& pool = *f.pool;
    // InitFinish is true before InitPool as well, so a loading loop that asked only this would
    // stop before anything is built.
    EXPECT_TRUE(pool.InitFinish());  // no buckets yet: nothing to wait for
    pool.InitPool();
    EXPECT_FALSE(pool.InitFinish());
    // Six queues of 30 tiles take 180 steps at one tile a step. The particles need 5 * 15 + 3 = 78
    // steps alongside, so they are complete at step 78 while the tiles go on.
    for (int step = 1; step <= 180; ++step) {
        pool.CreateElements();
        EXPECT_EQ(pool.InitFinish(), step == 180) << "after step " << step;
        if (step == 78) {
            const int reserve[6] = {15, 15, 15, 15, 15, 3};
            for (int i = 0; i < 6; ++i) EXPECT_EQ(pool.particleCount(i), reserve[i]);
        }
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(pool.elementCount(i), 30);
        EXPECT_EQ(Particle_Reserve_Size[i], i < 5 ? 15 : 3);
    }
    pool.CreateElements();  // a full pool builds nothing more
    EXPECT_EQ(pool.elementCount(5), 30);
    EXPECT_EQ(pool.particleCount(0), 15);
    // Preparation is not building on demand; taking from a full bucket builds nothing.
    EXPECT_EQ(pool.elementsBuiltOnDemand(), 0u);
    EXPECT_EQ(pool.particlesBuiltOnDemand(), 0u);
    TileSprite* t = pool.GetElement(eElement2);
    gf::ParticleSystem* p = pool.GetParticle(eParticle2);
    EXPECT_EQ(pool.elementsBuiltOnDemand() + pool.particlesBuiltOnDemand(), 0u);
    pool.RecycleElement(t);
    pool.RecycleParticle(p, eParticle2);
}

TEST(TileSpritePool, BucketsAreFirstInFirstOutAndGiveBackCleanTiles) {
    BoardFixture f;
    TileSpritePool& pool = *f.pool;
    pool.InitPool();
    // The types run from 0 to 5, so 6 is the first value outside them; it gives null and not a new
    // object.
    EXPECT_EQ(pool.GetElement(static_cast<eElementType>(6)), nullptr);
    EXPECT_EQ(pool.GetParticle(static_cast<eParticleType>(6)), nullptr);

    // An empty bucket builds on demand.
    TileSprite* a = pool.GetElement(eElement4);
    TileSprite* b = pool.GetElement(eElement4);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->getImgIndex(), 4);
    EXPECT_EQ(a->getArmatureName(), "zuma_hong");

    gf::Node* parent = gf::Node::create();
    parent->addChild(a);
    // The tile is handed back untidy: with a parent, a running action, marks set, another movement
    // and a smaller scale. Each of these is checked once the tile comes out again.
    a->exploding = a->visited = true;
    a->runAction(gf::DelayTime::create(5));
    a->getAnimation()->play("click");
    a->setScale(0.3f);
    pool.RecycleElement(a);
    pool.RecycleElement(b);
    // InitPool alone fills nothing, so both tiles were built on demand and are now the whole
    // queue.
    EXPECT_EQ(pool.elementCount(4), 2);
    EXPECT_EQ(pool.elementsBuiltOnDemand(), 2u);

    TileSprite* again = pool.GetElement(eElement4);
    EXPECT_EQ(again, a);  // the front: the first one handed back
    EXPECT_EQ(pool.elementsBuiltOnDemand(), 2u);
    EXPECT_EQ(again->getParent(), nullptr);
    EXPECT_EQ(again->getNumberOfRunningActions(), 0);
    EXPECT_FALSE(again->exploding || again->visited);
    EXPECT_EQ(movementOf(again), "idle");
    EXPECT_FLOAT_EQ(again->getScale(), 0.88f);
    pool.RecycleElement(again);
}

TEST(TileSpritePool, ParticlesComeBackRestartedWithTheirType) {
    BoardFixture f;
    TileSpritePool& pool = *f.pool;
    pool.InitPool();
    gf::ParticleSystem* p = pool.GetParticle(eParticle5);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getTag(), 5);
    EXPECT_FLOAT_EQ(p->getScale(), 1.3f);
    gf::Scene* scene = gf::Scene::create();
    f.h.engine.runWithScene(scene);
    scene->addChild(p);
    f.h.seconds(1.0);
    EXPECT_FALSE(p->isActive());  // its short emission is over
    // The tag holds the type, here 5, so code that has only the particle can find the queue it
    // belongs to.
    pool.RecycleParticle(p, static_cast<eParticleType>(p->getTag()));
    EXPECT_EQ(p->getParent(), nullptr);
    EXPECT_EQ(pool.particleCount(5), 1);
    gf::ParticleSystem* again = pool.GetParticle(eParticle5);
    EXPECT_EQ(again, p);
    EXPECT_EQ(pool.particlesBuiltOnDemand(), 1u);  // the first one only
    // Its emission had run out before it was recycled; without the restart a reused effect would
    // show nothing.
    EXPECT_TRUE(again->isActive());
    pool.RecycleParticle(again, eParticle5);
}

}  // namespace
