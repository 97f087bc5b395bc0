// The board records of the level, classic and survival modes.
#include "game/board/BoardParams.h"

#include "game/state/GameManage.h"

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
    p.savedRegion = [] { return GameManage::playerMatrixData.casualMatrix; };
    p.resetSavedRegion = [] { GameManage::resetMatrixData(); };
    p.savedScore = nullptr;  // the level mode's score comes from the profile's running score
    p.setSavedScore = [](int s) { GameManage::setCurScore(s); };
    p.bestScore = [] { return static_cast<int>(GameManage::playerData.casualMaxScore); };
    p.setBestScore = [](int s) { GameManage::setCasualGameMaxScore(s); };
    p.resultMode = 0;
    p.layoutFile = "playscene.ExportJson";
    p.undoEnabled = false;
    return p;
}

BoardParams classic() {
    BoardParams p;
    p.savedRegion = [] { return GameManage::playerMatrixData.classicMatrix; };
    p.resetSavedRegion = [] { GameManage::resetClassicMatrixData(); };
    p.savedScore = [] { return static_cast<int>(GameManage::playerData.classicCurScore); };
    p.setSavedScore = [](int s) { GameManage::setClassicCurScore(s); };
    p.bestScore = [] { return static_cast<int>(GameManage::playerData.classicMaxScore); };
    p.setBestScore = [](int s) { GameManage::setClassicGameMaxScore(s); };
    p.resultMode = 1;
    p.layoutFile = "playscene_classic.ExportJson";
    return p;
}

BoardParams survive() {
    BoardParams p = classic();
    p.savedRegion = [] { return GameManage::playerMatrixData.surviveMatrix; };
    p.resetSavedRegion = [] { GameManage::resetSurviveMatrixData(); };
    p.savedScore = [] { return static_cast<int>(GameManage::playerData.surviveCurScore); };
    p.setSavedScore = [](int s) { GameManage::setSurviveCurScore(s); };
    p.bestScore = [] { return static_cast<int>(GameManage::playerData.surviveMaxScore); };
    p.setBestScore = [](int s) { GameManage::setSurviveGameMaxScore(s); };
    p.resultMode = 2;
    p.stonesInert = true;
    return p;
}

}  // namespace

const BoardParams kCasualBoardParams = casual();
const BoardParams kClassicBoardParams = classic();
const BoardParams kSurviveBoardParams = survive();
