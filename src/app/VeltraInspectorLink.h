#pragma once

/** Puts the design-layer inspector in place and lets it reach the product's main component. */
void installVeltraInspector();
