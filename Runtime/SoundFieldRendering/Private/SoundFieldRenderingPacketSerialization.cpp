#include "AmbisonicsSoundfieldBuffer.h"

// Placeholder until the archive layer lands.
void FAmbisonicsSoundfieldBuffer::Serialize(FArchive&)
{
}
