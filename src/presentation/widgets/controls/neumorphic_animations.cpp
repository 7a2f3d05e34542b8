/*
 * Holds one process-wide flag, on from the start, that callers read and set.
 */
#include "presentation/widgets/controls/neumorphic_animations.h"

namespace {
bool& flag() {
    static bool on = true;
    return on;
}
} // namespace

bool NeumorphicAnimations::enabled() {
    return flag();
}
void NeumorphicAnimations::setEnabled(bool on) {
    flag() = on;
}
