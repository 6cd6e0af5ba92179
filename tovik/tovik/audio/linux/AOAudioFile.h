#pragma once
// Audio files into OpenAL-ready PCM: effects are held in memory as 8- or 16-bit linear PCM.
//
// Each reader takes a file path and three out-parameters (data size in bytes, OpenAL format,
// frequency in hertz) and returns a malloc'd block the caller frees with free(), or null when the
// file cannot be read as asked. A reader trusts no header: the bytes it allocates are bounded by
// what the file really holds (and by AO_MAX_PCM_BYTES), never by what a header claims.

#include <AL/al.h>

namespace tovik {

// The largest decoded block a reader hands out (a few minutes of 16-bit stereo).
constexpr ALsizei AO_MAX_PCM_BYTES = 256 * 1024 * 1024;

// Chooses the reader by extension: "wav" in any case, or no extension at all, goes to the WAV
// reader; every other extension to the converting reader.
void* AOGetOpenALAudioData(const char* path, ALsizei* outDataSize, ALenum* outDataFormat,
                           ALsizei* outSampleRate);

// Raw PCM from a RIFF WAV file: little-endian linear PCM, 1 or 2 channels, unsigned 8-bit or
// signed 16-bit. Anything else, or a data chunk that claims more bytes than the file holds, gives
// null; a data length of 0xFFFFFFFF (a streamed file) means "to the end of the file".
void* AOloadWaveAudioData(const char* path, ALsizei* outDataSize, ALenum* outDataFormat,
                          ALsizei* outSampleRate);

// Any readable 1- or 2-channel file (WAV, AIFF, FLAC, Ogg, MP3, ...) decoded to native-endian
// signed 16-bit PCM at the file's own rate. Full scale maps to full scale and louder samples clip.
// Decoding runs to the end of what the file holds, whatever length its header gives: a cut file
// keeps the frames that decode, and only a file with none gives null.
void* AOloadCafAudioData(const char* path, ALsizei* outDataSize, ALenum* outDataFormat,
                         ALsizei* outSampleRate);

}  // namespace tovik
