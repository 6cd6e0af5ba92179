/*
 * Keeps, under one mutex, a process-wide choice between the default OpenAL device and a loopback
 * one; useLoopback also fills the context attribute list that contextAttributes hands out while
 * loopback is chosen.
 */
#include "tovik/audio/linux/AOOutputDevice.h"

#include <mutex>

namespace tovik {

namespace {

std::mutex s_mutex;
bool s_loopback = false;
// Five key/value pairs and the closing zero fill exactly these eleven slots.
ALCint s_attributes[11] = {0};

}  // namespace

void AOOutputDevice::useLoopback(int frequency) {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_loopback = true;
    int i = 0;
    s_attributes[i++] = ALC_FORMAT_CHANNELS_SOFT;
    s_attributes[i++] = ALC_STEREO_SOFT;
    s_attributes[i++] = ALC_FORMAT_TYPE_SOFT;
    s_attributes[i++] = ALC_FLOAT_SOFT;
    s_attributes[i++] = ALC_FREQUENCY;
    s_attributes[i++] = frequency;
    s_attributes[i++] = ALC_HRTF_SOFT;
    s_attributes[i++] = ALC_FALSE;
    s_attributes[i++] = ALC_OUTPUT_LIMITER_SOFT;
    s_attributes[i++] = ALC_FALSE;
    s_attributes[i] = 0;
}

void AOOutputDevice::useDefaultDevice() {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_loopback = false;
}

bool AOOutputDevice::isLoopback() {
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_loopback;
}

ALCdevice* AOOutputDevice::open() {
    // The choice is read at each call, so switching affects only devices opened afterwards.
    if (isLoopback()) return alcLoopbackOpenDeviceSOFT(nullptr);
    return alcOpenDevice(nullptr);
}

const ALCint* AOOutputDevice::contextAttributes() {
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_loopback ? s_attributes : nullptr;
}

void AOOutputDevice::render(ALCdevice* device, float* interleavedStereo, int frames) {
    // Nothing is mixed for a null device or for a frame count of zero or less.
    if (device && frames > 0) alcRenderSamplesSOFT(device, interleavedStereo, frames);
}

}  // namespace tovik
