/*
 * Checks ParseAmbdecDecoderText by three routes: gains worked out by hand for two presets held as
 * text, error messages for edited copies of one of them, and a second, independent reading of the
 * presets installed on the machine. A preset's gains arrive in file column order and in the file's
 * scale, and the tests expect them in ACN order, scaled to act on SN3D signals, with order gains
 * multiplied in. The installed presets then go through FDesignedDecoder with random samples, and
 * its output is compared with the plain matrix product. That last test needs the ambdec package
 * and fails without it.
 */
#include "AmbdecDecoderFile.h"
#include "DesignedDecoder.h"
#include "FuMaClosedForm.h"
#include "InterchangeError.h"
#include "LayoutFiles.h"
#include "RandomSamples.h"
#include "SphericalHarmonicsClosedForm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
	// A two-band preset of version 3: FuMa gains for W, Y, X, V, U (mask 11b), order gains.
	const char* const DualBandPreset = R"(# a fixture
/description      five speakers, two bands
/version          3
/dec/chan_mask    11b
/dec/freq_bands   2
/dec/speakers     2
/dec/coeff_scale  fuma
/opt/xover_freq   600
/opt/xover_ratio  0.0
/opt/delay_comp   on
/opt/level_comp   off
/speakers/{
add_spkr    LF     1.500     30.0      0.0    system:playback_1
add_spkr    RF     2.500    -30.0      0.0    system:playback_2
/}
/lfmatrix/{
order_gain     1.0  1.0  1.0  1.0
add_row     0.4  0.3 -0.2  0.1 -0.05
add_row     0.4 -0.3 -0.2 -0.1 -0.05
/}
/hfmatrix/{
order_gain     2.0  0.5  0.25  1.0
add_row     0.4  0.3 -0.2  0.1 -0.05
add_row     0.4 -0.3 -0.2 -0.1 -0.05
/}
/end
)";

	// Version 2: orders instead of a mask, columns in Furse-Malham order (W X Y Z), one band.
	const char* const OrderPreset = R"(/version 2
