// The saved-board record.
#include "game/state/MatrixData.h"

#include <algorithm>
#include <iterator>

MatrixData::MatrixData() {
    std::fill(std::begin(casualMatrix), std::end(casualMatrix), -1);
    std::fill(std::begin(classicMatrix), std::end(classicMatrix), -1);
    std::fill(std::begin(surviveMatrix), std::end(surviveMatrix), -1);
}
