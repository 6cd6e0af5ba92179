#pragma once
// Unpacking of compressed buffers before the image decoder sees them: gzip or zlib streams of any
// length, and the engine's TKZ container (a 16-byte big-endian header followed by one zlib
// stream). Every function is static; output buffers come from malloc and belong to the caller.
//
// Outside input is hostile: no call inflates past kMaxInflatedSize bytes, and a TKZ header may
// not declare more than its stream could possibly hold.

#include <sys/types.h>

namespace tovik {

class ZipUtils {
public:
    // The largest unpacked buffer produced: the largest texture the engine accepts
    // (4096 x 4096 RGBA, 64 MiB) with room to spare for a container around it.
    static constexpr ssize_t kMaxInflatedSize = 128 * 1024 * 1024;

    // True when the buffer holds at least 2 bytes and starts with 0x1F 0x8B.
    static bool isGZipBuffer(const unsigned char* buffer, ssize_t length);
    // True when the buffer holds at least a full header (16 bytes) and starts with "TKZ!" or "TKZp".
    static bool isTKZBuffer(const unsigned char* buffer, ssize_t length);

    // Unpacks a gzip or zlib stream into *out, starting from a 256 KiB buffer. Returns the
    // unpacked length; 0 with *out null on any failure and for a stream that holds nothing.
    static ssize_t inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out);
    // The same, with the first buffer size given (clamped to 1 .. kMaxInflatedSize).
    static ssize_t inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                         ssize_t outLengthHint);
    // The inner form: returns a zlib status (Z_OK on success) and the unpacked length in
    // *outLength. On failure the buffer it allocated is left in *out for the caller to free.
    static int inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                     ssize_t* outLength, ssize_t outLengthHint);

    // Unpacks a TKZ container into *out, a buffer of the length its header declares. Returns that
    // length; -1 with *out null on failure. A stream shorter than declared leaves the rest of the
    // buffer zeroed. The input is never modified.
    static int inflateTKZBuffer(const unsigned char* buffer, ssize_t length, unsigned char** out);

    // Applies the "TKZp" key stream to a payload by exclusive or, whole 32-bit words only (a
    // trailing partial word is left as it is). Applying it twice restores the payload.
    static void applyTKZKeyStream(unsigned char* payload, ssize_t length);
};

}  // namespace tovik
