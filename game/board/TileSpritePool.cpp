// The element and effect pool.
#include "game/board/TileSpritePool.h"

#include <vector>

#include "engine/core/Log.h"
#include "engine/particles/ParticleSystem.h"
#include "game/board/TileSprite.h"

// Keeps idle tiles and burst particle systems in buckets by type, so that play reuses them instead
// of building new ones. InitPool makes the buckets, CreateElements fills them a step at a time
// until InitFinish answers true, and then objects leave at the front and come back at the back.
// Each object carries one reference from its building, also while lent. An empty bucket is no
// error: the object is built on the spot and counted. These sizes are 0 until a pool is
// constructed.
std::int32_t Particle_Reserve_Size[6] = {0, 0, 0, 0, 0, 0};

namespace {

const char* const kParticleFiles[6] = {"huangse_1.plist", "zise_1.plist", "lanse_1.plist",
                                       "lvse_1.plist", "hongse_1.plist", "starBoomParticle5.plist"};

// Used when a particle file cannot be loaded: a short, invisible burst, so that a board never
// waits for an effect that cannot be shown.
gf::ParticleConfig fallbackParticleConfig() {
    gf::ParticleConfig c;
    c.duration = 0.1f;
    c.emissionRate = 100;
    // 0.1 seconds at 100 a second gives 10 particles, exactly this maximum.
    c.maxParticles = 10;
    c.life = 0.5f;
    return c;
}

bool isValidType(int type) { return type >= 0 && type <= 5; }

}  // namespace

TileSpritePool* createElementPool() {
    // The pool lives for the rest of the process and is never freed; this list keeps every pool
    // made (one per launch) reachable.
    static auto* made = new std::vector<TileSpritePool*>();
    made->push_back(new TileSpritePool());
    return made->back();
}

TileSpritePool::TileSpritePool() {
    const std::int32_t reserve[6] = {15, 15, 15, 15, 15, 3};
    for (int i = 0; i < 6; ++i) Particle_Reserve_Size[i] = reserve[i];
}

TileSpritePool::~TileSpritePool() {
    for (auto& bucket : elementArrays_) {
        if (!bucket) continue;
        // Gives back the reference taken at building. Objects on loan are in no bucket, so they
        // are not touched here.
        for (TileSprite* tile : bucket->elements) tile->release();
        bucket->elements.clear();
    }
    for (auto& bucket : particleArrays_) {
        if (!bucket) continue;
        for (gf::ParticleSystem* p : bucket->particles) p->release();
        bucket->particles.clear();
    }
}

void TileSpritePool::InitPool() {
    for (int i = 0; i < 6; ++i) {
        // Existing buckets are kept with their contents, so a second call loses nothing.
        if (!elementArrays_[i]) elementArrays_[i] = std::make_unique<ElementArray>();
        if (!particleArrays_[i]) {
            particleArrays_[i] = std::make_unique<ParticleArray>();
            particleArrays_[i]->type = static_cast<eParticleType>(i);
        }
    }
}

// Absent buckets are skipped, so this is also true before InitPool and means something only after
// it. Lent objects are not counted, so the answer can turn false again during play.
bool TileSpritePool::InitFinish() {
    for (int i = 0; i < 6; ++i) {
        if (elementArrays_[i] && elementArrays_[i]->count() < kElementReserve) return false;
        if (particleArrays_[i] && particleArrays_[i]->count() < Particle_Reserve_Size[i]) return false;
    }
    return true;
}

// Each loop stops at the first bucket that is short, so types fill in order. From empty buckets, 6
// x 30 = 180 calls complete the tiles, while the 5 x 15 + 3 = 78 particle systems are ready after
// 78.
void TileSpritePool::CreateElements() {
    for (int i = 0; i < 6; ++i) {
        if (elementArrays_[i] && elementArrays_[i]->count() < kElementReserve) {
            elementArrays_[i]->elements.push_back(buildElement(i));
            break;
        }
    }
    for (int i = 0; i < 6; ++i) {
        if (particleArrays_[i] && particleArrays_[i]->count() < Particle_Reserve_Size[i]) {
            particleArrays_[i]->particles.push_back(buildParticle(i));
            break;
        }
    }
}

