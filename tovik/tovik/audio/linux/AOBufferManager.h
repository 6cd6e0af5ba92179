#pragma once
// Maps full file paths to the sound engine's sound ids, loading a file the first time it is
// asked for. Ids of unloaded files are reused, the most recently freed first.

#include <string>
#include <unordered_map>
#include <vector>

namespace tovik {

class AOSoundEngine;

class AOBufferManager {
public:
    explicit AOBufferManager(AOSoundEngine* engine);

    // The sound id of the file; -1 when it is unknown and `create` is false, or when loading it
    // failed (which leaves no entry, so the next call tries again).
    int bufferForFile(const std::string& filePath, bool create);
    void releaseBufferForFile(const std::string& filePath);

private:
    AOSoundEngine* _engine;
    std::unordered_map<std::string, int> _soundIds;
    std::vector<int> _freedIds;
    int _nextId = 0;
};

}  // namespace tovik
