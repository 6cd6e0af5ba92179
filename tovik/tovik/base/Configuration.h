#pragma once
// The engine's table of named settings and of the GPU's capabilities.
//
// Four fixed entries are written when the instance is made; the GPU's entries once the director
// has a GL view (gatherGPUInfo, with the view's context current). No settings file is read, so
// every setting a caller asks for with getValue falls back to the default it passes. The
// capabilities that other modules test often are also kept as typed fields. One instance per
// process, destroyed with the director.

#include <cstdint>
#include <string>

#include "tovik/base/Ref.h"
#include "tovik/base/Value.h"

namespace tovik {

class Configuration : public Ref {
public:
    // The instance, made (with its fixed entries) on first use.
    static Configuration* getInstance();
    // Releases the instance; the next getInstance makes a new one.
    static void destroyInstance();

    // Writes the fixed entries; true.
    bool init();
    // Reads the current GL context's strings, limits and extensions into the table and fields.
    void gatherGPUInfo();

    // Whether `name` occurs anywhere in the extension string (so it also matches inside a longer
    // name); false until gatherGPUInfo has read the string.
    bool checkForGLExtension(const std::string& name) const;

    // The value stored under key, or `defaultValue` when there is none.
    const Value& getValue(const std::string& key, const Value& defaultValue = Value::Null) const;

    int getMaxTextureSize() const { return _maxTextureSize; }
    int getMaxTextureUnits() const { return _maxTextureUnits; }
    int getMaxSamplesAllowed() const { return _maxSamplesAllowed; }
    bool supportsNPOT() const { return _supportsNPOT; }
    bool supportsPVRTC() const { return _supportsPVRTC; }
    // ETC images are always decoded in software here, whatever the GPU offers.
    bool supportsETC() const { return false; }
    bool supportsS3TC() const { return _supportsS3TC; }
    bool supportsATITC() const { return _supportsATITC; }
    bool supportsBGRA8888() const { return _supportsBGRA8888; }
    bool supportsDiscardFramebuffer() const { return _supportsDiscardFramebuffer; }
    bool supportsShareableVAO() const { return _supportsShareableVAO; }

    // The table as description text (the debug console prints it).
    std::string getInfo() const;

private:
    Configuration() = default;

    int32_t _maxTextureSize = 0;
    bool _supportsPVRTC = false;
    bool _supportsETC1 = false;
    bool _supportsS3TC = false;
    bool _supportsATITC = false;
    bool _supportsNPOT = false;
    bool _supportsBGRA8888 = false;
    bool _supportsDiscardFramebuffer = false;
    bool _supportsShareableVAO = false;
    int32_t _maxSamplesAllowed = 0;
    int32_t _maxTextureUnits = 0;
    // A copy of the GL's extension string: the GL's own pointer dies with its context, and the
    // configuration may outlive that.
    std::string _glExtensions;
    bool _glExtensionsRead = false;
    ValueMap _valueDict;

    static Configuration* s_sharedConfiguration;
};

}  // namespace tovik
