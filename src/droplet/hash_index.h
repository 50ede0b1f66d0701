// Finds items that live in somebody else's array. It is consulted for every read, where the
// standard hash containers would cost an allocation per item and several cache misses per lookup.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tessary {

/// Maps a hash to the position of an item. The caller says which position holds the item it
/// means, through `is_item(position)`.
class HashIndex {
public:
    static constexpr int32_t kAbsent = -1;

    template <class IsItem>
    int32_t find(uint32_t hash, IsItem is_item) const {
        return slots_[slot_of(hash, is_item)].position;
    }

    /// The position of the item; `new_position` when it was absent, which is now its place.
    template <class IsItem>
    int32_t find_or_add(uint32_t hash, IsItem is_item, size_t new_position) {
        Slot& slot = slots_[slot_of(hash, is_item)];
        if (slot.position != kAbsent) return slot.position;
        if (new_position > INT32_MAX) throw std::length_error("Too many distinct items to index");
        slot = {hash, static_cast<int32_t>(new_position)};
        if (++size_ > slots_.size() / 2) grow();
        return static_cast<int32_t>(new_position);
    }

    /// Forgets every item and keeps room for `expected` of them.
    void reset(size_t expected) {
        size_t count = kFewestSlots;
        while (count < 2 * expected) count *= 2;
        slots_ = std::vector<Slot>(count);
        size_ = 0;
    }

private:
    static constexpr size_t kFewestSlots = 16;

    struct Slot {
        uint32_t hash = 0;
        int32_t position = kAbsent;
    };

    /// The slot of the item, or the free one where it belongs.
    template <class IsItem>
    size_t slot_of(uint32_t hash, IsItem is_item) const {
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.position == kAbsent || (slot.hash == hash && is_item(slot.position))) return i;
        }
    }

    void grow() {
        for (const Slot& slot : std::exchange(slots_, std::vector<Slot>(2 * slots_.size())))
            if (slot.position != kAbsent)
                slots_[slot_of(slot.hash, [](int32_t) { return false; })] = slot;
    }

    std::vector<Slot> slots_ = std::vector<Slot>(kFewestSlots);  // a power of two, half empty
    size_t size_ = 0;
};

}  // namespace tessary
