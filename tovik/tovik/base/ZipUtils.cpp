#include "tovik/base/ZipUtils.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace tovik {

namespace {

constexpr ssize_t kDefaultInflateHint = 256 * 1024;
constexpr ssize_t kTKZHeaderSize = 16;
constexpr ssize_t kTKZCipheredOffset = 12;
// Deflate can't expand its input by more than 1032 to 1 (a 258-byte match in two bits), so a
// declared length beyond that is a lie and is refused before anything is allocated.
constexpr ssize_t kMaxDeflateRatio = 1032;

// Window bits 15 + 32: zlib recognises a zlib or a gzip header by itself.
constexpr int kWindowBitsAutoHeader = 15 + 32;

constexpr int kKeyStreamWords = 1024;

// The "TKZp" cipher state. Nothing in the program supplies key parts, so they stay zero; the key
// stream derived from them is built once, on first use.
uint32_t s_keyParts[4] = {0, 0, 0, 0};
uint32_t s_keyStream[kKeyStreamWords];
std::once_flag s_keyStreamBuilt;

void buildKeyStream() {
    for (uint32_t i = 0; i < kKeyStreamWords; ++i) {
        // A 32-bit mixing function over the key part and the word's index: every word of the
        // stream depends on its position, so no two blocks of the payload share a mask.
        uint32_t x = s_keyParts[i & 3] + (i + 1) * 0x9E3779B9u;
        x ^= x >> 16;
        x *= 0x85EBCA6Bu;
        x ^= x >> 13;
        x *= 0xC2B2AE35u;
        x ^= x >> 16;
        s_keyStream[i] = x ^ s_keyParts[(i + 1) & 3];
    }
}

uint16_t readBigEndian16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

uint32_t readBigEndian32(const unsigned char* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

}  // namespace

bool ZipUtils::isGZipBuffer(const unsigned char* buffer, ssize_t length) {
    return buffer != nullptr && length >= 2 && buffer[0] == 0x1F && buffer[1] == 0x8B;
}

bool ZipUtils::isTKZBuffer(const unsigned char* buffer, ssize_t length) {
    return buffer != nullptr && length >= kTKZHeaderSize && std::memcmp(buffer, "TKZ", 3) == 0 &&
           (buffer[3] == '!' || buffer[3] == 'p');
}

ssize_t ZipUtils::inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out) {
    return inflateMemoryWithHint(in, inLength, out, kDefaultInflateHint);
}

ssize_t ZipUtils::inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                        ssize_t outLengthHint) {
    if (out == nullptr) return 0;
    ssize_t outLength = 0;
    const int status = inflateMemoryWithHint(in, inLength, out, &outLength, outLengthHint);
    // An empty result is reported like a failure, with no buffer: a caller reading 0 as
    // "nothing" must not be left holding memory to free.
    if (status != Z_OK || outLength == 0) {
        std::free(*out);
        *out = nullptr;
        return 0;
    }
    return outLength;
}

