#pragma once
// Hands out render-queue ids to group commands and takes them back. Ids are never destroyed,
// only recycled, so the renderer's list of queues grows only while more groups are alive at
// once than ever before. Queue 0, the renderer's main queue, is never handed out.
//
// Each group command retains the manager its id came from. One that outlives its renderer only
// takes ids back; it is never asked for one again.

#include <unordered_map>

#include "tovik/base/Ref.h"

namespace tovik {

class Renderer;

class GroupCommandManager : public Ref {
public:
    explicit GroupCommandManager(Renderer* renderer);

    // A free id, marked in use; a new queue of the renderer when none is free.
    int getGroupID();
    // Marks the id free.
    void releaseGroupID(int groupID);

private:
    Renderer* _renderer;
    std::unordered_map<int, bool> _groupMapping;
};

}  // namespace tovik
