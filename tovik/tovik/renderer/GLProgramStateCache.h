#pragma once
// One shared GLProgramState per program: every user of a built-in program asks here, so they
// all apply the same state. The cache holds the only reference to each state it made.

#include <cstddef>

#include "tovik/base/Map.h"

namespace tovik {

class GLProgram;
class GLProgramState;

class GLProgramStateCache {
public:
    static GLProgramStateCache* getInstance();
    // Releases every state and the cache.
    static void destroyInstance();
    // After the programs were built again: every state reads its program's new attributes
    // and uniforms (values set on a state before are dropped). Nothing happens without a cache.
    static void reloadAll();

    // The state kept for the program, made and kept on first request; null without a program.
    GLProgramState* getGLProgramState(GLProgram* program);

private:
    GLProgramStateCache() = default;

    Map<GLProgram*, GLProgramState*> _states;

    static GLProgramStateCache* s_instance;
};

}  // namespace tovik
