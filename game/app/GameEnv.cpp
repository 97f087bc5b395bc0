// The environment record.
#include "game/app/GameEnv.h"

GameEnv gEnvObj;
GameEnv* const gEnv = &gEnvObj;

void resetGameEnvForTests() { gEnvObj = GameEnv{}; }