/dec/hor_order 1
/dec/ver_order 1
/dec/freq_bands 1
/dec/speakers 1
/dec/coeff_scale n3d
/speakers/{
add_spkr A 1.0 0.0 0.0
/}
/matrix/{
order_gain 1.0 3.0
add_row 0.5 0.1 0.2 0.3
/}
)";

	// A band is one flat array, a row per speaker and a column per ACN channel, including channels
	// the file does not name. With 9 channels, row 1, channel 1 is element 1 · 9 + 1 = 10.
	double At(const FAmbdecDecoder& Decoder, int Band, int Row, int Channel)
	{
		return Decoder.Bands[static_cast<size_t>(Band)][static_cast<size_t>(Row * Decoder.GetNumAmbiChannels() + Channel)];
	}

	TEST(AmbdecDecoderFile, ReadsBothBandsInAcnOrderScaledForSn3dSignals)
	{
		const FAmbdecDecoder Decoder = ParseAmbdecDecoderText(DualBandPreset, "two.ambdec");
		EXPECT_EQ(Decoder.Order, 2);
		EXPECT_EQ(Decoder.NumSpeakers, 2);
		// The mask is hexadecimal, bit n standing for ACN channel n: 11b is 1 0001 1011 in binary,
		// so bits 0, 1, 3, 4 and 8. Channel 8 belongs to degree 2, hence the order 2 above.
		EXPECT_EQ(Decoder.Channels, (std::vector<int32>{0, 1, 3, 4, 8}));
		EXPECT_EQ(Decoder.CrossoverHz, 600.0);
		EXPECT_TRUE(Decoder.bDelayCompensation);
		EXPECT_FALSE(Decoder.bLevelCompensation);
		ASSERT_EQ(Decoder.Bands.size(), 2u);
		// FuMa W is SN3D W / √2, U and V SN3D × 2 / √3; the other channels of the mask as they are.
		const double ToV = 2.0 / std::sqrt(3.0);
		// The five numbers of the first add_row land on channels 0, 1, 3, 4 and 8; channels 2, 5,
		// 6 and 7 are not in the mask and must read as zero. The low band's order gains are all 1,
		// so they do not show here.
		const double Low[9] = {0.4 / std::sqrt(2.0), 0.3, 0.0, -0.2, 0.1 * ToV, 0.0, 0.0, 0.0, -0.05 * ToV};
		for (int Channel = 0; Channel < 9; ++Channel)
		{
			EXPECT_NEAR(At(Decoder, 0, 0, Channel), Low[Channel], 1e-15) << Channel;
			// Order gains go by degree: channel 0, channels 1 to 3, channels 4 to 8. The fourth
			// value in the file, 1.0, is for degree 3 and finds no channel in this preset.
			const double OrderGain = Channel == 0 ? 2.0 : Channel < 4 ? 0.5 : 0.25;
			EXPECT_NEAR(At(Decoder, 1, 0, Channel), Low[Channel] * OrderGain, 1e-15) << Channel;
		}
		// The two rows differ only in the sign of channels 1 and 4, so this catches rows that are
		// swapped or read twice.
		EXPECT_NEAR(At(Decoder, 0, 1, 1), -0.3, 1e-15);

		// The high band's level over the low band's, in dB.
		std::string Louder = DualBandPreset;
		// 16 is the length of the text being replaced, both spaces included; it has to change
		// along with the preset's spacing.
		Louder.replace(Louder.find("xover_ratio  0.0"), 16, "xover_ratio  6.0");
		// 6 dB is a factor of 10^(6/20) = 10^0.3, about 1.995, on top of the high band's order
		// gain 0.5: 0.3 · 0.5 · 1.995 is about 0.299.
		EXPECT_NEAR(At(ParseAmbdecDecoderText(Louder, "louder.ambdec"), 1, 0, 1), 0.3 * 0.5 * std::pow(10.0, 0.3), 1e-12);
	}

	TEST(AmbdecDecoderFile, OlderPresetsGiveOrdersAndFuMaColumnOrder)
	{
		const FAmbdecDecoder Decoder = ParseAmbdecDecoderText(OrderPreset, "old.ambdec");
		EXPECT_EQ(Decoder.Order, 1);
		// Channels keeps the file's column order, here W X Y Z, while the gains in Bands are
		// already sorted by ACN. So the second column, 0.1, is looked up below as channel 3.
		EXPECT_EQ(Decoder.Channels, (std::vector<int32>{0, 3, 1, 2}));
		ASSERT_EQ(Decoder.Bands.size(), 1u);
		// N3D gains act on SN3D × √3 at first order; the order gain 3 on top.
		EXPECT_NEAR(At(Decoder, 0, 0, 0), 0.5, 1e-15);
		EXPECT_NEAR(At(Decoder, 0, 0, 3), 0.1 * 3.0 * std::sqrt(3.0), 1e-14);
		EXPECT_NEAR(At(Decoder, 0, 0, 1), 0.2 * 3.0 * std::sqrt(3.0), 1e-14);
		EXPECT_NEAR(At(Decoder, 0, 0, 2), 0.3 * 3.0 * std::sqrt(3.0), 1e-14);
	}

	TEST(AmbdecDecoderFile, WhatCannotBeHonouredIsRefusedInOneLineNamingFileAndLine)
	{
		struct FCase
		{
			const char* What;
			// Must occur in DualBandPreset; the first occurrence is replaced. Both matrices hold
			// the same rows, so the row cases carry their From text on to /hfmatrix or /end to
			// pick the band they mean.
			std::string From;
			std::string To;
			const char* Expected;
		};
		const FCase Cases[] = {
			{"a mask past order 5", "11b", "1000000000", "line 4: channel mask '1000000000' has channels past order 5"},
			{"an empty mask", "11b", "0", "line 4: channel mask '0' names no channel"},
			{"FuMa past order 3", "11b", "1ffff", "line 4: FuMa gains stop at order 3"},
			{"a short row", "add_row     0.4 -0.3 -0.2 -0.1 -0.05\n/}\n/hfmatrix", "add_row 0.4 -0.3\n/}\n/hfmatrix",
				"line 19: the row has 2 gains; the channels ask for 5"},
			{"a word in a row", "add_row     0.4  0.3 -0.2  0.1 -0.05\nadd_row     0.4 -0.3 -0.2 -0.1 -0.05\n/}\n/end",
				"add_row     0.4  0.3 -0.2  0.1 -0.05\nadd_row     0.4 -0.3 x -0.1 -0.05\n/}\n/end", "line 24: 'x' is not a number"},
			{"a missing row", "add_row     0.4  0.3 -0.2  0.1 -0.05\nadd_row     0.4 -0.3 -0.2 -0.1 -0.05\n/}\n/end",
				"add_row     0.4  0.3 -0.2  0.1 -0.05\n/}\n/end", "line 24: /hfmatrix/ has 1 rows for 2 speakers"},
			{"an unknown scale", "coeff_scale  fuma", "coeff_scale  maxn", "line 7: unknown coefficient scale 'maxn'"},
			{"no high band", "/hfmatrix/{", "/other/{", "2 bands and no /hfmatrix/ matrix"},
			{"too few order gains", "order_gain     2.0  0.5  0.25  1.0", "order_gain     2.0  0.5", "/hfmatrix/ has 2 order gains for order 2"},
			{"a crossover of 0 Hz", "xover_freq   600", "xover_freq   0", "line 8: the crossover must be above 0 Hz"},
			{"three bands", "freq_bands   2", "freq_bands   3", "line 5: '3' is not a whole number from 1 to 2"},
			{"gains past a double", "xover_ratio  0.0", "xover_ratio  7000",
				"/hfmatrix/ has gains too large for a number (with its order gains and the crossover ratio)"},
			{"a long word", "coeff_scale  fuma", "coeff_scale  " + std::string(5000, 'x'), "(5000 bytes)"},
		};
		for (const FCase& Case : Cases)
		{
			std::string Text = DualBandPreset;
			const size_t Found = Text.find(Case.From);
			// Stops the test if an edit of the preset has removed the text, since replace would
			// throw at npos.
			ASSERT_NE(Found, std::string::npos) << Case.What;
			Text.replace(Found, Case.From.size(), Case.To);
			try
			{
				ParseAmbdecDecoderText(Text, "bad.ambdec");
				ADD_FAILURE() << Case.What << ": accepted";
			}
			catch (const FInterchangeError& Error)
			{
				const std::string Message = Error.what();
				// rfind from position 0 can match only at the start, so this tests the prefix.
				EXPECT_EQ(Message.rfind("decoder file 'bad.ambdec'", 0), 0u) << Case.What << ": " << Message;
				EXPECT_NE(Message.find(Case.Expected), std::string::npos) << Case.What << ": " << Message;
				EXPECT_EQ(Message.find('\n'), std::string::npos) << Case.What;
			}
		}
	}

	// The file's gains for one band as written, by a reader of this test's own: rows of
	// numbers, the order gains, the columns in file order.
	struct FWrittenBand
	{
		std::vector<double> OrderGains;
		std::vector<std::vector<double>> Rows;
	};

	// Bands come out in file order, and the caller pairs them by index with the parser's, where
	// the low band is 0 and the high band 1.
	std::vector<FWrittenBand> ReadWrittenBands(const std::string& Text)
	{
		std::vector<FWrittenBand> Bands;
		std::istringstream Lines(Text);
		bool bInMatrix = false;
		for (std::string Line; std::getline(Lines, Line);)
		{
			std::istringstream Fields(Line);
			std::string Key;
			Fields >> Key;
			if (Key == "/matrix/{" || Key == "/lfmatrix/{" || Key == "/hfmatrix/{")
			{
				Bands.emplace_back();
				bInMatrix = true;
			}
			else if (Key == "/}")
			{
				bInMatrix = false;
			}
			else if (bInMatrix && (Key == "order_gain" || Key == "add_row"))
			{
				// Reading stops at the first field that is not a number. The comma expression
				// below yields Numbers so that both branches of the conditional have the same
				// type.
				std::vector<double> Numbers;
				for (double Number; Fields >> Number;)
				{
					Numbers.push_back(Number);
				}
				(Key == "order_gain" ? Bands.back().OrderGains = Numbers : (Bands.back().Rows.push_back(Numbers), Numbers));
			}
		}
		return Bands;
	}

	// SN3D × factor is the channel in Convention, from the closed forms at a direction where
	// no harmonic up to order 3 vanishes.
	double ClosedFormFactor(EAmbisonicConvention Convention, int32 AcnChannel)
	{
		// Degree l covers channels l² to l² + 2l, so the root rounded down is the degree: channel
		// 8 gives 2.83, hence 2.
		const int Degree = static_cast<int>(std::sqrt(static_cast<double>(AcnChannel)));
		if (Convention == EAmbisonicConvention::N3D)
		{
			return std::sqrt(2.0 * Degree + 1.0);
		}
		if (Convention == EAmbisonicConvention::AmbiX)
		{
			return 1.0;
		}
		// Indexed by ACN channel, giving the place in Furse-Malham order: ACN 1 (Y) is at 2. It
		// ends at degree 3, so a FuMa channel above 15 must not be passed in.
		constexpr int FuMaOfAcn[16] = {0, 2, 3, 1, 8, 6, 4, 5, 7, 15, 13, 11, 9, 10, 12, 14};
		const double Azimuth = 0.3;
		const double Elevation = 0.2;
		return TestSupport::FuMaGains(3, Azimuth, Elevation)[FuMaOfAcn[AcnChannel]]
			/ TestSupport::Sn3dGains(3, Azimuth, Elevation)[static_cast<size_t>(AcnChannel)];
	}

	const std::filesystem::path InstalledPresets = "/usr/share/ambdec/presets";

	// Every preset Debian's ambdec package ships (scripts/install-deps.sh installs it): the
	// matrices read equal the file's numbers times order gains and the closed-form scale; each
	// decodes through the module's decode loop as its matrix applied in double precision.
	TEST(AmbdecDecoderFile, EveryInstalledPresetReadsAsWrittenAndDecodesAsItsMatrix)
	{
		ASSERT_TRUE(std::filesystem::is_directory(InstalledPresets)) << "the ambdec package is missing: scripts/install-deps.sh";
		int NumPresets = 0;
		for (const auto& Entry : std::filesystem::directory_iterator(InstalledPresets))
		{
			if (Entry.path().extension() != ".ambdec")
			{
				continue;
			}
			++NumPresets;
			std::ifstream Stream(Entry.path());
			// The extra parentheses around the first argument keep this from being parsed as a
			// function declaration.
			const std::string Text((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
			const std::string Name = Entry.path().filename().string();
			const FAmbdecDecoder Decoder = ParseAmbdecDecoderText(Text, Name);
			const FSpeakerLayout Layout = ParseAmbdecText(Text, Name);
			EXPECT_EQ(Layout.Speakers.Num(), Decoder.NumSpeakers) << Name;
			const std::vector<FWrittenBand> Written = ReadWrittenBands(Text);
			ASSERT_EQ(Written.size(), Decoder.Bands.size()) << Name;
			const int32 NumChannels = Decoder.GetNumAmbiChannels();
			for (size_t Band = 0; Band < Written.size(); ++Band)
			{
				ASSERT_EQ(Written[Band].Rows.size(), static_cast<size_t>(Decoder.NumSpeakers)) << Name;
				for (int32 Row = 0; Row < Decoder.NumSpeakers; ++Row)
				{
					std::vector<double> Expected(static_cast<size_t>(NumChannels), 0.0);
					for (size_t Column = 0; Column < Decoder.Channels.size(); ++Column)
					{
						const int32 Channel = Decoder.Channels[Column];
						const int Degree = static_cast<int>(std::sqrt(static_cast<double>(Channel)));
						// Rows are indexed by file column, order gains by degree. at() throws if
						// the file has fewer numbers than the decoder has channels, instead of
						// reading past the end.
						Expected[static_cast<size_t>(Channel)] = Written[Band].Rows[static_cast<size_t>(Row)].at(Column)
							* Written[Band].OrderGains.at(static_cast<size_t>(Degree))
							* ClosedFormFactor(Decoder.CoefficientScale, Channel);
					}
					for (int32 Channel = 0; Channel < NumChannels; ++Channel)
					{
						ASSERT_NEAR(At(Decoder, static_cast<int>(Band), Row, Channel), Expected[static_cast<size_t>(Channel)], 1e-12)
							<< Name << " band " << Band << " row " << Row << " channel " << Channel;
					}
				}

				FDecoderDesign Design;
				Design.Order = Decoder.Order;
				Design.NumSpeakers = Decoder.NumSpeakers;
				Design.ExactGains = Decoder.Bands[Band];
				for (const double Gain : Design.ExactGains)
				{
					Design.Gains.push_back(static_cast<float>(Gain));
				}
				FDesignedDecoder Designed(Design);
				constexpr int32 NumFrames = 67;
				FAmbisonicsSoundfieldBuffer Packet;
				Packet.NumChannels = NumChannels;
				// The directory is visited in no specified order, so a preset's number, and with
				// it this argument, can differ between machines.
				Packet.AudioBuffer = TestSupport::RandomBuffer(NumChannels * NumFrames, 5u + static_cast<unsigned>(NumPresets));
				AlignedFloatBuffer Output;
				Output.AddZeroed(NumFrames * Decoder.NumSpeakers);
				// With the identity rotation the expected output is the band's matrix applied to
				// the samples as they are.
				ASSERT_TRUE(Designed.Decode(Packet, Vy::Math::TQuat<double>::Identity, Output)) << Name;
				for (int32 Frame = 0; Frame < NumFrames; ++Frame)
				{
					for (int32 Row = 0; Row < Decoder.NumSpeakers; ++Row)
					{
						double Sum = 0.0;
						for (int32 Channel = 0; Channel < NumChannels; ++Channel)
						{
							Sum += At(Decoder, static_cast<int>(Band), Row, Channel)
								* static_cast<double>(Packet.AudioBuffer.GetData()[Frame * NumChannels + Channel]);
						}
						// The output is single precision, hence a wider tolerance than the 1e-12
						// used for the matrix itself.
						ASSERT_NEAR(Output.GetData()[Frame * Decoder.NumSpeakers + Row], Sum, 1e-6) << Name << " frame " << Frame;
					}
				}
			}
		}
		// Without a minimum count, a directory holding no presets would pass without a single
		// comparison.
		EXPECT_GE(NumPresets, 60);
	}
}
