/*
 * Gives the renderbuffers behind a framebuffer's colour and depth attachments new storage of a
 * given size, keeping each one's internal format. It leaves the framebuffer and renderbuffer
 * bindings as it found them.
 */
#include "FramebufferStorage.h"

#include <initializer_list>

namespace player_tool {

void storeFramebuffer(GLuint framebuffer, GLsizei width, GLsizei height) {
    GLint boundFramebuffer = 0;
    GLint boundRenderbuffer = 0;
    // The bindings are saved first because binding the target framebuffer and each renderbuffer
    // below changes GL state that the caller still relies on.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &boundFramebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &boundRenderbuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // Depth and stencil share one renderbuffer: storing the depth attachment stores both.
    for (GLenum attachment : {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT}) {
        GLint type = GL_NONE;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        // Attachments that are textures or empty are skipped, since only renderbuffer storage is
        // reallocated here.
        if (type != GL_RENDERBUFFER) continue;
        GLint name = 0;
        GLint format = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(name));
        // The format is read back from each renderbuffer, so the new storage keeps it; the old
        // contents are not kept.
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
        glRenderbufferStorage(GL_RENDERBUFFER, static_cast<GLenum>(format), width, height);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(boundRenderbuffer));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(boundFramebuffer));
}

}  // namespace player_tool
