/*
 * Decodes ambisonic blocks to speakers with a designed matrix, following the listener's head.
 * Instead of rotating the signal it rotates the matrix, since g · (R · x) equals (g · R) · x, so a
 * turn costs work once per new rotation and not per frame. DesignGains stays as designed, and
 * TurnedGains is rebuilt from it each time, so rounding errors do not pile up over many turns.
 */
#include "DesignedDecoder.h"

#include "SoundFieldDecoder.h"

#include <algorithm>
#include <cmath>

namespace
{
	// Exact on purpose: a tiny change must rebuild the gains. A quaternion and its negative count
	// as different, which costs only a rebuild, and one holding a NaN never matches, so it
	// rebuilds at every block.
	bool SameRotation(const Vy::Math::TQuat<double>& A, const Vy::Math::TQuat<double>& B)
	{
		return A.X == B.X && A.Y == B.Y && A.Z == B.Z && A.W == B.W;
	}
}

FDesignedDecoder::FDesignedDecoder(const FDecoderDesign& Design)
{
	// The loops below index gains by speaker and channel without bounds checks, so the count has
	// to match: 8 speakers at order 1 need exactly 32.
	if (!Design.IsValid() || Design.Gains.size() != static_cast<size_t>(Design.NumSpeakers) * Design.GetNumAmbiChannels())
	{
		return;
	}
	NumSpeakers = Design.NumSpeakers;
	NumAmbiChannels = Design.GetNumAmbiChannels();
	Order = Design.Order;
	for (const float Gain : Design.Gains)
	{
		DesignGains.Add(Gain);
	}
	// Gives TurnedGains its full size; TurnGains only writes in place.
	TurnedGains = DesignGains;
}

void FDesignedDecoder::TurnGains(const Vy::Math::TQuat<double>& Rotation)
{
	// Stored as given, not normalised, because Decode compares it with the caller's raw
	// quaternion.
	TurnedFor = Rotation;
	if (SameRotation(Rotation, Vy::Math::TQuat<double>::Identity))
	{
		std::copy(DesignGains.GetData(), DesignGains.GetData() + DesignGains.Num(), TurnedGains.GetData());
		return;
	}
	// The direct decode takes the quaternion as it is; the rotation matrix wants it of unit
	// length, and a zero or non-finite one stands for no turn.
	const double Length = std::sqrt(Rotation.X * Rotation.X + Rotation.Y * Rotation.Y + Rotation.Z * Rotation.Z
		+ Rotation.W * Rotation.W);
	const bool bUsable = Length > 0.0 && std::isfinite(Length);
	// The field as the listener hears it: turned by the inverse of the listener's head.
	const Vy::Math::TQuat<double> Head = ListenerHeadInFieldAxes(Rotation);
	// Negating X, Y and Z inverts a unit quaternion. The length is Rotation's, so this relies on
	// the change of axes preserving it.
	FieldRotation.Set(bUsable ? Vy::Math::TQuat<double>{-Head.X / Length, -Head.Y / Length, -Head.Z / Length,
									Head.W / Length}
							  : Vy::Math::TQuat<double>::Identity,
		Order);
	for (int32 Speaker = 0; Speaker < NumSpeakers; ++Speaker)
	{
		const float* Row = DesignGains.GetData() + Speaker * NumAmbiChannels;
		float* Turned = TurnedGains.GetData() + Speaker * NumAmbiChannels;
		// Row · R: degree by degree, column n of the turned row is Σm Row[m] · Block[m][n].
		for (int32 Degree = 0; Degree <= Order; ++Degree)
		{
			// A rotation mixes only channels of one degree; degree 2 holds channels 4 to 8, a
			// block of 5 by 5.
			const int32 First = Degree * Degree;
			const int32 Width = 2 * Degree + 1;
			const double* Block = FieldRotation.GetBlock(Degree);
			for (int32 Column = 0; Column < Width; ++Column)
			{
				double Sum = 0.0;
				for (int32 Inner = 0; Inner < Width; ++Inner)
				{
					Sum += static_cast<double>(Row[First + Inner]) * Block[Inner * Width + Column];
				}
				Turned[First + Column] = static_cast<float>(Sum);
			}
		}
	}
}

bool FDesignedDecoder::Decode(const FAmbisonicsSoundfieldBuffer& InputData, const Vy::Math::TQuat<double>& Rotation,
	AlignedFloatBuffer& OutputData)
{
	if (NumSpeakers == 0 || InputData.NumChannels != NumAmbiChannels)
	{
		return false;
	}
	const int32 NumFrames = InputData.AudioBuffer.Num() / NumAmbiChannels;
	// Widened to 64 bits before multiplying, so a long block cannot overflow the size check.
	if (OutputData.Num() < static_cast<int64>(NumFrames) * NumSpeakers)
	{
		return false;
	}
	if (!SameRotation(Rotation, TurnedFor))
	{
		TurnGains(Rotation);
	}
	const float* Input = InputData.AudioBuffer.GetData();
	float* Gains = TurnedGains.GetData();
	float* Output = OutputData.GetData();
	// The channel count is (order + 1)²: 9 and 25 are orders 2 and 4, while 16 and 36, orders 3
	// and 5, take the default.
	switch (NumAmbiChannels)
	{
	case 4:
		FSoundFieldDecoder::FirstOrderDecodeLoop(NumFrames, NumSpeakers, Input, NumAmbiChannels, Gains, Output);
		break;
	case 9:
	case 25:
		FSoundFieldDecoder::EvenOrderDecodeLoop(NumFrames, NumSpeakers, Input, NumAmbiChannels, Gains, Output);
		break;
	default:
		FSoundFieldDecoder::OddOrderDecodeLoop(NumFrames, NumSpeakers, Input, NumAmbiChannels, Gains, Output);
		break;
	}
	return true;
}
