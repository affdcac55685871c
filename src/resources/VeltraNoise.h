#pragma once

/** Smooth pseudo-random noise for the procedural textures of the pack: the same
    position and seed always give the same value in [0, 1). */
namespace VeltraNoise
{
    float value (float x, float y, int seed);

    /** Four octaves of value noise, each twice as fine and half as strong. */
    float fractal (float x, float y, int seed);
}
