#include "tovik/2d/DrawPrimitives.h"

#include <GLES2/gl2.h>

#include "tovik/2d/SceneContext.h"
#include "tovik/renderer/GLProgram.h"
#include "tovik/renderer/GLProgramCache.h"
#include "tovik/renderer/GLStateCache.h"
#include "tovik/renderer/Renderer.h"

namespace tovik {
namespace DrawPrimitives {

namespace {

// Points are handed to the GL as they lie in memory: two floats each.
static_assert(sizeof(Vec2) == 2 * sizeof(GLfloat), "a point is two packed floats");

bool s_initialized = false;
GLProgram* s_shader = nullptr;
GLint s_colorLocation = -1;
GLint s_pointSizeLocation = -1;

}  // namespace

void lazy_init() {
    if (s_initialized) {
        return;
    }
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* shader = cache != nullptr ? cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR) : nullptr;
    // Without the program (no GL context yet) nothing is drawn and the next call tries again.
    if (shader == nullptr) {
        return;
    }
    shader->retain();
    s_shader = shader;
    s_colorLocation = shader->getUniformLocation("u_color");
    s_pointSizeLocation = shader->getUniformLocation("u_pointSize");
    s_initialized = true;
}

void free() {
    if (s_shader != nullptr) {
        s_shader->release();
        s_shader = nullptr;
    }
    s_colorLocation = -1;
    s_pointSizeLocation = -1;
    s_initialized = false;
}

void drawSolidPoly(const Vec2* points, unsigned int count, Color4F color) {
    if (points == nullptr || count == 0) {
        return;
    }
    lazy_init();
    if (s_shader == nullptr) {
        return;
    }
    s_shader->use();
    s_shader->setUniformsForBuiltins();
    s_shader->setUniformLocationWith4fv(s_colorLocation, &color.r, 1);

    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    // The points live in client memory: a bound buffer would turn the pointer into an offset.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, points);
    glDrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(count));

    Renderer* renderer = SceneContext::get()->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(count);
}

void drawSolidRect(Vec2 origin, Vec2 destination, Color4F color) {
    const Vec2 corners[4] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    drawSolidPoly(corners, 4, color);
}

}  // namespace DrawPrimitives
}  // namespace tovik
