// The panel of a decoder picture for layouts with height: two maps over source azimuth (0 to
// 360 clockwise, across) × elevation (−90 to 90, up), the energy vector's length and its
// direction error, with every speaker but the LFE marked where it stands (speakers sharing a
// direction drawn side by side, joined to their place by a line).
#pragma once

#include "SphereResponse.h"

#include <cairo.h>

#include <vector>

// The panel's height in the picture.
constexpr double SpherePanelHeight = 430.0;

// The direction error from which its map is shaded in full.
constexpr double FullShadeDegrees = 45.0;

// The shade of a direction error on its map, 0 (white) to 1 (full colour): logarithmic, so that
// the errors of a good decoder's upper hemisphere (5°, 10°, 20°) stand apart instead of all
// looking white beside the errors of 100° and more below a layout without low speakers.
double ShadeOfDirectionError(double Degrees);

// The speakers the maps mark, as indices into Layout: every one but the low-frequency
// speaker, which has no direction.
std::vector<int32> GetMappedSpeakers(const FSpeakerLayout& Layout);

// Draws the panel across a picture 1200 wide, from Top down.
void DrawSpherePanel(cairo_t* Cr, const FSphereResponse& Response, const FSpeakerLayout& Layout, double Top);
