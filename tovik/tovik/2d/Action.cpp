/*
 * Base behaviour for actions: starting sets both the target and the started node, stopping clears
 * only the target, and step and update do nothing.
 */
#include "tovik/2d/Action.h"

#include <cstdio>

namespace tovik {

std::string Action::description() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<Action | Tag = %d", _tag);
    return text;
}

bool Action::isDone() const { return true; }

void Action::startWithTarget(Node* target) {
    _originalTarget = target;
    _target = target;
}

void Action::stop() { _target = nullptr; }

void Action::step(float /*dt*/) {}

void Action::update(float /*time*/) {}

}  // namespace tovik
