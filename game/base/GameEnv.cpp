// The environment record.
#include "game/base/GameEnv.h"

#include "engine/core/Engine.h"

GameEnv gEnvObj;

gf::Audio* gameAudio() {
    if (gEnv->audioEngine) return gEnv->audioEngine;
    if (gf::Engine* e = gf::Engine::get()) return e->getAudio();
    return nullptr;
}

gf::SettingsStore* gameSettings() {
    if (gEnv->settingsStore) return gEnv->settingsStore;
    if (gf::Engine* e = gf::Engine::get()) return e->getSettingsStore();
    return nullptr;
}

void resetGameEnvForTests() { gEnvObj = GameEnv{}; }
