/*
 * Defines the two interfaces' virtual destructors out of line, in this library.
 */
#include "ISoundfieldFormat.h"

ISoundfieldPacket::~ISoundfieldPacket() = default;
ISoundfieldSettings::~ISoundfieldSettings() = default;
