#pragma once

// One switch for every animation of the soft-shadow controls, so screenshots and tests see final states.
class NeumorphicAnimations {
public:
    static bool enabled();
    static void setEnabled(bool on);
};
