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

GroupCommand::~GroupCommand() {
    // After a purge the queue went with the renderer: there is nothing to give back.
    if (RenderContext* context = RenderContext::getIfInstalled()) {
        context->getRenderer()->getGroupCommandManager()->releaseGroupID(_renderQueueID);
    }
}

void GroupCommand::init(float globalOrder) {
    _globalOrder = globalOrder;
    GroupCommandManager* groups = manager();
    groups->releaseGroupID(_renderQueueID);
    _renderQueueID = groups->getGroupID();
}

}  // namespace tovik
