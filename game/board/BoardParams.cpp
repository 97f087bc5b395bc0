// The board records of the level, classic and survival modes.
#include "game/board/BoardParams.h"

#include "game/state/Profile.h"

namespace {

BoardParams casual() {
    BoardParams p;
    p.colCount = 10;
    p.rowCount = 10;
    p.pitch = 62.0f;
    p.halfPitch = 31.0f;
    p.tileScale = 0.89f;
    p.gridScale = 1.0f;
    p.headerHeight = 185.0f;
    p.barHeight = 160.0f;
    p.savedRegion = [] { return Profile::playerMatrixData.casualMatrix; };
    p.resetSavedRegion = [] { Profile::resetMatrixData(); };
    p.savedScore = nullptr;  // the level mode's score comes from the profile's running score
    p.setSavedScore = [](int s) { Profile::setCurScore(s); };
    p.bestScore = [] { return static_cast<int>(Profile::playerData.casualMaxScore); };
    p.setBestScore = [](int s) { Profile::setCasualGameMaxScore(s); };
    p.resultMode = 0;
    p.layoutFile = "playscene.ExportJson";
    return p;
}

BoardParams classic() {
    BoardParams p;
    p.savedRegion = [] { return Profile::playerMatrixData.classicMatrix; };
    p.resetSavedRegion = [] { Profile::resetClassicMatrixData(); };
    p.savedScore = [] { return static_cast<int>(Profile::playerData.classicCurScore); };
    p.setSavedScore = [](int s) { Profile::setClassicCurScore(s); };
    p.bestScore = [] { return static_cast<int>(Profile::playerData.classicMaxScore); };
    p.setBestScore = [](int s) { Profile::setClassicGameMaxScore(s); };
    p.resultMode = 1;
    p.layoutFile = "playscene_classic.ExportJson";
    return p;
}

BoardParams survive() {
    BoardParams p = classic();
    p.savedRegion = [] { return Profile::playerMatrixData.surviveMatrix; };
    p.resetSavedRegion = [] { Profile::resetSurviveMatrixData(); };
    p.savedScore = [] { return static_cast<int>(Profile::playerData.surviveCurScore); };
    p.setSavedScore = [](int s) { Profile::setSurviveCurScore(s); };
    p.bestScore = [] { return static_cast<int>(Profile::playerData.surviveMaxScore); };
    p.setBestScore = [](int s) { Profile::setSurviveGameMaxScore(s); };
    p.resultMode = 2;
    return p;
}

}  // namespace

const BoardParams kCasualBoardParams = casual();
const BoardParams kClassicBoardParams = classic();
const BoardParams kSurviveBoardParams = survive();
