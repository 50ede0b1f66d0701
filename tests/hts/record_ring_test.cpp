/*
 * Runs a record ring beside a std::deque that is kept to the same limit, then looks at the slots
 * themselves around each change of size. A record is known by the position written into it, which
 * is read back through the cursor, the buffered records or the raw slots. This shows both the
 * order of the queue and where the records lie.
 */
#include "hts/record_ring.h"

#include <deque>
#include <random>

#include "support/support.h"

namespace tessary {
namespace {

/// A ring whose records are told apart by their position.
struct Ring : RecordRing<BamRecord, bam_init1> {
    // The position goes into the spare record first, because accept_spare() is what turns it into
    // the newest one.
    void push(int64_t pos) {
        spare()->core.pos = pos;
        accept_spare();
    }
    void resize(int32_t size) { resize_ring(size, "resize"); }
    int32_t drop_before(int64_t pos) {
        return drop_oldest_while([pos](const bam1_t& record) { return record.core.pos < pos; });
    }
    std::vector<int64_t> slots() const {
        std::vector<int64_t> positions;
        for (const BamRecord& record : records) positions.push_back(record->core.pos);
        return positions;
    }
};

TEST(RecordRing, BehavesLikeAQueueAndGrowsOnlyToTheLargestWindow) {
    for (const size_t limit : {0, 1, 3}) {
        std::mt19937 random(limit);
        Ring ring;
        ring.resize(limit);
        std::deque<int64_t> queue;
        size_t largest = 0;
        for (int64_t pos = 1; pos < 500; ++pos) {
            ring.push(pos);
            queue.push_back(pos);
            if (limit > 0 && queue.size() > limit) queue.pop_front();
            largest = std::max(largest, queue.size());

            // Lies between pos - pos / 10 and pos + 1, so for pos 100 between 90 and 101. The
            // upper end drops every record, and the cursor must give the newest one even then.
            const int64_t keep_from = pos + 1 - random() % (pos / 10 + 2);
            const size_t dropped = std::erase_if(queue, [&](int64_t p) { return p < keep_from; });
            ASSERT_EQ(ring.drop_before(keep_from), dropped);
            ASSERT_EQ(ring.n_buffered, queue.size());
            for (size_t i = 0; i < queue.size(); ++i)
                ASSERT_EQ(ring.buffered(i)->core.pos, queue[i]);
            ASSERT_EQ(ring.cursor()->core.pos, pos);
        }
        EXPECT_EQ(ring.records.size(), std::max(largest, limit));
    }
}

TEST(RecordRing, ResizingKeepsTheNewestRecords) {
    Ring ring;
    ring.resize(1);
    ring.push(1);
    ring.resize(3);
    // The kept record moves to the last slot, behind two fresh records whose position is 0.
    EXPECT_THAT(ring.slots(), ElementsAre(0, 0, 1));
    EXPECT_EQ(ring.cur, 2);

    ring.push(2);
    // Refused while a ring of three holds the records 1 and 2; on the full ring of two below, the
    // same call goes through.
    EXPECT_THAT(fatal_message([&] { ring.resize(0); }),
                HasSubstr("unlimited during limited buffer access access 0 3"));
    ring.push(3);
    ring.resize(2);
    EXPECT_THAT(ring.slots(), ElementsAre(2, 3));
    EXPECT_EQ(ring.n_buffered, 2);

    ring.resize(0);
    EXPECT_TRUE(ring.unlimited_buffer);
    EXPECT_EQ(ring.cursor(), nullptr);
}

}  // namespace
}  // namespace tessary
