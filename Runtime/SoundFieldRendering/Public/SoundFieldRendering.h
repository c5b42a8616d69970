// The soundfield rendering module: ambisonics encoding, decoding, rotation, packets and settings.
//
// The format is AmbiX: channels in ACN order (degree l, index m is channel l·l + l + m), SN3D
// scaling, no Condon–Shortley phase; axes x ahead, y left, z up, so first-order channels 3, 1
// and 2 are x, y and z. Speaker positions are degrees: azimuth clockwise seen from above with 0
// straight ahead (30 is front right), elevation above the horizontal plane. A speaker at
// elevation +45 is fed from the field 45° above the listener; an encoded speaker is placed
// where the direct decode would feed it from.
#pragma once

#include "AmbisonicsRotation.h"
#include "AmbisonicsSoundfieldBuffer.h"
#include "AmbisonicsSoundfieldSettings.h"
#include "SoundFieldDecoder.h"
#include "SoundFieldEncoder.h"
#include "SoundFieldRenderingModule.h"
#include "SphericalHarmonicCalculator.h"
