// The keyboard buffer of the PC's BIOS.
#pragma once

#include <array>
#include <optional>

#include "screen/keys.h"

namespace keys {

// The BIOS type-ahead buffer: fifteen keystrokes; a key pressed while it is
// full is lost.
class Buffer {
public:
    static constexpr int capacity = 15;
    bool push(Key k);
    std::optional<Key> pop();
    bool empty() const { return count_ == 0; }
    int size() const { return count_; }

private:
    std::array<Key, capacity> slots_{};
    int head_ = 0;
    int count_ = 0;
};

}  // namespace keys
