/*
 * Checks how Data owns its bytes. copy allocates its own buffer, works even when the source is its
 * own buffer, and leaves the object null on a zero size or null source. fastSet adopts a malloc'd
 * buffer as is, and moves hand that buffer over while leaving the source null.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "tovik/base/Data.h"

namespace tovik {
namespace {

const unsigned char kBytes[] = {1, 2, 3, 4};

TEST(DataTest, CopyOwnsAnIndependentBuffer) {
    Data d;
    EXPECT_TRUE(d.isNull());
    d.copy(kBytes, 4);
    ASSERT_FALSE(d.isNull());
    EXPECT_NE(d.getBytes(), kBytes);
    EXPECT_EQ(d.getSize(), 4);
    EXPECT_EQ(std::memcmp(d.getBytes(), kBytes, 4), 0);

    Data copy(d);
    copy.getBytes()[0] = 9;
    EXPECT_EQ(d.getBytes()[0], 1);

    // The source lies inside the buffer being replaced, so the bytes must be copied before the old
    // buffer is dropped.
    d.copy(d.getBytes() + 1, 2);  // from its own buffer
    EXPECT_EQ(d.getSize(), 2);
    EXPECT_EQ(d.getBytes()[0], 2);
    EXPECT_EQ(d.getBytes()[1], 3);

    d.copy(kBytes, 0);
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(d.getBytes(), nullptr);
    d.copy(nullptr, 10);
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(d.getSize(), 0);
}

TEST(DataTest, FastSetAndMoveTransferOwnership) {
    // Allocated with malloc because fastSet adopts the pointer itself, as the next check shows.
    auto* buffer = static_cast<unsigned char*>(std::malloc(3));
    std::memcpy(buffer, kBytes, 3);
    Data d;
    d.fastSet(buffer, 3);
    EXPECT_EQ(d.getBytes(), buffer);

    Data moved(std::move(d));
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(moved.getBytes(), buffer);

    Data target;
    target.copy(kBytes, 4);  // freed by the move assignment
    // The move frees target's own 4 bytes and takes over the 3-byte buffer.
    target = std::move(moved);
    EXPECT_EQ(target.getBytes(), buffer);
    EXPECT_EQ(target.getSize(), 3);
    EXPECT_TRUE(moved.isNull());
    EXPECT_TRUE(Data::Null.isNull());
}

}  // namespace
}  // namespace tovik
