/*
 * Splits a rectangle into block copies that end at tile borders, keeping the pattern fixed to the
 * coordinate origin.
 */
#include "toolkit/skin_math.h"

#include <algorithm>

namespace lumivex {

std::vector<TileBlit> tilePlan(int left, int top, int right, int bottom, int tileWidth, int tileHeight) {
  std::vector<TileBlit> blits;
  if (tileWidth <= 0 || tileHeight <= 0 || right <= left || bottom <= top) return blits;
  for (int y = top; y < bottom;) {
    const int sourceY = wrap(y, tileHeight);
    const int rows = std::min(tileHeight - sourceY, bottom - y);
    for (int x = left; x < right;) {
      const int sourceX = wrap(x, tileWidth);
      // For a tile 10 wide, the span 7 to 25 becomes copies of 3, 10 and 5 columns.
      const int columns = std::min(tileWidth - sourceX, right - x);
      blits.push_back({x, y, columns, rows, sourceX, sourceY});
      x += columns;
    }
    y += rows;
  }
  return blits;
}

}  // namespace lumivex
