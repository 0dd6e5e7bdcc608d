#pragma once
// Helpers the source list's two halves share (the tree in SourceListTree.cpp, its row decisions
// in SourceListTreeInput.cpp).

#include <cstddef>

namespace sourcelist {

// Whether index names an existing element of a list of count elements.
inline bool validPosition(int index, std::size_t count)
{
    return index >= 0 && std::size_t(index) < count;
}

} // namespace sourcelist
