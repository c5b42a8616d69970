// The soundfield rendering module: ambisonics encoding, decoding, rotation, packets and settings.
#pragma once

#include "AmbisonicsSoundfieldBuffer.h"
#include "AmbisonicsSoundfieldSettings.h"
#include "SoundFieldDecoder.h"
#include "SoundFieldEncoder.h"
#include "SoundFieldRenderingModule.h"
#include "SphericalHarmonicCalculator.h"
