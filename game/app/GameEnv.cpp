// The environment record and the weak default of the pool factory.
#include "game/app/GameEnv.h"

GameEnv gEnvObj;
GameEnv* const gEnv = &gEnvObj;

__attribute__((weak)) GameElementPool* createElementPool() { return nullptr; }

void resetGameEnvForTests() { gEnvObj = GameEnv{}; }
