// Pictures of a decoder: each speaker's gain against source azimuth as a polar plot, beside the
// energy vector's length and direction error against azimuth; for layouts with height, below
// them the energy vector over azimuth × elevation (SpherePicture.h). Drawn with cairo.
#pragma once

#include "DecoderResponse.h"
#include "SphereResponse.h"
#include "SpeakerLayouts.h"

#include <functional>
#include <string>

// Writes the picture to Path, a PNG or an SVG file by its extension (".png" or ".svg"), through
// a temporary file renamed at the end; with Sphere, the picture has the sphere panel too; with
// LowBand (a two-band decoder, Response its high band), the charts show the low band's curves
// beside. Throws FProgramError for another extension or a failed write. Not real-time.
void DrawDecoderPicture(const FDecoderResponse& Response, const FSphereResponse* Sphere, const FSpeakerLayout& Layout,
	const std::string& Title, const std::string& Path, const FDecoderResponse* LowBand = nullptr);

// Whether Path names a picture DrawDecoderPicture can write.
bool IsPicturePath(const std::string& Path);

// Writes a picture of the given size drawn by Draw to Path as DrawDecoderPicture does.
void WritePicture(const std::string& Path, double Width, double Height, const std::function<void(struct _cairo*)>& Draw);
