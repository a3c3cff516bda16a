#pragma once

// A wheel's turning counted in whole notches of 120 units, a common wheel's
// click; the part of a notch turned so far waits for the rest of it.
class WheelNotches {
public:
    void Turn(int angle) { rest_ += angle; }
    // The next whole notch turned: -1 up (away from the user), 1 down, 0 when
    // none is left.
    int Take();
    void Clear() { rest_ = 0; }

private:
    int rest_ = 0;
};
