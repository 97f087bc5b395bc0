// The working-layer pointers of the three modes.
#include "game/base/WorkingLayers.h"

WorkingLayer<GameLayer_Casual> gWorkingLayer;
WorkingLayer<GameLayer_Classic> gClassicWorkingLayer;
WorkingLayer<GameLayer_Survive> gSurviveWorkingLayer;
