// Particle simulation.
#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/assets/Texture.h"
#include "engine/core/Log.h"

namespace gf {

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    ParticleConfig config;
    std::string error;
    if (!loadParticleConfig(plistFile, config, error)) {
        logContentError("particles", plistFile, error);
        return nullptr;
    }
    return createWithConfig(config);
}

ParticleSystem* ParticleSystem::createWithConfig(const ParticleConfig& config) {
    auto* p = new ParticleSystem();
    p->config_ = config;
    p->config_.maxParticles = std::clamp(config.maxParticles, 0, 10000);
    if (!config.textureFile.empty()) p->texture_ = Ref<Texture>(TextureCache::instance().addImage(config.textureFile));
    p->particles_.reserve(static_cast<std::size_t>(p->config_.maxParticles));
    p->autorelease();
    return p;
}

void ParticleSystem::resetSystem() {
    active_ = true;
    elapsed_ = 0;
    emitCounter_ = 0;
    particles_.clear();
    markSceneChanged();
}

void ParticleSystem::stopSystem() {
    active_ = false;
    elapsed_ = config_.duration;
    emitCounter_ = 0;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ParticleSystem::onExit() { Node::onExit(); }

namespace {
// A number in [-1, 1] from the system's own generator, so that particles never disturb the
// game's random sequence.
float spread(std::uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
}
}  // namespace

void ParticleSystem::emit() {
    if (static_cast<int>(particles_.size()) >= config_.maxParticles) return;
    const ParticleConfig& c = config_;
    Particle p{};
    p.life = std::max(0.0001f, c.life + c.lifeVar * spread(rng_));
    p.pos = {c.sourcePosVar.x * spread(rng_), c.sourcePosVar.y * spread(rng_)};
    float a = (c.angle + c.angleVar * spread(rng_)) * std::numbers::pi_v<float> / 180.0f;
    float v = c.speed + c.speedVar * spread(rng_);
    p.dir = {std::cos(a) * v, std::sin(a) * v};
    p.size = std::max(0.0f, c.startSize + c.startSizeVar * spread(rng_));
    float endSize = std::max(0.0f, c.endSize + c.endSizeVar * spread(rng_));
    p.sizeDelta = (endSize - p.size) / p.life;
    p.rotation = c.startSpin + c.startSpinVar * spread(rng_);
    p.rotationDelta = (c.endSpin + c.endSpinVar * spread(rng_) - p.rotation) / p.life;
    const std::uint8_t s[4] = {c.startColor.r, c.startColor.g, c.startColor.b, c.startColor.a};
    const std::uint8_t sv[4] = {c.startColorVar.r, c.startColorVar.g, c.startColorVar.b, c.startColorVar.a};
    const std::uint8_t e[4] = {c.endColor.r, c.endColor.g, c.endColor.b, c.endColor.a};
    const std::uint8_t ev[4] = {c.endColorVar.r, c.endColorVar.g, c.endColorVar.b, c.endColorVar.a};
    for (int i = 0; i < 4; ++i) {
        float start = std::clamp((s[i] + sv[i] * spread(rng_)) / 255.0f, 0.0f, 1.0f);
        float end = std::clamp((e[i] + ev[i] * spread(rng_)) / 255.0f, 0.0f, 1.0f);
        p.color[i] = start;
        p.colorDelta[i] = (end - start) / p.life;
    }
    particles_.push_back(p);
}

void ParticleSystem::update(float dt) {
    if (active_ && config_.emissionRate > 0) {
        double rate = 1.0 / config_.emissionRate;
        emitCounter_ += dt;
        while (emitCounter_ > rate && static_cast<int>(particles_.size()) < config_.maxParticles) {
            emit();
            emitCounter_ -= rate;
        }
        if (static_cast<int>(particles_.size()) >= config_.maxParticles) emitCounter_ = 0;
        elapsed_ += dt;
        if (config_.duration >= 0 && elapsed_ >= config_.duration) stopSystem();
    }
    if (!particles_.empty()) markSceneChanged();
    for (auto& p : particles_) {
        p.life -= dt;
        p.dir += config_.gravity * dt;
        p.pos += p.dir * dt;
        p.size = std::max(0.0f, p.size + p.sizeDelta * dt);
        p.rotation += p.rotationDelta * dt;
        for (int i = 0; i < 4; ++i) p.color[i] = std::clamp(p.color[i] + p.colorDelta[i] * dt, 0.0f, 1.0f);
    }
    std::erase_if(particles_, [](const Particle& p) { return p.life <= 0; });
    if (!active_ && particles_.empty() && autoRemove_) removeFromParentAndCleanup(true);
}

void ParticleSystem::draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) {
    if (!texture_ || particles_.empty()) return;
    Rect src(0, 0, static_cast<float>(texture_->width()), static_cast<float>(texture_->height()));
    for (const auto& p : particles_) {
        if (p.size <= 0) continue;
        float rad = -p.rotation * std::numbers::pi_v<float> / 180.0f;
        float cs = std::cos(rad), sn = std::sin(rad);
        float half = p.size * 0.5f;
        // Centre the quad on the particle, rotated.
        Affine local{cs, sn, -sn, cs, p.pos.x - (cs * half - sn * half), p.pos.y - (sn * half + cs * half)};
        auto channel = [](float v) { return static_cast<std::uint8_t>(std::clamp(v * 255.0f, 0.0f, 255.0f)); };
        Color4B tint{channel(p.color[0]), channel(p.color[1]), channel(p.color[2]),
                     static_cast<std::uint8_t>(channel(p.color[3]) * opacity / 255)};
        renderer.drawTexture(*texture_, src, world * local, {p.size, p.size}, tint, config_.blend);
    }
}

}  // namespace gf
