#include "platform/physics/trigger_events.h"

#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace platform {

void TriggerEvents::describe(TypeBuilder<TriggerEvents>& b) {
    b.field("onEnter", &TriggerEvents::onEnter).field("onExit", &TriggerEvents::onExit);
    b.field("tag", &TriggerEvents::tag).field("once", &TriggerEvents::once);
}

bool TriggerEvents::matches(Collider& other) const {
    if (tag.empty()) return true;
    // A car's wheel or door collider counts as the car: look at the body's object too.
    if (other.object().compareTag(tag)) return true;
    Rigidbody* body = other.attachedRigidbody();
    return body && body->object().compareTag(tag);
}

void TriggerEvents::onTriggerEnter(Collider& other) {
    if (!matches(other) || (once && fired_)) return;
    fired_ = true;
    if (onEnter.valid()) onEnter.invoke();
}

void TriggerEvents::onTriggerExit(Collider& other) {
    if (matches(other) && onExit.valid()) onExit.invoke();
}

}  // namespace platform