int ZipUtils::inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                    ssize_t* outLength, ssize_t outLengthHint) {
    if (out == nullptr || outLength == nullptr) return Z_STREAM_ERROR;
    *out = nullptr;
    *outLength = 0;
    if (in == nullptr || inLength < 0 || static_cast<size_t>(inLength) > UINT_MAX) return Z_STREAM_ERROR;

    // A hint of 0 would never grow by doubling.
    ssize_t bufferSize = std::clamp<ssize_t>(outLengthHint, 1, kMaxInflatedSize);
    auto* buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(bufferSize)));
    if (buffer == nullptr) return Z_MEM_ERROR;
    *out = buffer;

    z_stream stream{};
    stream.next_in = const_cast<unsigned char*>(in);
    stream.avail_in = static_cast<uInt>(inLength);
    stream.next_out = buffer;
    stream.avail_out = static_cast<uInt>(bufferSize);
    int status = inflateInit2(&stream, kWindowBitsAutoHeader);
    if (status != Z_OK) return status;

    for (;;) {
        status = inflate(&stream, Z_NO_FLUSH);
        switch (status) {
            case Z_STREAM_END:
                *outLength = bufferSize - static_cast<ssize_t>(stream.avail_out);
                inflateEnd(&stream);
                return Z_OK;
            case Z_NEED_DICT:
                inflateEnd(&stream);
                return Z_DATA_ERROR;
            case Z_DATA_ERROR:
            case Z_MEM_ERROR:
            case Z_STREAM_ERROR:
                inflateEnd(&stream);
                return status;
            default:
                break;
        }
        if (stream.avail_out != 0) {
            // The input ended before the stream did: no further progress is possible.
            inflateEnd(&stream);
            return Z_BUF_ERROR;
        }
        if (bufferSize >= kMaxInflatedSize) {
            inflateEnd(&stream);
            return Z_MEM_ERROR;
        }
        const ssize_t grownSize = std::min(bufferSize * 2, kMaxInflatedSize);
        auto* grown = static_cast<unsigned char*>(std::realloc(buffer, static_cast<size_t>(grownSize)));
        if (grown == nullptr) {
            inflateEnd(&stream);
            return Z_MEM_ERROR;
        }
        buffer = grown;
        *out = buffer;
        // The stream continues in the new part of the buffer.
        stream.next_out = buffer + bufferSize;
        stream.avail_out = static_cast<uInt>(grownSize - bufferSize);
        bufferSize = grownSize;
    }
}

void ZipUtils::applyTKZKeyStream(unsigned char* payload, ssize_t length) {
    if (payload == nullptr || length < 4) return;
    std::call_once(s_keyStreamBuilt, buildKeyStream);
    const ssize_t words = length / 4;
    for (ssize_t i = 0; i < words; ++i) {
        const uint32_t key = s_keyStream[i % kKeyStreamWords];
        unsigned char* word = payload + i * 4;
        word[0] ^= static_cast<unsigned char>(key >> 24);
        word[1] ^= static_cast<unsigned char>(key >> 16);
        word[2] ^= static_cast<unsigned char>(key >> 8);
        word[3] ^= static_cast<unsigned char>(key);
    }
}

int ZipUtils::inflateTKZBuffer(const unsigned char* buffer, ssize_t length, unsigned char** out) {
    if (out == nullptr) return -1;
    *out = nullptr;
    if (!isTKZBuffer(buffer, length)) return -1;

    const uint16_t compressionType = readBigEndian16(buffer + 4);
    const uint16_t version = readBigEndian16(buffer + 6);
    const bool enciphered = buffer[3] == 'p';
    if (compressionType != 0) return -1;
    if (enciphered ? version != 0 : version > 2) return -1;

    // The enciphered form is deciphered into a copy: the caller's buffer is left untouched.
    std::vector<unsigned char> deciphered;
    const unsigned char* header = buffer;
    if (enciphered) {
        deciphered.assign(buffer, buffer + length);
        applyTKZKeyStream(deciphered.data() + kTKZCipheredOffset, length - kTKZCipheredOffset);
        header = deciphered.data();
    }

    const uint32_t declaredLength = readBigEndian32(header + 12);
    const ssize_t streamLength = length - kTKZHeaderSize;
    if (declaredLength > static_cast<uint32_t>(kMaxInflatedSize) ||
        static_cast<ssize_t>(declaredLength) > streamLength * kMaxDeflateRatio) {
        return -1;
    }

    // Zeroed, so a stream shorter than declared leaves no stale heap bytes in the result.
    auto* result = static_cast<unsigned char*>(std::calloc(std::max<size_t>(declaredLength, 1), 1));
    if (result == nullptr) return -1;
    uLongf destLength = declaredLength;
    const int status = uncompress(result, &destLength, header + kTKZHeaderSize, static_cast<uLong>(streamLength));
    if (status != Z_OK) {
        std::free(result);
        return -1;
    }
    *out = result;
    return static_cast<int>(declaredLength);
}

}  // namespace tovik
