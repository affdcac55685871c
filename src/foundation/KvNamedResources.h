#pragma once

/** The resources built into the program: "Assembly_Jig_3D_Print_stl" (the assembly jig
    for 3D printing) and "icon_png" (the application icon).

    Returns the bytes and sets size, or returns null with size 0 for an unknown, empty
    or null name. Names are matched by a 32-bit hash of their bytes (hash x 31 + byte,
    each byte signed), as the build step that embeds them does.
*/
const char* getNamedResource (const char* name, int& size);
