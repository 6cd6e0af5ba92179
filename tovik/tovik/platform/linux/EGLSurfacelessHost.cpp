#include "tovik/platform/linux/EGLSurfacelessHost.h"

#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <vector>

namespace tovik {

namespace {

// The driver lists deeper configs first; pick by exact sizes: 8-bit RGBA, and prefer one that
// also has depth 24 and stencil 8 (the colour and depth of the window itself are never used,
// but the exact match keeps behaviour the same everywhere).
EGLConfig chooseConfig(EGLDisplay display) {
    // Surface type 0: no surface is ever made (the default asks for window surfaces).
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(display, wanted, nullptr, 0, &count) || count <= 0) {
        return nullptr;
    }
    std::vector<EGLConfig> configs(static_cast<size_t>(count));
    eglChooseConfig(display, wanted, configs.data(), count, &count);
    EGLConfig best = nullptr;
    int bestScore = -1;
    for (EGLint i = 0; i < count; ++i) {
        EGLint r = 0, g = 0, b = 0, a = 0, depth = 0, stencil = 0;
        eglGetConfigAttrib(display, configs[i], EGL_RED_SIZE, &r);
        eglGetConfigAttrib(display, configs[i], EGL_GREEN_SIZE, &g);
        eglGetConfigAttrib(display, configs[i], EGL_BLUE_SIZE, &b);
        eglGetConfigAttrib(display, configs[i], EGL_ALPHA_SIZE, &a);
        eglGetConfigAttrib(display, configs[i], EGL_DEPTH_SIZE, &depth);
        eglGetConfigAttrib(display, configs[i], EGL_STENCIL_SIZE, &stencil);
        int score = 0;
        if (r == 8 && g == 8 && b == 8 && a == 8) score += 2;
        if (depth == 24 && stencil == 8) score += 1;
        if (score > bestScore) {
            bestScore = score;
            best = configs[i];
        }
    }
    return best;
}

}  // namespace

EGLSurfacelessHost::~EGLSurfacelessHost() {
    if (_display != EGL_NO_DISPLAY) {
        if (eglGetCurrentContext() == _context) {
            eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        if (_context != EGL_NO_CONTEXT) {
            eglDestroyContext(_display, _context);
        }
        // The display is process-wide (every host gets the same one): terminating it would pull
        // the driver out from under other hosts' contexts.
    }
}

bool EGLSurfacelessHost::init(std::string* error) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) {
        if (error) *error = "EGL has no eglGetPlatformDisplayEXT";
        return false;
    }
    _display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (_display == EGL_NO_DISPLAY || !eglInitialize(_display, nullptr, nullptr)) {
        _display = EGL_NO_DISPLAY;
        if (error) *error = "can't open Mesa's surfaceless EGL display";
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        if (error) *error = "EGL can't bind the OpenGL ES API";
        return false;
    }
    EGLConfig config = chooseConfig(_display);
    if (config == nullptr) {
        if (error) *error = "no EGL config supports OpenGL ES 2.0";
        return false;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    _context = eglCreateContext(_display, config, EGL_NO_CONTEXT, contextAttributes);
    if (_context == EGL_NO_CONTEXT) {
        if (error) *error = "can't create an OpenGL ES 2.0 context";
        return false;
    }
    if (!makeCurrent()) {
        if (error) *error = "can't make the surfaceless context current";
        return false;
    }
    return true;
}

bool EGLSurfacelessHost::makeCurrent() {
    return eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, _context) == EGL_TRUE;
}

void EGLSurfacelessHost::present(unsigned, int, int) { glFinish(); }

}  // namespace tovik
