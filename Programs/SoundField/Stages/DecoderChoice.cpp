/*
 * Turns command-line names into a decoder choice and that choice into gain matrices for a layout.
 * MakeDecoderChoice resolves the names and fills in defaults that depend on one another;
 * DesignRoomDecoder then reads a preset file, designs one band through DesignForLayout, or designs
 * a low and a high band around a crossover. Failures of the design library and of the preset
 * parser both leave as FProgramError, and DescribeDecoderChoice supplies the wording for errors
 * and descriptions.
 */
#include "DecoderChoice.h"

#include "AmbdecDecoderFile.h"
#include "AmbisonicsFormat.h"
#include "DualBandDecoder.h"
#include "InterchangeError.h"
#include "ProgramError.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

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
	if (IsPresetFileName(Method))
	{
		Choice.PresetFile = Method;
	}
	// A preset's file name matches no method, so Method stays empty for it as for the direct
	// decode; PresetFile tells the two apart.
	Choice.Method = FindByName(Method, {EDecoderMethod::Sampling, EDecoderMethod::AllRad, EDecoderMethod::Epad},
		GetDecoderMethodName);
	if (!Weighting.empty())
	{
		Choice.Weighting = *FindByName(Weighting,
			{EOrderWeighting::Module, EOrderWeighting::Basic, EOrderWeighting::MaxRe, EOrderWeighting::InPhase},
			GetOrderWeightingName);
		// A preset keeps its own matrices, so it gets no sampling method here. An empty method
		// with weighting "module" and no normalisation ends as sampling, module, none, while a
		// normalisation given by name overrides that last default.
		if (!Choice.Method && Choice.PresetFile.empty())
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
	if (!Choice.PresetFile.empty())
	{
		return "preset " + std::filesystem::path(Choice.PresetFile).filename().string();
	}
	if (!Choice.IsDesigned())
	{
		return "direct";
	}
	// The method can be empty here: bDualBand alone makes a choice count as designed, and the
	// design functions fall back to sampling in the same way.
	const std::string Method = GetDecoderMethodName(Choice.Method.value_or(EDecoderMethod::Sampling));
	if (Choice.bDualBand)
	{
		const int32 Hertz = static_cast<int32>(std::lround(Choice.CrossoverHz.value_or(DefaultCrossoverHz)));
		return Method + ", basic < " + std::to_string(Hertz) + " Hz < " + GetOrderWeightingName(Choice.Weighting);
	}
	return Method + ", " + GetOrderWeightingName(Choice.Weighting);
}

bool IsPresetFileName(const std::string& Name)
{
	constexpr std::string_view Extension = ".ambdec";
	// The comparison is case-sensitive, and the size test rejects a bare ".ambdec" as well as
	// keeping the subtraction from wrapping around for shorter names.
	return Name.size() > Extension.size() && Name.compare(Name.size() - Extension.size(), Extension.size(), Extension) == 0;
}

namespace
{
	// The preset's matrices at Order: its channels where they are, higher ones silent.
	FRoomDesign ReadPreset(const FDecoderChoice& Choice, const FSpeakerLayout& Layout, int32 Order)
	{
		std::ifstream File(Choice.PresetFile);
		if (!File)
		{
			throw FProgramError("cannot read decoder file '" + Choice.PresetFile + "'");
		}
		std::ostringstream Text;
		Text << File.rdbuf();
		FAmbdecDecoder Preset;
		try
		{
			Preset = ParseAmbdecDecoderText(Text.str(), Choice.PresetFile);
		}
		catch (const FInterchangeError& Error)
		{
			throw FProgramError(Error.what());
		}
		// Rows are taken over in file order as the layout's speakers, so the counts must agree
		// before any matrix is built.
		if (Preset.NumSpeakers != Layout.Speakers.Num())
		{
			throw FProgramError("decoder file '" + Choice.PresetFile + "' has " + std::to_string(Preset.NumSpeakers)
				+ " speakers; layout " + Layout.Name + " has " + std::to_string(Layout.Speakers.Num()));
		}
		// A lower order is accepted and padded below; a higher one would need channels the input
		// does not have.
		if (Preset.Order > Order)
		{
			throw FProgramError("decoder file '" + Choice.PresetFile + "' decodes order " + std::to_string(Preset.Order)
				+ "; the input has order " + std::to_string(Order));
		}
		FRoomDesign Room;
		Room.CrossoverHz = Choice.CrossoverHz.value_or(Preset.CrossoverHz);
		// Distances given by the user switch both compensations on, even where the preset turns
		// them off.
		Room.bDelayCompensation = Preset.bDelayCompensation || !Choice.Distances.empty();
		Room.bLevelCompensation = Preset.bLevelCompensation || !Choice.Distances.empty();
		Room.Description = DescribeDecoderChoice(Choice);
		const int32 NumChannels = SoundFieldRendering::NumChannelsOfOrder(Order);
		for (const std::vector<double>& Gains : Preset.Bands)
		{
			FDecoderDesign Band;
			Band.Order = Order;
			Band.NumSpeakers = Preset.NumSpeakers;
			for (int32 Row = 0; Row < Preset.NumSpeakers; ++Row)
			{
				for (int32 Channel = 0; Channel < NumChannels; ++Channel)
				{
					// The source rows are as wide as the preset, the new ones as wide as Order.
					// With 4 preset channels and 16 at Order, row 2, channel 1 comes from index 2
					// * 4 + 1 = 9, and channels 4 to 15 become zero.
					Band.ExactGains.push_back(Channel < Preset.GetNumAmbiChannels()
							? Gains[static_cast<size_t>(Row * Preset.GetNumAmbiChannels() + Channel)]
							: 0.0);
					Band.Gains.push_back(static_cast<float>(Band.ExactGains.back()));
				}
			}
			Room.Bands.push_back(std::move(Band));
		}
		return Room;
	}
}

FRoomDesign DesignRoomDecoder(const FDecoderChoice& Choice, const FSpeakerLayout& Layout, int32 Order)
{
	// Tested first, so a preset's own bands are used whatever bDualBand, Method or Weighting say.
	if (!Choice.PresetFile.empty())
	{
		return ReadPreset(Choice, Layout, Order);
	}
	FRoomDesign Room;
	Room.Description = DescribeDecoderChoice(Choice);
	if (!Choice.bDualBand)
	{
		// CrossoverHz stays 0 with a single band.
		Room.Bands.push_back(DesignForLayout(Choice, Layout, Order));
		return Room;
	}
	Room.CrossoverHz = Choice.CrossoverHz.value_or(DefaultCrossoverHz);
	const FDualBandDesign Design = DesignDualBandDecoder(
		{Choice.Method.value_or(EDecoderMethod::Sampling), Choice.Weighting, Choice.Normalisation, Order},
		ToDesignSpeakers(Layout.Speakers), Room.CrossoverHz);
	if (!Design.IsValid())
	{
		throw FProgramError("cannot design the " + Room.Description + " decoder for " + Layout.Name + " at order "
			+ std::to_string(Order) + ": " + Design.Error);
	}
	// Low comes before high, the order FRoomDesign expects of two bands.
	Room.Bands = {Design.Low, Design.High};
	return Room;
}
