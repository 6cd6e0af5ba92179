#pragma once
// Storage for a framebuffer's renderbuffers at another size, in their own formats. Tests and tools
// that read no pixels of most frames draw those into one pixel of storage: the engine still does
// all of each frame's work, and the software rasteriser fills one pixel instead of the whole
// screen. Header-only, so the round player shares it.

#include <GLES2/gl2.h>

#include <initializer_list>

namespace tovik {
namespace testing {

// Gives the colour and depth-stencil renderbuffers of `framebuffer` storage of `width` x
// `height` pixels. The bindings are left as they were.
inline void storeFramebuffer(GLuint framebuffer, GLsizei width, GLsizei height) {
    GLint boundFramebuffer = 0;
    GLint boundRenderbuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &boundFramebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &boundRenderbuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // Depth and stencil share one renderbuffer: storing the depth attachment stores both.
    for (GLenum attachment : {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT}) {
        GLint type = GL_NONE;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        if (type != GL_RENDERBUFFER) continue;
        GLint name = 0;
        GLint format = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(name));
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
        glRenderbufferStorage(GL_RENDERBUFFER, static_cast<GLenum>(format), width, height);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(boundRenderbuffer));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(boundFramebuffer));
}

}  // namespace testing
}  // namespace tovik
