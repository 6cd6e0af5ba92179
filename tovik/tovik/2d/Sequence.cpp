/*
 * Builds two-part sequences, nesting them for longer lists, and maps a sequence's progress onto
 * its two parts. Both parts are retained at init and released on destruction. startWithTarget must
 * run before update: it sets the split from the durations and resets _last, which update uses to
 * decide which part to finish, rewind or start.
 */
#include "tovik/2d/Sequence.h"

#include <new>

namespace tovik {

ExtraAction* ExtraAction::create() {
    auto* action = new (std::nothrow) ExtraAction();
    if (action != nullptr) {
        action->autorelease();
    }
    return action;
}

ExtraAction* ExtraAction::clone() const { return ExtraAction::create(); }

// A filler has nothing to undo, so its reverse is another filler.
ExtraAction* ExtraAction::reverse() const { return ExtraAction::create(); }

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    auto* sequence = new (std::nothrow) Sequence();
    if (sequence != nullptr && sequence->initWithTwoActions(one, two)) {
        sequence->autorelease();
        return sequence;
    }
    delete sequence;
    return nullptr;
}

Sequence* Sequence::create(FiniteTimeAction* first, ...) {
    va_list args;
    va_start(args, first);
    Sequence* sequence = createWithVariableList(first, args);
    va_end(args);
    return sequence;
}

Sequence* Sequence::createWithVariableList(FiniteTimeAction* first, va_list args) {
    if (first == nullptr) {
        return nullptr;
    }
    // For a, b, c the loop makes (a, b), then ((a, b), c). The result begins as the first action,
    // which need not be a Sequence, so paired guards the cast below.
    FiniteTimeAction* result = first;
    bool paired = false;
    for (;;) {
        FiniteTimeAction* next = va_arg(args, FiniteTimeAction*);
        if (next == nullptr) {
            break;
        }
        result = createWithTwoActions(result, next);
        if (result == nullptr) {
            return nullptr;
        }
        paired = true;
    }
    if (!paired) {
        return createWithTwoActions(first, ExtraAction::create());
    }
    return static_cast<Sequence*>(result);
}

bool Sequence::initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    // A sequence with a missing part would fail at its first step; refuse it here instead.
    if (one == nullptr || two == nullptr) {
        return false;
    }
    // Example: parts of 1 and 3 seconds give a 4-second sequence.
    initWithDuration(one->getDuration() + two->getDuration());
    one->retain();
    two->retain();
    _actions[0] = one;
    _actions[1] = two;
    return true;
}

Sequence::~Sequence() {
    if (_actions[0] != nullptr) {
        _actions[0]->release();
    }
    if (_actions[1] != nullptr) {
        _actions[1]->release();
    }
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // With parts of 1 and 3 seconds, the split is 1 / 4 = 0.25.
    _split = _actions[0]->getDuration() / _duration;
    _last = -1;
}

void Sequence::stop() {
    // Only the part recorded in _last was started, so only that one is stopped.
    if (_last != -1) {
        _actions[_last]->stop();
    }
    Action::stop();
}

void Sequence::update(float time) {
    int found = 0;
    float localTime = 0;
    if (time < _split) {
        found = 0;
        // Example with split 0.25: progress 0.1 maps to 0.4 of the first part.
        localTime = _split != 0 ? time / _split : 1;
    } else {
        found = 1;
        // Example with split 0.25: progress 0.625 maps to (0.625 - 0.25) / 0.75 = 0.5 of the
        // second part. A split of 1 (a zero-length second part) maps straight to 1.
        localTime = _split == 1 ? 1 : (time - _split) / (1 - _split);
    }

    if (found == 1) {
        if (_last == -1) {
            // The first part was skipped over: it still runs, start to end.
            _actions[0]->startWithTarget(_target);
            _actions[0]->update(1);
            _actions[0]->stop();
        } else if (_last == 0) {
            _actions[0]->update(1);
            _actions[0]->stop();
        }
    } else if (_last == 1) {
        // The progress went backwards past the split.
        _actions[1]->update(0);
        _actions[1]->stop();
    }

    // A second part already finished and still current gets no further updates, so its effects are
    // not applied again.
    if (found == _last && _actions[found]->isDone()) {
        return;
    }
    // A part is started only when switching to it, so it reads the node as the other part left it.
    if (found != _last) {
        _actions[found]->startWithTarget(_target);
    }
    _actions[found]->update(localTime);
    _last = found;
}

Sequence* Sequence::clone() const {
    return createWithTwoActions(_actions[0]->clone(), _actions[1]->clone());
}

Sequence* Sequence::reverse() const {
    // The parts swap places, so the second part's reverse runs first.
    FiniteTimeAction* second = _actions[1]->reverse();
    FiniteTimeAction* first = _actions[0]->reverse();
    if (second == nullptr || first == nullptr) {
        return nullptr;
    }
    return createWithTwoActions(second, first);
}

}  // namespace tovik
