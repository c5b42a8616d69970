#include "AudioMixerDevice.h"
