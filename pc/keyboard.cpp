#include "pc/keyboard.h"

namespace keys {

bool Buffer::push(Key k)
{
    if (count_ == capacity)
        return false;
    slots_[(head_ + count_) % capacity] = k;
    ++count_;
    return true;
}

std::optional<Key> Buffer::pop()
{
    if (count_ == 0)
        return std::nullopt;
    Key k = slots_[head_];
    head_ = (head_ + 1) % capacity;
    --count_;
    return k;
}

}  // namespace keys
