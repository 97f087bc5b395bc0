// The one pool of ready tiles and burst particle systems, filled step by step while the game
// loads and lent to the boards during play.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

namespace gf {
class ParticleSystem;
}
class TileSprite;

// Kind of tile asked for: the colour index of elementNormal (5 is the stone).
enum eElementType : int { eElement0 = 0, eElement1, eElement2, eElement3, eElement4, eElement5 };
// Kind of burst particle system: one per tile colour.
enum eParticleType : int { eParticle0 = 0, eParticle1, eParticle2, eParticle3, eParticle4, eParticle5 };

// Particle systems of each type prepared ahead.
extern std::int32_t Particle_Reserve_Size[6];

// Idle tiles of one colour, taken from the front and handed back at the back.
struct ElementArray {
    std::deque<TileSprite*> elements;
    int count() const { return static_cast<int>(elements.size()); }
};

// Idle particle systems of one type.
struct ParticleArray {
    eParticleType type = eParticle0;
    std::deque<gf::ParticleSystem*> particles;
    int count() const { return static_cast<int>(particles.size()); }
};

// Every tile and particle system the pool builds carries one reference owned by the pool for
// the rest of its life; a board that uses one adds it to a node, and handing it back detaches it.
class TileSpritePool {
public:
    static constexpr int kElementReserve = 30;

    TileSpritePool();
    virtual ~TileSpritePool();
    TileSpritePool(const TileSpritePool&) = delete;
    TileSpritePool& operator=(const TileSpritePool&) = delete;

    // Creates the six empty tile buckets and the six empty particle buckets.
    virtual void InitPool();
    // True when every bucket holds its reserve (an absent bucket counts as complete).
    virtual bool InitFinish();
    // One preparation step: at most one tile and one particle system.
    virtual void CreateElements();
    // A tile of that colour playing "idle" at scale 0.88; null for a type above 5.
    virtual TileSprite* GetElement(eElementType type);
    // Resets the tile, stops its actions, detaches it (without cleanup) and keeps it.
    virtual void RecycleElement(TileSprite* tile);
    // A particle system of that type, restarted; null for a type above 5.
    virtual gf::ParticleSystem* GetParticle(eParticleType type);
    // Detaches the system (without cleanup) and keeps it in the bucket of `type`.
    virtual void RecycleParticle(gf::ParticleSystem* particle, eParticleType type);

    // Idle objects held (for tests and the loading screen); 0 for an absent bucket.
    int elementCount(int type) const;
    int particleCount(int type) const;
    // Tiles and particle systems built because their bucket was empty when one was asked for
    // (the loading screen's preparation steps are not counted).
    std::uint64_t elementsBuiltOnDemand() const { return elementsBuiltOnDemand_; }
    std::uint64_t particlesBuiltOnDemand() const { return particlesBuiltOnDemand_; }

private:
    TileSprite* buildElement(int type);
    gf::ParticleSystem* buildParticle(int type);

    std::unique_ptr<ElementArray> elementArrays_[6];
    std::unique_ptr<ParticleArray> particleArrays_[6];
    std::uint64_t elementsBuiltOnDemand_ = 0;
    std::uint64_t particlesBuiltOnDemand_ = 0;
};

// Makes the one pool at launch (AppDelegate), which puts it in the environment record.
TileSpritePool* createElementPool();
