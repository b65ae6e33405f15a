// Copying of the short pieces that result texts are made of. A library memcpy call costs more
// than the copy itself for a few characters, so pieces of up to 16 characters are moved with
// two overlapping fixed-size copies, which the compiler turns into plain loads and stores.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace vq {

// Copies `piece` to `destination` and returns the position after it.
inline char* CopyPiece(char* destination, std::string_view piece) {
    const char* source = piece.data();
    const std::size_t size = piece.size();
    if (size > 16) {
        std::memcpy(destination, source, size);
    } else if (size >= 8) {
        std::memcpy(destination, source, 8);
        std::memcpy(destination + size - 8, source + size - 8, 8);
    } else if (size >= 4) {
        std::memcpy(destination, source, 4);
        std::memcpy(destination + size - 4, source + size - 4, 4);
    } else {
        for (std::size_t index = 0; index < size; ++index) {
            destination[index] = source[index];
        }
    }
    return destination + size;
}

} // namespace vq
