// Particle systems configured by property-list files (bursts of sparks when a tile pops).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/render/Renderer.h"

namespace gf {

class Texture;

// Emitter settings as read from a particle file. Each "…Var" is the ± variance of its value.
struct ParticleConfig {
    std::string textureFile;
    float duration = -1;          // seconds of emission; -1 emits for ever
    float emissionRate = 10;      // particles a second
    int maxParticles = 50;
    float life = 1, lifeVar = 0;
    float speed = 100, speedVar = 0;
    float angle = 90, angleVar = 0;  // degrees, counter-clockwise from +x
    Vec2 gravity;
    Vec2 sourcePosVar;
    float startSize = 16, startSizeVar = 0, endSize = 16, endSizeVar = 0;
    Color4B startColor{255, 255, 255, 255}, startColorVar{0, 0, 0, 0};
    Color4B endColor{255, 255, 255, 0}, endColorVar{0, 0, 0, 0};
    float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;
    BlendMode blend = BlendMode::Additive;
};

// Reads a particle property list. False, with `error` naming the file and what is wrong.
bool loadParticleConfig(const std::string& file, ParticleConfig& out, std::string& error);
bool parseParticleConfig(const std::string& bytes, const std::string& fileName, ParticleConfig& out,
                         std::string& error);

class ParticleSystem : public Node {
public:
    // Null (with one logged error) when the file is missing or malformed.
    static ParticleSystem* create(const std::string& plistFile);
    static ParticleSystem* createWithConfig(const ParticleConfig& config);

    // Starts emitting again from the beginning.
    void resetSystem();
    void stopSystem();
    bool isActive() const { return active_; }
    // Nothing to do once it emits no more and its particles are gone.
    double quietFor() const override { return active_ || !particles_.empty() ? 0 : kQuietForever; }
    int getParticleCount() const { return static_cast<int>(particles_.size()); }
    const ParticleConfig& config() const { return config_; }
    void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) override;

protected:
    ParticleSystem() = default;

private:
    struct Particle {
        Vec2 pos, dir;
        float life, size, sizeDelta, rotation, rotationDelta;
        float color[4], colorDelta[4];
    };
    void emit();

    ParticleConfig config_;
    Ref<Texture> texture_;
    std::vector<Particle> particles_;
    bool active_ = true;
    bool autoRemove_ = false;
    double elapsed_ = 0;
    double emitCounter_ = 0;
    std::uint32_t rng_ = 12345;
};

}  // namespace gf
