// The ambisonic channel conventions of files, and their conversion to and from the module's
// own: ACN channel order with SN3D scaling (ambiX).
//
// - ambix: ACN order, SN3D scaling, orders 0 to 5.
// - n3d: ACN order, N3D scaling: the channels of degree l are SN3D times sqrt(2l + 1).
// - fuma: Furse-Malham, orders 0 to 3: channels W X Y Z R S T U V K L M N O P Q, W at −3 dB,
//   every other channel scaled to a greatest gain of 1.
//
// Y and the other sine terms are positive to the left, Z up, in all three.
#pragma once

#include "AmbisonicsInterchangeApi.h"
#include "CoreTypes.h"

#include <optional>
#include <string>
#include <vector>

enum class EAmbisonicConvention
{
	AmbiX,
	FuMa,
	N3D,
};

// "ambix", "fuma" or "n3d".
AMBISONICSINTERCHANGE_API const char* GetConventionName(EAmbisonicConvention Convention);
AMBISONICSINTERCHANGE_API std::optional<EAmbisonicConvention> FindConvention(const std::string& Name);
// "ambix, fuma, n3d": the names for messages and help.
AMBISONICSINTERCHANGE_API std::string ListConventionNames();

// The highest order a convention defines: 5 (ambix, n3d), 3 (fuma).
AMBISONICSINTERCHANGE_API int32 GetMaxOrder(EAmbisonicConvention Convention);

// A linear map from frames of NumInputs channels to frames of NumOutputs channels, applied in
// double and rounded to float once per output sample.
struct AMBISONICSINTERCHANGE_API FChannelMatrix
{
	int32 NumInputs = 0;
	int32 NumOutputs = 0;
	std::vector<double> Gains; // [output][input]

	static FChannelMatrix Identity(int32 NumChannels);

	double At(int32 Output, int32 Input) const { return Gains[static_cast<std::size_t>(Output * NumInputs + Input)]; }

	// Whether the matrix is square with ones on its diagonal and zeros elsewhere.
	bool IsIdentity() const;

	// Out[f * OutStride + o] = sum over i of Gains[o][i] · In[f * InStride + i], for NumFrames
	// frames; the strides let the matrix read or write part of a wider frame. No allocation.
	// The identity copies each frame of finite samples (the sums' bits: −0 becomes +0) instead of
	// summing; a frame with an infinity or a NaN is summed as by any other matrix.
	void Apply(const float* In, int32 InStride, int32 NumFrames, float* Out, int32 OutStride) const;

private:
	void ApplyFrame(const float* InFrame, float* OutFrame) const;
};

// The channels of a convention at an order to ambiX channels, and back. Throws FInterchangeError
// for an order the convention does not define.
AMBISONICSINTERCHANGE_API FChannelMatrix MakeConversionToAmbiX(EAmbisonicConvention Convention, int32 Order);
AMBISONICSINTERCHANGE_API FChannelMatrix MakeConversionFromAmbiX(EAmbisonicConvention Convention, int32 Order);
