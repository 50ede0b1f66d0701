// The ring in which the variant reader and the alignment reader keep the records they return.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <utility>
#include <vector>

#include "framework/Error.h"
#include "framework/hts_handles.h"

namespace tessary {

/// `Owner` is `BamRecord` or `BcfRecord`, and `Create` makes an empty record of that kind.
///
/// A reader decodes into a spare record, and only an accepted one changes places with a slot of
/// the ring. So neither a rejected record nor the end of the input disturbs what is buffered, and
/// once the records have grown to their size nothing is allocated.
template <class Owner, auto Create>
class RecordRing {
public:
    using Record = typename Owner::element_type;

    /// The newest record: an empty one before the first read, null in a ring without slots.
    Record* cursor() const { return records.empty() ? nullptr : records[cur].get(); }

    /// Buffered record `i`, counted from the oldest.
    Record* buffered(int32_t i) const {
        const int32_t slot = cur - n_buffered + 1 + i;
        return records[slot < 0 ? slot + size() : slot].get();
    }

    std::vector<Owner> records;
    int32_t cur = -1;               // slot of the newest record
    int32_t n_buffered = 0;         // records returned, and neither dropped nor overwritten since
    bool unlimited_buffer = false;  // a full ring grows instead of overwriting its oldest record

protected:
    /// Where the next record is to be decoded.
    Record* spare() const { return spare_.get(); }

    /// Makes the spare record the newest one and returns it.
    Record* accept_spare() {
        if (records.empty() || (unlimited_buffer && n_buffered == size())) {
            put_oldest_first();
            records.push_back(new_record());
        }
        cur = cur + 1 == size() ? 0 : cur + 1;
        n_buffered = std::min(n_buffered + 1, size());
        records[cur].swap(spare_);
        return records[cur].get();
    }

    /// Makes `record` the newest one, leaving the spare record in its place, and returns it.
    Record* accept(Owner& record) {
        record.swap(spare_);
        return accept_spare();
    }

    /// A record to decode into that the ring does not hold.
    static Owner new_record() { return Owner(allocated(Create())); }

    /// Keeps the newest records that fit. Size 0 keeps none and makes the ring unlimited.
    void resize_ring(int32_t new_size, const char* caller) {
        assert(new_size >= 0);
        if (new_size == 0 && cur + 1 != size())
            error(
                "[E:%s:%d %s] Cannot set buffer size to be unlimited during limited buffer access "
                "access %d %d",
                TESSARY_HERE, caller, cur, size());
        unlimited_buffer |= new_size == 0;
        if (new_size == size()) return;

        put_oldest_first();
        std::ranges::reverse(records);
        while (size() < new_size) records.push_back(new_record());
        records.resize(new_size);
        std::ranges::reverse(records);
        cur = new_size - 1;
        n_buffered = std::min(n_buffered, new_size);
    }

    /// Drops the oldest buffered records for as long as they satisfy the test; returns how many.
    template <class Test>
    int32_t drop_oldest_while(Test is_done_with) {
        const int32_t before = n_buffered;
        while (n_buffered > 0 && is_done_with(*buffered(0))) --n_buffered;
        return before - n_buffered;
    }

private:
    int32_t size() const { return static_cast<int32_t>(records.size()); }

    void put_oldest_first() {
        std::rotate(records.begin(), records.begin() + (cur + 1), records.end());
        cur = size() - 1;
    }

    Owner spare_ = new_record();
};

}  // namespace tessary
