#include "DecoderChoice.h"

#include "ProgramError.h"

namespace
{
	template <typename TEnum>
	std::optional<TEnum> FindByName(const std::string& Name, std::initializer_list<TEnum> Values, const char* (*NameOf)(TEnum))
	{
		for (const TEnum Value : Values)
		{
			if (Name == NameOf(Value))
			{
				return Value;
			}
		}
		return std::nullopt;
	}
}

const std::vector<std::string>& GetDecoderMethodNames()
{
	static const std::vector<std::string> Names{"sampling", "allrad", "epad"};
	return Names;
}

const std::vector<std::string>& GetOrderWeightingNames()
{
	static const std::vector<std::string> Names{"module", "basic", "max-re", "in-phase"};
	return Names;
}

const std::vector<std::string>& GetGainNormalisationNames()
{
	static const std::vector<std::string> Names{"energy", "amplitude", "none"};
	return Names;
}

FDecoderChoice MakeDecoderChoice(const std::string& Method, const std::string& Weighting, const std::string& Normalisation)
{
	FDecoderChoice Choice;
	Choice.Method = FindByName(Method, {EDecoderMethod::Sampling, EDecoderMethod::AllRad, EDecoderMethod::Epad},
		GetDecoderMethodName);
	if (!Weighting.empty())
	{
		Choice.Weighting = *FindByName(Weighting,
			{EOrderWeighting::Module, EOrderWeighting::Basic, EOrderWeighting::MaxRe, EOrderWeighting::InPhase},
			GetOrderWeightingName);
		if (!Choice.Method)
		{
			Choice.Method = EDecoderMethod::Sampling;
		}
	}
	if (!Normalisation.empty())
	{
		Choice.Normalisation = *FindByName(Normalisation,
			{EGainNormalisation::Energy, EGainNormalisation::Amplitude, EGainNormalisation::None},
			GetGainNormalisationName);
	}
	else if (Choice.Weighting == EOrderWeighting::Module)
	{
		Choice.Normalisation = EGainNormalisation::None;
	}
	return Choice;
}

FDecoderDesign DesignForLayout(const FDecoderChoice& Choice, const FSpeakerLayout& Layout, int32 Order)
{
	FDecoderDesign Design =
		DesignDecoder({Choice.Method.value_or(EDecoderMethod::Sampling), Choice.Weighting, Choice.Normalisation, Order},
			Layout.Speakers);
	if (!Design.IsValid())
	{
		throw FProgramError("cannot design the " + DescribeDecoderChoice(Choice) + " decoder for " + Layout.Name
			+ " at order " + std::to_string(Order) + ": " + Design.Error);
	}
	return Design;
}

std::string DescribeDecoderChoice(const FDecoderChoice& Choice)
{
	if (!Choice.Method)
	{
		return "direct";
	}
	return std::string(GetDecoderMethodName(*Choice.Method)) + ", " + GetOrderWeightingName(Choice.Weighting);
}
