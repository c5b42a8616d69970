// The engine's soundfield interfaces: the pipeline holds packets and settings of any format
// through these.
#pragma once

#include "AudioExtensionsApi.h"

#include <memory>

class FArchive;

// One block of soundfield audio of some format.
class AUDIOEXTENSIONS_API ISoundfieldPacket
{
public:
	virtual ~ISoundfieldPacket();
	virtual void Serialize(FArchive& Ar) = 0;
	virtual std::unique_ptr<ISoundfieldPacket> Duplicate() const = 0;
	virtual void Reset() = 0;
};

// Encoding settings of some format.
class AUDIOEXTENSIONS_API ISoundfieldSettings
{
public:
	virtual ~ISoundfieldSettings();
	virtual uint32 GetUniqueId() const = 0;
	virtual std::unique_ptr<ISoundfieldSettings> Duplicate() const = 0;
};