TileSprite* TileSpritePool::buildElement(int type) {
    auto* tile = new TileSprite();  // this reference is the pool's
    // RecycleElement reads this index to choose the bucket, so a tile whose index changes while
    // lent returns to the bucket of its new colour.
    tile->setImgIndex(type);
    // A failed load is only logged; the tile is still returned, so callers get an object either
    // way.
    if (!tile->init(elementNormal[type]))
        gf::logPrint(gf::LogPriority::Error, "pool", "missing tile animation \"%s\"", elementNormal[type]);
    return tile;
}

gf::ParticleSystem* TileSpritePool::buildParticle(int type) {
    gf::ParticleSystem* p = gf::ParticleSystem::create(kParticleFiles[type]);
    if (!p) p = gf::ParticleSystem::createWithConfig(fallbackParticleConfig());
    p->setTag(type);
    p->retain();  // the pool's reference
    // Set once, at building. GetParticle does not repeat it, so a scale changed by a borrower
    // stays with the system.
    p->setScale(1.3f);
    return p;
}

TileSprite* TileSpritePool::GetElement(eElementType type) {
    if (!isValidType(type)) return nullptr;
    TileSprite* tile = nullptr;
    ElementArray* bucket = elementArrays_[type].get();
    if (bucket && !bucket->elements.empty()) {
        tile = bucket->elements.front();
        bucket->elements.pop_front();
    } else {
        tile = buildElement(type);
        ++elementsBuiltOnDemand_;
    }
    // New and reused tiles both pass here, which overwrites the scale of 1 left by onRemove. The
    // cell is not touched; TileSprite::create sets it.
    tile->getAnimation()->play("idle");
    tile->setScale(0.88f);
    return tile;
}

void TileSpritePool::RecycleElement(TileSprite* tile) {
    if (!tile) return;
    tile->reset();
    tile->stopAllActions();
    tile->removeFromParentAndCleanup(false);
    // Still valid after reset, which leaves the image index alone.
    int type = tile->getImgIndex();
    if (!isValidType(type)) return;  // never built by the pool; nothing to keep
    if (!elementArrays_[type]) elementArrays_[type] = std::make_unique<ElementArray>();
    // Hand a tile back once per loan: the bucket is not searched for it, and two entries would
    // lend one tile to two cells.
    elementArrays_[type]->elements.push_back(tile);
}

gf::ParticleSystem* TileSpritePool::GetParticle(eParticleType type) {
    if (!isValidType(type)) return nullptr;
    ParticleArray* bucket = particleArrays_[type].get();
    if (bucket && !bucket->particles.empty()) {
        gf::ParticleSystem* p = bucket->particles.front();
        bucket->particles.pop_front();
        // A reused system has already run its burst and must be restarted; one fresh from
        // buildParticle is returned as built.
        p->resetSystem();
        return p;
    }
    ++particlesBuiltOnDemand_;
    return buildParticle(type);
}

// The bucket follows the caller's type, not the tag set at building, so it must be the type the
// system was asked for with.
void TileSpritePool::RecycleParticle(gf::ParticleSystem* particle, eParticleType type) {
    if (!particle) return;
    particle->removeFromParentAndCleanup(false);
    if (!isValidType(type)) return;
    if (!particleArrays_[type]) {
        particleArrays_[type] = std::make_unique<ParticleArray>();
        particleArrays_[type]->type = type;
    }
    particleArrays_[type]->particles.push_back(particle);
}

int TileSpritePool::elementCount(int type) const {
    return isValidType(type) && elementArrays_[type] ? elementArrays_[type]->count() : 0;
}

int TileSpritePool::particleCount(int type) const {
    return isValidType(type) && particleArrays_[type] ? particleArrays_[type]->count() : 0;
}
