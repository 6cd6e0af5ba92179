#include "tovik/renderer/GroupCommand.h"

#include "tovik/renderer/GroupCommandManager.h"
#include "tovik/renderer/RenderContext.h"
#include "tovik/renderer/Renderer.h"

namespace tovik {

namespace {
GroupCommandManager* manager() { return RenderContext::get()->getRenderer()->getGroupCommandManager(); }
}  // namespace

GroupCommand::GroupCommand() {
    _type = Type::GROUP_COMMAND;
    _renderQueueID = manager()->getGroupID();
}

GroupCommand::~GroupCommand() { manager()->releaseGroupID(_renderQueueID); }

void GroupCommand::init(float globalOrder) {
    _globalOrder = globalOrder;
    GroupCommandManager* groups = manager();
    groups->releaseGroupID(_renderQueueID);
    _renderQueueID = groups->getGroupID();
}

}  // namespace tovik
