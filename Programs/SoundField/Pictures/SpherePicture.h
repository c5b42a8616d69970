// The panel of a decoder picture for layouts with height: two maps over source azimuth (0 to
// 360 clockwise, across) × elevation (−90 to 90, up), the energy vector's length and its
// direction error, with every speaker marked where it stands (speakers sharing a direction
// drawn side by side, joined to their place by a line).
#pragma once

#include "SphereResponse.h"

#include <cairo.h>

// The panel's height in the picture.
constexpr double SpherePanelHeight = 430.0;

// Draws the panel across a picture 1200 wide, from Top down.
void DrawSpherePanel(cairo_t* Cr, const FSphereResponse& Response, const FSpeakerLayout& Layout, double Top);
