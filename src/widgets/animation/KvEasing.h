#pragma once

/**
    The value after time t of a movement from begin to begin + change lasting duration,
    along one of eighteen easing curves:
     0-2 sine in, out, in-out;     3-5 quadratic in, out, in-out;
     6-8 circular in, out, in-out; 9-11 back in, out, in-out;
    12-14 elastic in, out, in-out; 15-17 bounce in, out, in-out.
    A kind outside 0 to 17 gives 0. A duration that is not above 0 means the movement is
    over: begin + change.
*/
float easeValue (int kind, float t, float begin, float change, float duration);

/** The easing kinds the application's own animations use. */
namespace KvEaseKind
{
    constexpr int sineIn  = 0;   // fades in
    constexpr int sineOut = 1;   // fades out, scrolling
    constexpr int backIn  = 9;   // panels and dialogs sliding away
    constexpr int backOut = 10;  // panels and dialogs sliding in
    constexpr int count   = 18;
}
