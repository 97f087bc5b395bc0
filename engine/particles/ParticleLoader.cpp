// Reading particle files: a property-list dict of emitter settings (content/README.md).
#include <cmath>
#include <cstdio>
#include <set>

#include "engine/assets/FileSystem.h"
#include "engine/assets/PropertyList.h"
#include "engine/particles/ParticleSystem.h"

namespace gf {

namespace {

struct Field {
    const char* key;
    bool required;
    double min, max;
    float ParticleConfig::*target;
};

// Every number setting, with its allowed range.
const Field kNumbers[] = {
    {"duration", true, -1, 3600, &ParticleConfig::duration},
    {"emissionRate", true, 0, 100000, &ParticleConfig::emissionRate},
    {"life", true, 0, 3600, &ParticleConfig::life},
    {"lifeVariance", false, 0, 3600, &ParticleConfig::lifeVar},
    {"speed", false, -100000, 100000, &ParticleConfig::speed},
    {"speedVariance", false, 0, 100000, &ParticleConfig::speedVar},
    {"angle", false, -3600, 3600, &ParticleConfig::angle},
    {"angleVariance", false, 0, 3600, &ParticleConfig::angleVar},
    {"startSize", true, 0, 10000, &ParticleConfig::startSize},
    {"startSizeVariance", false, 0, 10000, &ParticleConfig::startSizeVar},
    {"endSize", true, 0, 10000, &ParticleConfig::endSize},
    {"endSizeVariance", false, 0, 10000, &ParticleConfig::endSizeVar},
    {"startSpin", false, -100000, 100000, &ParticleConfig::startSpin},
    {"startSpinVariance", false, 0, 100000, &ParticleConfig::startSpinVar},
    {"endSpin", false, -100000, 100000, &ParticleConfig::endSpin},
    {"endSpinVariance", false, 0, 100000, &ParticleConfig::endSpinVar},
};

struct VecField {
    const char* key;
    Vec2 ParticleConfig::*target;
    double limit;
};
const VecField kVectors[] = {
    {"gravity", &ParticleConfig::gravity, 100000},
    {"sourceVariance", &ParticleConfig::sourcePosVar, 100000},
};

struct ColorField {
    const char* key;
    bool required;
    Color4B ParticleConfig::*target;
};
const ColorField kColors[] = {
    {"startColor", true, &ParticleConfig::startColor},
    {"startColorVariance", false, &ParticleConfig::startColorVar},
    {"endColor", true, &ParticleConfig::endColor},
    {"endColorVariance", false, &ParticleConfig::endColorVar},
};

std::string fmt(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// An array of `n` numbers.
bool numbers(const PlistValue& v, std::size_t n, double* out) {
    if (!v.isArray() || v.items().size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!v.items()[i].isNumber()) return false;
        out[i] = v.items()[i].number();
    }
    return true;
}

}  // namespace

bool parseParticleConfig(const std::string& bytes, const std::string& fileName, ParticleConfig& out,
                         std::string& error) {
    PlistValue root;
    if (!parsePropertyList(bytes, fileName, root, error)) return false;
    auto fail = [&](const std::string& what) {
        error = fileName + ": " + what;
        return false;
    };
    if (!root.isDict()) return fail("the property list is not a dict");

    std::set<std::string> known = {"format", "texture", "maxParticles", "blend"};
    for (const auto& f : kNumbers) known.insert(f.key);
    for (const auto& f : kVectors) known.insert(f.key);
    for (const auto& f : kColors) known.insert(f.key);
    for (const auto& [key, v] : root.entries())
        if (!known.count(key)) return fail("unknown setting \"" + key + "\"");

    const PlistValue* format = root.find("format");
    if (!format) return fail("missing \"format\"");
    if (!format->isInteger()) return fail("\"format\" is not an integer");
    if (format->integer() != 1)
        return fail("unsupported particle format " + std::to_string(format->integer()) + " (1 is known)");

    ParticleConfig c;
    const PlistValue* texture = root.find("texture");
    if (!texture) return fail("missing \"texture\"");
    if (!texture->isString() || texture->string().empty() || texture->string().size() > 256)
        return fail("\"texture\" is not a file name");
    c.textureFile = texture->string();

    const PlistValue* maxCount = root.find("maxParticles");
    if (!maxCount) return fail("missing \"maxParticles\"");
    if (!maxCount->isInteger()) return fail("\"maxParticles\" is not an integer");
    if (maxCount->integer() < 1 || maxCount->integer() > 10000) return fail("\"maxParticles\" must be 1 to 10000");
    c.maxParticles = static_cast<int>(maxCount->integer());

    for (const auto& f : kNumbers) {
        const PlistValue* v = root.find(f.key);
        if (!v) {
            if (f.required) return fail(std::string("missing \"") + f.key + "\"");
            continue;
        }
        if (!v->isNumber()) return fail(std::string("\"") + f.key + "\" is not a number");
        double d = v->number();
        if (!(d >= f.min && d <= f.max))
            return fail(std::string("\"") + f.key + "\" must be " + fmt(f.min) + " to " + fmt(f.max));
        c.*(f.target) = static_cast<float>(d);
    }
    if (c.duration < 0 && c.duration != -1) return fail("\"duration\" must be -1 (for ever) or 0 or more");

    for (const auto& f : kVectors) {
        const PlistValue* v = root.find(f.key);
        if (!v) continue;
        double xy[2];
        if (!numbers(*v, 2, xy)) return fail(std::string("\"") + f.key + "\" is not an array of two numbers");
        if (std::fabs(xy[0]) > f.limit || std::fabs(xy[1]) > f.limit)
            return fail(std::string("\"") + f.key + "\" is out of range");
        c.*(f.target) = {static_cast<float>(xy[0]), static_cast<float>(xy[1])};
    }

    for (const auto& f : kColors) {
        const PlistValue* v = root.find(f.key);
        if (!v) {
            if (f.required) return fail(std::string("missing \"") + f.key + "\"");
            continue;
        }
        double rgba[4];
        if (!numbers(*v, 4, rgba))
            return fail(std::string("\"") + f.key + "\" is not an array of four numbers (red, green, blue, alpha)");
        for (double ch : rgba)
            if (!(ch >= 0 && ch <= 255)) return fail(std::string("\"") + f.key + "\" has a channel outside 0 to 255");
        auto b = [](double ch) { return static_cast<std::uint8_t>(std::lround(ch)); };
        c.*(f.target) = {b(rgba[0]), b(rgba[1]), b(rgba[2]), b(rgba[3])};
    }

    if (const PlistValue* blend = root.find("blend")) {
        if (!blend->isString() || (blend->string() != "additive" && blend->string() != "normal"))
            return fail("\"blend\" must be \"additive\" or \"normal\"");
        c.blend = blend->string() == "additive" ? BlendMode::Additive : BlendMode::Normal;
    } else {
        return fail("missing \"blend\"");
    }
    out = c;
    return true;
}

bool loadParticleConfig(const std::string& file, ParticleConfig& out, std::string& error) {
    auto bytes = FileSystem::readFile(file);
    if (!bytes) {
        error = file + ": file not found";
        return false;
    }
    return parseParticleConfig(*bytes, file, out, error);
}

}  // namespace gf
