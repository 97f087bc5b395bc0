// The working-layer pointers of the three modes.
#include "game/base/WorkingLayers.h"

WorkingLayer<LevelModeLayer> gWorkingLayer;
WorkingLayer<ClassicModeLayer> gClassicWorkingLayer;
WorkingLayer<SurvivalModeLayer> gSurviveWorkingLayer;
