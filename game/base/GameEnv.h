// The environment record: the shared services the game reaches through `gEnv`, filled once at
// launch and never changed afterwards.
#pragma once

namespace gf {
class Audio;
class SettingsStore;
}  // namespace gf

class TileSpritePool;

struct GameEnv {
    gf::Audio* audioEngine = nullptr;           // the engine's audio player (not owned)
    gf::SettingsStore* settingsStore = nullptr;  // the engine's settings store (not owned)
    TileSpritePool* elementPool = nullptr;      // the one pool, made at launch, never freed
};

extern GameEnv gEnvObj;
// Points at gEnvObj for the life of the process: a constant, never null, so nothing checks it.
inline constexpr GameEnv* gEnv = &gEnvObj;

// The audio player and the settings store of the game: the record's, or before launch has
// filled it (the profile is loaded first) the engine's own, which launch then puts in the
// record. Null only without an engine.
gf::Audio* gameAudio();
gf::SettingsStore* gameSettings();

// Tests only: empties the record (the services it pointed at belong to a finished test). The
// pool is not freed here; a test that made one frees it first.
void resetGameEnvForTests();
