// The game's entry into the application's life: launch, going to the background and coming back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/core/Engine.h"

class AppDelegate : public gf::ApplicationDelegate {
public:
    AppDelegate();
    ~AppDelegate() override;

    // Seeds the random generator, fixes the design canvas and its policy,
    // the frame interval and the search paths, loads the profile, fills gEnvObj and runs the
    // first scene. Always returns true.
    bool applicationDidFinishLaunching() override;
    // Stops the frame loop, pauses the music and saves the board of a mode being played.
    void applicationDidEnterBackground() override;
    // Starts the frame loop again; the music resumes only when it is switched on.
    void applicationWillEnterForeground() override;

    // A seed the host fixed (--seed, tests); without one launch seeds with the time in seconds.
    static inline std::optional<std::uint32_t> fixedSeed;
    // Makes the layer of the first scene; null (or a layer whose init failed) leaves the first
    // scene empty. The loading screen (defaultFirstLayer) unless a host or a test sets another.
    static std::function<gf::Layer*()> firstLayerFactory;
    // A new loading screen, or null when it fails to initialise.
    static gf::Layer* defaultFirstLayer();
};

// The process-wide owner of the delegate the native load hook makes.
std::unique_ptr<AppDelegate>& appDelegateOwner();
