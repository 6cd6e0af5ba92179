#pragma once
// One file to decode into one sound id of the sound engine, for loading off the main thread.

#include <string>

namespace tovik {

struct AOBufferLoadRequest {
    AOBufferLoadRequest(int soundId, std::string filePath) : soundId(soundId), filePath(std::move(filePath)) {}

    int soundId;
    std::string filePath;
};

}  // namespace tovik
