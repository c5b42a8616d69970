/*
 * Turns a request and a speaker list into a gain matrix, or into a design that carries only an
 * error. DesignDecoder checks the request, resolves the speakers' directions, lets DesignGains
 * pick the method, normalises the result and flattens it. The checks have to come first, because
 * DesignGains relies on them. A separate function turns the points of a spherical design into a
 * speaker layout that can be fed back in.
 */
#include "DecoderDesign.h"

#include "DesignMethods.h"
#include "RealHarmonics.h"
#include "SpeakerDirections.h"
#include "SphericalDesignSolver.h"

#include <cmath>
#include <numbers>

using namespace DecoderDesign;

namespace
{
	// Channel ids of a design layout: the first ids after the channel mask's, so that none is
	// taken for a centre or low-frequency speaker.
	constexpr int32 FirstDesignChannel = 18;

	FDecoderDesign Failed(std::string Error)
	{
		FDecoderDesign Design;
		Design.Error = std::move(Error);
		return Design;
	}

	// Module weighting bypasses Method and the order weights altogether. The methods work from
	// Directions but still get NumRows, the full speaker count, so that the rows match the layout.
	// A method reports failure through OutError, not through the matrix.
	Eigen::MatrixXd DesignGains(const FDecoderDesignRequest& Request, const std::vector<FDesignSpeaker>& Speakers,
		const std::vector<FSpeakerDirection>& Directions, std::string& OutError)
	{
		const int NumRows = static_cast<int>(Speakers.size());
		if (Request.Weighting == EOrderWeighting::Module)
		{
			return DesignModuleRows(Request.Order, Speakers);
		}
		const std::vector<double> Weights = ComputeOrderWeights(Request.Weighting, Request.Order);
		switch (Request.Method)
		{
		case EDecoderMethod::Sampling: return DesignSampling(Request.Order, Weights, Directions, NumRows);
		case EDecoderMethod::AllRad: return DesignAllRad(Request.Order, Weights, Directions, NumRows, OutError);
		case EDecoderMethod::Epad: return DesignEpad(Request.Order, Weights, Directions, NumRows);
		}
		// Reached only by a method without a case above, which DesignDecoder refuses before it
		// calls this.
		return {};
	}
}

// Also serves as DesignDecoder's validity test: a new enumerator without a case here is refused
// there as unknown.
const char* GetDecoderMethodName(EDecoderMethod Method)
{
	switch (Method)
	{
	case EDecoderMethod::Sampling: return "sampling";
	case EDecoderMethod::AllRad: return "allrad";
	case EDecoderMethod::Epad: return "epad";
	}
	return "";
}

const char* GetGainNormalisationName(EGainNormalisation Normalisation)
{
	switch (Normalisation)
	{
	case EGainNormalisation::None: return "none";
	case EGainNormalisation::Amplitude: return "amplitude";
	case EGainNormalisation::Energy: return "energy";
	}
	return "";
}

// Keeps the order and drops no speaker, so row i of the design belongs to entry i of the array.
std::vector<FDesignSpeaker> ToDesignSpeakers(const TArray<FSpeakerPositionInfo>& Speakers)
{
	std::vector<FDesignSpeaker> Result;
	for (int32 Index = 0; Index < Speakers.Num(); ++Index)
	{
		const FSpeakerPositionInfo& Speaker = Speakers.GetData()[Index];
		Result.push_back({Speaker.Channel, Speaker.Azimuth, Speaker.Elevation});
	}
	return Result;
}

FDecoderDesign DesignDecoder(const FDecoderDesignRequest& Request, const std::vector<FDesignSpeaker>& Speakers)
{
	if (Request.Order < 1 || Request.Order > MaxOrder)
	{
		// The text spells the range out itself, so it has to change together with MaxOrder.
		return Failed("the order must be 1 to 5, not " + std::to_string(Request.Order));
	}
	// Values outside the enumerations (a cast, a corrupt setting) have no name.
	if (*GetDecoderMethodName(Request.Method) == '\0')
	{
		return Failed("the method " + std::to_string(static_cast<int>(Request.Method)) + " is not one of sampling, allrad, epad");
	}
	if (*GetOrderWeightingName(Request.Weighting) == '\0')
	{
		return Failed("the weighting " + std::to_string(static_cast<int>(Request.Weighting))
			+ " is not one of module, basic, max-re, in-phase");
	}
	if (*GetGainNormalisationName(Request.Normalisation) == '\0')
	{
		return Failed("the normalisation " + std::to_string(static_cast<int>(Request.Normalisation))
			+ " is not one of none, amplitude, energy");
	}
	// Without this check DesignGains would answer an allrad or epad request with the module's rows
	// and no error.
	if (Request.Weighting == EOrderWeighting::Module && Request.Method != EDecoderMethod::Sampling)
	{
		return Failed(std::string("the module weighting belongs to the sampling decoder, not to ")
			+ GetDecoderMethodName(Request.Method));
	}
	std::string Error;
	const std::vector<FSpeakerDirection> Directions = GetSpeakerDirections(Speakers, Error);
	if (!Error.empty())
	{
		return Failed(Error);
	}
	Eigen::MatrixXd Gains = DesignGains(Request, Speakers, Directions, Error);
	if (!Error.empty())
	{
		return Failed(Error);
	}
	// Normalising before the copy gives ExactGains and Gains the same scale; they differ only by
	// the rounding to float.
	NormaliseGains(Gains, Request.Normalisation);

	FDecoderDesign Design;
	Design.Order = Request.Order;
	Design.NumSpeakers = static_cast<int32>(Speakers.size());
	// Written speaker by speaker, the layout FDesignedDecoder indexes: at order 1, with 4
	// channels, speaker 2's channel 1 lands at 2 * 4 + 1 = 9. Eigen stores matrices by column
	// unless told otherwise, so a plain memory copy could swap the axes.
	for (int Row = 0; Row < Gains.rows(); ++Row)
	{
		for (int Channel = 0; Channel < Gains.cols(); ++Channel)
		{
			Design.ExactGains.push_back(Gains(Row, Channel));
			Design.Gains.push_back(static_cast<float>(Gains(Row, Channel)));
		}
	}
	return Design;
}

FDecoderDesign DesignDecoder(const FDecoderDesignRequest& Request, const TArray<FSpeakerPositionInfo>& Speakers)
{
	return DesignDecoder(Request, ToDesignSpeakers(Speakers));
}

std::vector<FDesignSpeaker> MakeSphericalDesignLayout(int32 NumPoints, int32 Degree)
{
	std::vector<FDesignSpeaker> Layout;
	for (const Eigen::Vector3d& Point : SolveSphericalDesign(NumPoints, Degree))
	{
		// The minus sign makes azimuths grow from x towards negative y: the point (0, 1, 0) comes
		// out at -90.
		const double Azimuth = -std::atan2(Point.y(), Point.x()) * 180.0 / std::numbers::pi;
		// Using atan2 with the horizontal length needs no exact unit length and holds at the
		// poles: (0, 0, 1) gives 90.
		const double Elevation = std::atan2(Point.z(), std::hypot(Point.x(), Point.y())) * 180.0 / std::numbers::pi;
		// The size is read before the push, so the ids run 18, 19, 20 and on.
		Layout.push_back({FirstDesignChannel + static_cast<int32>(Layout.size()), Azimuth, Elevation});
	}
	return Layout;
}
