// The ambisonics packet: one block of ambisonics audio carried through the soundfield pipeline.
#pragma once

#include "DSP/AlignedFloatBuffer.h"
#include "ISoundfieldFormat.h"
#include "Math/Quat.h"
#include "SoundFieldRenderingApi.h"

// Samples interleaved frame-major, NumChannels = (order + 1)² per frame, ACN/SN3D.
// A fresh packet is empty: no samples, NumChannels 0, both rotations the identity.
// Objects are created and destroyed through the engine allocator (class operators new and
// delete), so a packet made by the host may be destroyed by the module and the other way round.
// One thread at a time; Duplicate only reads its source.
class SOUNDFIELDRENDERING_API FAmbisonicsSoundfieldBuffer : public ISoundfieldPacket
{
public:
	AlignedFloatBuffer AudioBuffer;
	int32 NumChannels = 0;
	Vy::Math::TQuat<double> Rotation = Vy::Math::TQuat<double>::Identity;
	Vy::Math::TQuat<double> PreviousRotation = Vy::Math::TQuat<double>::Identity;

	FAmbisonicsSoundfieldBuffer() = default;
	FAmbisonicsSoundfieldBuffer(const FAmbisonicsSoundfieldBuffer&) = default;
	FAmbisonicsSoundfieldBuffer& operator=(const FAmbisonicsSoundfieldBuffer&) = default;
	~FAmbisonicsSoundfieldBuffer() override;

	// Saves or loads the sample count (int32), the samples (float each) and NumChannels (int32),
	// each 4-byte value in the archive's byte order: 8 + 4 × samples bytes, nothing else.
	// Rotations are neither saved nor loaded.
	// Bad stored data (a negative count, which is also reported as "SerializeNum >= 0"; a count
	// above 4,194,304 on a size-limited archive; a count needing more bytes than the archive
	// has left; an archive already in error) puts the archive into error and leaves the samples
	// as they were; NumChannels is still transferred. Data that runs out is the archive's
	// concern (the memory reader yields zeros and goes into error).
	// Real-time: loading allocates when the stored count differs from the storage held.
	void Serialize(FArchive& Ar) override;
	// A new packet with its own copy of the samples (storage for exactly that many), the
	// channel count and both rotations. Allocates.
	std::unique_ptr<ISoundfieldPacket> Duplicate() const override;
	// Empties the samples (keeping their storage) and sets NumChannels to 0; rotations stay.
	// Never allocates.
	void Reset() override;

	static void* operator new(SIZE_T Size);
	static void operator delete(void* Pointer) noexcept;
};
