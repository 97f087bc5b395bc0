// The environment record: the shared services the game reaches through `gEnv`, filled once at
// launch and never changed afterwards.
#pragma once

namespace gf {
class Audio;
class SettingsStore;
}  // namespace gf

class GameElementPool;

struct GameEnv {
    gf::Audio* audioEngine = nullptr;           // the engine's audio player (not owned)
    gf::SettingsStore* settingsStore = nullptr;  // the engine's settings store (not owned)
    GameElementPool* elementPool = nullptr;      // the one pool, made at launch, never freed
};

extern GameEnv gEnvObj;
// Points at gEnvObj for the life of the process.
extern GameEnv* const gEnv;

// Makes the one element pool at launch (AppDelegate, launch step 9); defined beside the pool in
// game/board/GameElementPool.cpp.
GameElementPool* createElementPool();

// Tests only: empties the record (the services it pointed at belong to a finished test). The
// pool is not freed here; a test that made one frees it first.
void resetGameEnvForTests();
