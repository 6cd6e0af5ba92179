/*
 * Tests inflating zlib and gzip streams, and the TKZ container, using streams built here with
 * zlib's own deflate. inflateMemory returns the inflated length and a malloc'd buffer that the
 * caller frees; on failure it returns 0 and sets the output pointer to null. inflateMemoryWithHint
 * also reports the zlib status and takes the size of the first buffer. inflateTKZBuffer returns
 * the declared length or -1, and the enciphered containers it reads are made with
 * applyTKZKeyStream.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tovik/base/ZipUtils.h"

namespace tovik {
namespace {

using Bytes = std::vector<unsigned char>;

// Deflates `input` `repeat` times over into one stream: windowBits 15 gives zlib, 31 gzip.
Bytes deflateStream(const Bytes& input, int windowBits, int repeat = 1) {
    // Zero-initialising the stream leaves zalloc, zfree and opaque null, so zlib uses its default
    // allocator.
    z_stream stream{};
    // Level 9 with memLevel 8. windowBits 15 writes a zlib header and 31 (15 + 16) a gzip header.
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out;
    unsigned char chunk[65536];
    // The same input is fed repeat times and only the last pass finishes the stream, so the output
    // is one stream holding repeat copies. This is how the cap test gets a huge inflated size from
    // a small input.
    for (int i = 0; i < repeat; ++i) {
        stream.next_in = const_cast<unsigned char*>(input.data());
        stream.avail_in = static_cast<uInt>(input.size());
        const int flush = i + 1 == repeat ? Z_FINISH : Z_NO_FLUSH;
        int status;
        // Output drains in 64 KiB chunks. A chunk filled to the end means deflate may have more to
        // give, and on the final pass the loop keeps going until deflate reports the end of the
        // stream.
        do {
            stream.next_out = chunk;
            stream.avail_out = sizeof chunk;
            status = deflate(&stream, flush);
            out.insert(out.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
        } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    }
    deflateEnd(&stream);
    return out;
}

Bytes patternBytes(size_t size) {
    Bytes bytes(size);
    // Byte i is (31·i + i/977) mod 256, so the data varies and any dropped or misplaced chunk
    // breaks the comparison.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>((i * 31 + i / 977) & 0xFF);
    return bytes;
}

// Magic, big-endian type, big-endian version and four zero bytes make up the first 12 bytes. The
// big-endian declared length fills bytes 12 to 15, and the deflate stream starts at byte 16.
Bytes tkzContainer(const char magic[4], uint16_t type, uint16_t version, uint32_t declared, const Bytes& stream) {
    Bytes out(magic, magic + 4);
    for (const int shift : {8, 0}) out.push_back(static_cast<unsigned char>(type >> shift));
    for (const int shift : {8, 0}) out.push_back(static_cast<unsigned char>(version >> shift));
    for (int i = 0; i < 4; ++i) out.push_back(0);
    for (const int shift : {24, 16, 8, 0}) out.push_back(static_cast<unsigned char>(declared >> shift));
    for (const unsigned char byte : stream) out.push_back(byte);
    return out;
}

TEST(ZipUtilsTest, GzipAndZlibStreamsInflateBeyondTheFirstBuffer) {
    // 1 MiB: the 256 KiB first buffer has to double twice.
    const Bytes original = patternBytes(1024 * 1024);
    // Both header forms go through the same call, so inflateMemory has to tell zlib from gzip by
    // itself.
    for (const int windowBits : {15, 31}) {
        const Bytes stream = deflateStream(original, windowBits);
        unsigned char* out = nullptr;
        const ssize_t length = ZipUtils::inflateMemory(stream.data(), static_cast<ssize_t>(stream.size()), &out);
        ASSERT_EQ(length, static_cast<ssize_t>(original.size())) << windowBits;
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::memcmp(out, original.data(), original.size()), 0);
        std::free(out);
    }
}

TEST(ZipUtilsTest, InnerFormReportsStatusAndLength) {
    const Bytes original = patternBytes(5000);
    const Bytes stream = deflateStream(original, 31);
    unsigned char* out = nullptr;
    ssize_t length = -1;
    EXPECT_EQ(ZipUtils::inflateMemoryWithHint(stream.data(), static_cast<ssize_t>(stream.size()), &out, &length, 7),
              Z_OK);
    // A first buffer of only 7 bytes still yields all 5000 bytes, so the hint sets only the
    // starting size.
    EXPECT_EQ(length, 5000);
    std::free(out);

    // A truncated stream stops with room left in the buffer: a buffer error, not more growth.
    out = nullptr;
    // With a 1 MiB first buffer, the output never runs short, so the status can only come from the
    // input ending early.
    EXPECT_EQ(ZipUtils::inflateMemoryWithHint(stream.data(), static_cast<ssize_t>(stream.size() / 2), &out, &length,
                                              1 << 20),
              Z_BUF_ERROR);
    std::free(out);
}

// Every failure case must return 0 and leave out null, so a caller has nothing to free.
TEST(ZipUtilsTest, BadStreamsGiveZeroAndNoBuffer) {
    const Bytes gzip = deflateStream(patternBytes(100000), 31);
    Bytes corrupt = gzip;
    corrupt[corrupt.size() / 2] ^= 0xFF;
    corrupt[corrupt.size() / 2 + 1] ^= 0x55;
    const struct {
        const char* name;
        Bytes input;
    } cases[] = {
        {"truncated gzip", Bytes(gzip.begin(), gzip.begin() + static_cast<long>(gzip.size() / 3))},
        {"corrupt gzip", corrupt},
        {"not compressed", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"empty input", Bytes{}},
        // A complete stream of nothing: no buffer either, so a caller reading 0 leaks nothing.
        {"empty content", deflateStream(Bytes{}, 31)},
    };
    for (const auto& c : cases) {
        // out starts out pointing at itself, a non-null value, so the check below proves the call
        // actually wrote null.
        unsigned char* out = reinterpret_cast<unsigned char*>(&out);  // must be overwritten
        EXPECT_EQ(ZipUtils::inflateMemory(c.input.data(), static_cast<ssize_t>(c.input.size()), &out), 0) << c.name;
        EXPECT_EQ(out, nullptr) << c.name;
    }
}

TEST(ZipUtilsTest, InflationStopsAtTheCap) {
    // A small stream claiming far more than any image: refused once the cap is reached.
    const Bytes zeros(1024 * 1024, 0);
    // Each pass adds 1 MiB of zeros, so kMaxInflatedSize / 1 MiB + 1 passes inflate to more than
    // the cap while the stream itself stays under 1 MiB.
    const Bytes bomb = deflateStream(zeros, 15, static_cast<int>(ZipUtils::kMaxInflatedSize / zeros.size()) + 1);
    ASSERT_LT(bomb.size(), 1024u * 1024u);
    unsigned char* out = nullptr;
    EXPECT_EQ(ZipUtils::inflateMemory(bomb.data(), static_cast<ssize_t>(bomb.size()), &out), 0);
    EXPECT_EQ(out, nullptr);
}

// A TKZ buffer needs at least 16 bytes and accepts '!' or 'p' as its fourth signature byte. A gzip
// buffer needs the two bytes 1F 8B, and a null pointer is rejected.
TEST(ZipUtilsTest, RecognisesContainersByTheirSignatures) {
    Bytes tkz(16, 0);
    std::memcpy(tkz.data(), "TKZ!", 4);
    EXPECT_TRUE(ZipUtils::isTKZBuffer(tkz.data(), 16));
    EXPECT_FALSE(ZipUtils::isTKZBuffer(tkz.data(), 15));
    tkz[3] = 'p';
    EXPECT_TRUE(ZipUtils::isTKZBuffer(tkz.data(), 16));
    tkz[3] = 'x';
    EXPECT_FALSE(ZipUtils::isTKZBuffer(tkz.data(), 16));

    const unsigned char gzip[] = {0x1F, 0x8B};
    EXPECT_TRUE(ZipUtils::isGZipBuffer(gzip, 2));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(gzip, 1));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(nullptr, 2));
}

TEST(ZipUtilsTest, PlainTKZInflatesToItsDeclaredLength) {
    const Bytes original = patternBytes(3000);
    const Bytes stream = deflateStream(original, 15);
    // With compression type 0 and the plain signature, versions 0, 1 and 2 are all accepted.
    for (const uint16_t version : {0, 1, 2}) {
        const Bytes container = tkzContainer("TKZ!", 0, version, 3000, stream);
        unsigned char* out = nullptr;
        ASSERT_EQ(ZipUtils::inflateTKZBuffer(container.data(), static_cast<ssize_t>(container.size()), &out), 3000);
        EXPECT_EQ(std::memcmp(out, original.data(), original.size()), 0);
        std::free(out);
    }
}

TEST(ZipUtilsTest, TKZWithABadHeaderOrStreamFails) {
    const Bytes original = patternBytes(3000);
    const Bytes stream = deflateStream(original, 15);
    Bytes corrupt = stream;
    // Byte 10 lies inside the deflate data, past the two-byte zlib header.
    corrupt[10] ^= 0xFF;
    const struct {
        const char* name;
        Bytes container;
    } cases[] = {
        {"version 3", tkzContainer("TKZ!", 0, 3, 3000, stream)},
        {"compression type 1", tkzContainer("TKZ!", 1, 0, 3000, stream)},
        {"enciphered, version 1", tkzContainer("TKZp", 0, 1, 3000, stream)},
        {"unpacks to more than declared", tkzContainer("TKZ!", 0, 0, 2999, stream)},
        {"corrupt stream", tkzContainer("TKZ!", 0, 0, 3000, corrupt)},
        {"no stream", tkzContainer("TKZ!", 0, 0, 3000, Bytes{})},
        // More than any deflate stream of this size could hold: refused before allocating.
        {"impossible length", tkzContainer("TKZ!", 0, 0, 0xFFFFFFF0u, stream)},
    };
    // Each bad container must give -1 and leave out null. Declaring 2999 bytes for a 3000-byte
    // stream counts as too much output.
    for (const auto& c : cases) {
        unsigned char* out = reinterpret_cast<unsigned char*>(&out);
        EXPECT_EQ(ZipUtils::inflateTKZBuffer(c.container.data(), static_cast<ssize_t>(c.container.size()), &out), -1)
            << c.name;
        EXPECT_EQ(out, nullptr) << c.name;
    }
}

// A stream that inflates short of the declared length is accepted, and the tail is zero-filled:
// 1000 inflated bytes plus 200 zero bytes here.
TEST(ZipUtilsTest, TKZShorterThanDeclaredKeepsTheDeclaredLengthZeroFilled) {
    const Bytes original = patternBytes(1000);
    const Bytes container = tkzContainer("TKZ!", 0, 1, 1200, deflateStream(original, 15));
    unsigned char* out = nullptr;
    ASSERT_EQ(ZipUtils::inflateTKZBuffer(container.data(), static_cast<ssize_t>(container.size()), &out), 1200);
    EXPECT_EQ(std::memcmp(out, original.data(), original.size()), 0);
    EXPECT_EQ(Bytes(out + 1000, out + 1200), Bytes(200, 0));
    std::free(out);
}

TEST(ZipUtilsTest, EncipheredTKZIsDecipheredWithoutTouchingTheInput) {
    const Bytes original = patternBytes(6000);
    Bytes container = tkzContainer("TKZp", 0, 0, 6000, deflateStream(original, 15));
    // Enciphering in place from byte 12 covers the declared length as well as the stream; the 'p'
    // signature tells inflateTKZBuffer to decipher.
    ZipUtils::applyTKZKeyStream(container.data() + 12, static_cast<ssize_t>(container.size()) - 12);
    const Bytes enciphered = container;

    unsigned char* out = nullptr;
    ASSERT_EQ(ZipUtils::inflateTKZBuffer(container.data(), static_cast<ssize_t>(container.size()), &out), 6000);
    EXPECT_EQ(std::memcmp(out, original.data(), original.size()), 0);
    std::free(out);
    // Deciphering must not write back into the caller's buffer.
    EXPECT_EQ(container, enciphered);

    // Read without deciphering, the same container is garbage.
    container[3] = '!';
    out = nullptr;
    EXPECT_EQ(ZipUtils::inflateTKZBuffer(container.data(), static_cast<ssize_t>(container.size()), &out), -1);
}

}  // namespace
}  // namespace tovik
