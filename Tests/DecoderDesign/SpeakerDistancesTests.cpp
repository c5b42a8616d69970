/*
 * Checks how speakers at unequal distances are brought into line. AlignSpeakerDistances turns
 * distances and a sample rate into a delay and a gain per speaker, or an error; FSpeakerDelays is
 * built from that result and applies it in place to interleaved blocks, holding samples from one
 * block to the next until Reset. The tests go from the numbers themselves, through streams cut
 * into blocks of many lengths, to the sound summed at the listening position. The last ones cover
 * allocation and rejected input.
 */
#include "DecoderDesignTestSupport.h"
#include "Memory/Memory.h"
#include "SpeakerDistances.h"
#include "SphericalHarmonicsClosedForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>

namespace
{
	// Turns whole frames of travel into metres. It has to match the speed behind
	// AlignSpeakerDistances, or the travel times and the delays would no longer add up to the same
	// frame.
	constexpr double SpeedOfSound = 343.0;

	TEST(SpeakerDistances, NearerSpeakersAreDelayedToTheSampleAndLoweredByTheDistanceRatio)
	{
		struct FCase
		{
			const char* What;
			std::vector<double> Distances;
			double SampleRate;
			std::vector<int32> Delays;
			std::vector<float> Gains;
		};
		// The farthest speaker keeps delay 0 and gain 1; the others wait for the rounded
		// difference and are scaled by distance / farthest. At 96 kHz a metre is 279.88 samples,
		// so 1.99 m against 2 m gives 2.8, rounded to 3, and a gain of 1.99 / 2 = 0.995.
		const FCase Cases[] = {
			// 1 m is 139.94 samples at 48 kHz, 128.57 at 44.1 kHz.
			{"one metre nearer", {2.0, 3.0}, 48000.0, {140, 0}, {2.0f / 3.0f, 1.0f}},
			{"one metre nearer at 44.1 kHz", {3.0, 2.0}, 44100.0, {0, 129}, {1.0f, 2.0f / 3.0f}},
			{"all alike", {1.5, 1.5, 1.5}, 48000.0, {0, 0, 0}, {1.0f, 1.0f, 1.0f}},
			{"a few centimetres", {2.0, 1.99, 1.5}, 96000.0, {0, 3, 140}, {1.0f, 0.995f, 0.75f}},
		};
		for (const FCase& Case : Cases)
		{
			const FSpeakerAlignment Alignment = AlignSpeakerDistances(Case.Distances, Case.SampleRate);
			ASSERT_TRUE(Alignment.IsValid()) << Case.What << ": " << Alignment.Error;
			EXPECT_EQ(Alignment.DelayFrames, Case.Delays) << Case.What;
			for (size_t Speaker = 0; Speaker < Case.Gains.size(); ++Speaker)
			{
				EXPECT_FLOAT_EQ(Alignment.Gains[Speaker], Case.Gains[Speaker]) << Case.What;
			}
		}
	}

	// Blocks shorter and longer than the delay: every speaker's impulse comes out at its delay,
	// scaled, whatever the block boundaries.
	TEST(SpeakerDistances, DelaysCarryAcrossBlocksOfAnyLength)
	{
		// The delays are 140, 0 and 70 frames, so the impulses written at frame 5 must come out at
		// frames 145, 5 and 75.
		const FSpeakerAlignment Alignment = AlignSpeakerDistances({2.0, 3.0, 2.5}, 48000.0);
		FSpeakerDelays Delays(Alignment);
		constexpr int32 NumSpeakers = 3;
		constexpr int32 NumFrames = 400;
		std::vector<float> Stream(NumFrames * NumSpeakers, 0.0f);
		for (int32 Speaker = 0; Speaker < NumSpeakers; ++Speaker)
		{
			Stream[static_cast<size_t>(5 * NumSpeakers + Speaker)] = 1.0f;
		}
		int32 Done = 0;
		// The blocks end at frames 1, 38, 102, 252 and 400. The impulses enter in the second
		// block; the undelayed one leaves in that block, the one due at 75 in the third and the
		// one due at 145 in the fourth, so two of them must be held across a boundary. The lengths
		// must add up to NumFrames.
		for (const int32 Block : {1, 37, 64, 150, 148})
		{
			Delays.Process(Stream.data() + Done * NumSpeakers, Block);
			Done += Block;
		}
		ASSERT_EQ(Done, NumFrames);
		for (int32 Speaker = 0; Speaker < NumSpeakers; ++Speaker)
		{
			const int32 Expected = 5 + Alignment.DelayFrames[static_cast<size_t>(Speaker)];
			for (int32 Frame = 0; Frame < NumFrames; ++Frame)
			{
				EXPECT_EQ(Stream[static_cast<size_t>(Frame * NumSpeakers + Speaker)],
					Frame == Expected ? Alignment.Gains[static_cast<size_t>(Speaker)] : 0.0f)
					<< "speaker " << Speaker << " frame " << Frame;
			}
		}
	}

	// A stream through FSpeakerDelays in blocks of Blocks (repeated), compared bit for bit with
	// a plain delay line per speaker over the whole stream: output frame f of speaker s is
	// Gains[s] × input frame f − Delays[s] (0 before the stream began). Halfway the stream
	// starts again after Reset, which must forget everything held.
	TEST(SpeakerDistances, EveryBlockGivesThePlainDelayLinesBits)
	{
		struct FDelaySet
		{
			const char* What;
			int32 (*Delay)(int32 Speaker);
		};
		// The sets put the delays on either side of the longest block, 1024 frames: speaker 2
		// waits 18 frames in the short set, speaker 1 waits 1027 in the next and 2250 in the last.
		// The sets with delays also leave some speaker at 0, so delayed and undelayed channels are
		// mixed once there are enough speakers.
		const FDelaySet DelaySets[] = {
			{"no delays", [](int32) { return 0; }},
			{"short delays", [](int32 Speaker) { return Speaker == 1 ? 0 : (Speaker * 37 + 5) % 61; }},
			{"delays beyond a block", [](int32 Speaker) { return Speaker % 3 == 0 ? 0 : 1020 + 7 * Speaker; }},
			{"delays beyond two blocks", [](int32 Speaker) { return Speaker == 0 ? 0 : 2400 - 150 * (Speaker % 5); }},
		};
		const std::vector<int32> BlockRuns[] = {{1}, {7}, {64}, {1024}, {1, 7, 64, 1024, 3, 300}};
		const float Infinity = std::numeric_limits<float>::infinity();
		// Signed zeros, subnormals, infinities, NaNs and a value near the float limit show up any
		// step that changes bits a plain multiplication would keep. One is placed at every 53rd
		// sample; 53 is prime and no speaker count is a multiple of it, so they move through all
		// the channels instead of staying on one.
		const float Specials[] = {0.0f, -0.0f, 1e-40f, -1e-40f, Infinity, -Infinity, std::numeric_limits<float>::quiet_NaN(),
			-std::numeric_limits<float>::quiet_NaN(), 3e38f};
		int32 NumRuns = 0;
		for (const int32 NumSpeakers : {1, 2, 3, 4, 5, 6, 8, 10, 12, 16})
		{
			for (const FDelaySet& DelaySet : DelaySets)
			{
				FSpeakerAlignment Alignment;
				for (int32 Speaker = 0; Speaker < NumSpeakers; ++Speaker)
				{
					Alignment.DelayFrames.push_back(DelaySet.Delay(Speaker));
					Alignment.Gains.push_back(Speaker == 0 ? 1.0f : 1.0f / static_cast<float>(Speaker + 2));
				}
				const int32 MaxDelay = *std::max_element(Alignment.DelayFrames.begin(), Alignment.DelayFrames.end());
				// Long enough for the longest delay to run out and for delayed samples to follow
				// well after it. Even with no delays, 2100 frames give two full blocks of 1024 and
				// a remainder of 52.
				const int32 NumFrames = 2 * MaxDelay + 2100;
				std::mt19937 Random(NumSpeakers * 100 + MaxDelay);
				std::uniform_real_distribution<float> Uniform(-1.0f, 1.0f);
				std::vector<float> Input(static_cast<size_t>(NumFrames * NumSpeakers));
				for (size_t Index = 0; Index < Input.size(); ++Index)
				{
					Input[Index] = Index % 53 == 0 ? Specials[(Index / 53) % std::size(Specials)] : Uniform(Random);
				}
				std::vector<float> Expected(Input.size());
				for (int32 Frame = 0; Frame < NumFrames; ++Frame)
				{
					for (int32 Speaker = 0; Speaker < NumSpeakers; ++Speaker)
					{
						const int32 From = Frame - Alignment.DelayFrames[static_cast<size_t>(Speaker)];
						Expected[static_cast<size_t>(Frame * NumSpeakers + Speaker)] = Alignment.Gains[static_cast<size_t>(Speaker)]
							* (From >= 0 ? Input[static_cast<size_t>(From * NumSpeakers + Speaker)] : 0.0f);
					}
				}
				for (const std::vector<int32>& Blocks : BlockRuns)
				{
					FSpeakerDelays Delays(Alignment);
					for (const bool bAfterReset : {false, true})
					{
						if (bAfterReset)
						{
							Delays.Reset();
						}
						std::vector<float> Stream = Input;
						int32 Done = 0;
						for (size_t Index = 0; Done < NumFrames; ++Index)
						{
							const int32 Block = std::min(Blocks[Index % Blocks.size()], NumFrames - Done);
							Delays.Process(Stream.data() + Done * NumSpeakers, Block);
							Done += Block;
						}
						int32 NumWrong = 0;
						for (size_t Index = 0; Index < Stream.size(); ++Index)
						{
							// Bits are compared because NaN is unequal to itself and -0 equals 0
							// as floats. NumWrong rises only on a mismatch, and the limit of 3
							// keeps one broken run from flooding the log.
							if (std::bit_cast<uint32_t>(Stream[Index]) != std::bit_cast<uint32_t>(Expected[Index]) && NumWrong++ < 3)
							{
								ADD_FAILURE() << NumSpeakers << " speakers, " << DelaySet.What << ", blocks of " << Blocks[0]
											  << (Blocks.size() > 1 ? " and more" : "") << (bAfterReset ? ", after Reset" : "")
											  << ": frame " << Index / NumSpeakers << " speaker " << Index % NumSpeakers << " is "
											  << Stream[Index] << ", not " << Expected[Index];
							}
						}
						++NumRuns;
					}
				}
			}
		}
		// Speaker counts × delay sets × block runs × the passes before and after Reset.
		EXPECT_EQ(NumRuns, 10 * 4 * 5 * 2);
	}

	// 7.1.4 with every speaker at its own distance (whole samples of travel, so arrival times
	// are exact): a plane-wave impulse from each speaker's direction, decoded by AllRAD at order
	// 3, aligned and carried to the centre, arrives there in one frame, the farthest speaker's
	// travel time; without the alignment it arrives spread over several.
	TEST(SpeakerDistances, AnImpulseFromEverySpeakersDirectionArrivesAtTheCentreAtOnce)
	{
		const std::vector<FDesignSpeaker> Room = DesignTestSupport::SevenOneFour();
		// The largest entry, 300, is the frame in which everything should meet. A speaker 200
		// frames away is delayed by 100, one 300 away by nothing. Centre is sized and read by this
		// number, so a longer travel time here means changing both.
		const int32 TravelFrames[12] = {280, 300, 260, 300, 250, 270, 290, 240, 220, 230, 210, 200};
		constexpr double SampleRate = 48000.0;
		std::vector<double> Distances;
		for (const int32 Frames : TravelFrames)
		{
			Distances.push_back(Frames * SpeedOfSound / SampleRate);
		}
		const FDecoderDesign Design =
			DesignDecoder({EDecoderMethod::AllRad, EOrderWeighting::MaxRe, EGainNormalisation::Energy, 3}, Room);
		ASSERT_TRUE(Design.IsValid()) << Design.Error;
		for (const bool bAligned : {true, false})
		{
			for (const FDesignSpeaker& Source : Room)
			{
				if (Source.Channel == 3)
				{
					continue;
				}
				const std::vector<double> Field = TestSupport::Sn3dGains(3, -Source.Azimuth * std::numbers::pi / 180.0,
					Source.Elevation * std::numbers::pi / 180.0);
				constexpr int32 NumFrames = 512;
				std::vector<float> Speakers(NumFrames * 12, 0.0f);
				for (int32 Speaker = 0; Speaker < 12; ++Speaker)
				{
					double Gain = 0.0;
					for (int32 Channel = 0; Channel < 16; ++Channel)
					{
						Gain += Design.ExactGains[static_cast<size_t>(Speaker * 16 + Channel)] * Field[static_cast<size_t>(Channel)];
					}
					// Only frame 0 is filled, one sample per speaker, which makes the decoded
					// plane wave an impulse.
					Speakers[static_cast<size_t>(Speaker)] = static_cast<float>(Gain);
				}
				// Equal distances give delays of 0 and gains of 1, so the unaligned run takes the
				// same path through FSpeakerDelays and differs in nothing but the alignment.
				FSpeakerDelays Delays(AlignSpeakerDistances(bAligned ? Distances : std::vector<double>(12, 1.0), SampleRate));
				Delays.Process(Speakers.data(), NumFrames);
				// At the centre: each speaker's sound after its travel time, falling as 1 / distance.
				std::vector<double> Centre(NumFrames + 300, 0.0);
				for (int32 Frame = 0; Frame < NumFrames; ++Frame)
				{
					for (int32 Speaker = 0; Speaker < 12; ++Speaker)
					{
						Centre[static_cast<size_t>(Frame + TravelFrames[Speaker])] +=
							Speakers[static_cast<size_t>(Frame * 12 + Speaker)] / Distances[static_cast<size_t>(Speaker)];
					}
				}
				int32 NumSounding = 0;
				for (size_t Frame = 0; Frame < Centre.size(); ++Frame)
				{
					// Adds 1 for each frame that sounds. The threshold passes over gains that are
					// zero but for rounding, which could otherwise count as arrivals in the
					// unaligned run.
					NumSounding += std::abs(Centre[Frame]) > 1e-6;
				}
				if (bAligned)
				{
					EXPECT_EQ(NumSounding, 1) << "from speaker " << Source.Channel;
					EXPECT_GT(std::abs(Centre[300]), 0.01) << "from speaker " << Source.Channel;
				}
				else
				{
					EXPECT_GT(NumSounding, 1) << "from speaker " << Source.Channel;
				}
			}
		}
	}

	// Past the lines' end, where the held samples move back, on the compiled speaker counts and
	// on the others.
	TEST(SpeakerDistances, SteadyBlocksAllocateNothing)
	{
		for (const std::vector<double>& Distances : {std::vector<double>{2.0, 3.0, 2.5, 1.0}, std::vector<double>{2.0, 3.0, 2.5, 1.0, 2.2}})
		{
			const int32 NumSpeakers = static_cast<int32>(Distances.size());
			FSpeakerDelays Delays(AlignSpeakerDistances(Distances, 48000.0));
			std::vector<float> Block(static_cast<size_t>(256 * NumSpeakers), 0.5f);
			// The first block runs before the counter starts, so memory taken on first use is not
			// counted. The speaker at 1 m waits 280 frames, longer than a block, so samples are
			// held throughout.
			Delays.Process(Block.data(), 256);
			const FScopedAllocationCounter Counter;
			for (int Round = 0; Round < 24; ++Round)
			{
				// Alternates blocks of 256 and 225 frames, so the block ends keep shifting against
				// the held samples. The block is fed back in place; its values do not matter here,
				// only the allocations.
				Delays.Process(Block.data(), 256 - 31 * (Round % 2));
			}
			Delays.Reset();
			Delays.Process(Block.data(), 256);
			EXPECT_EQ(Counter.Allocations(), 0u) << NumSpeakers << " speakers";
		}
	}

	TEST(SpeakerDistances, BadInputGetsAReportAndLeavesBlocksAlone)
	{
		struct FCase
		{
			const char* What;
			std::vector<double> Distances;
			double SampleRate;
			const char* Expected;
		};
		// The reports count speakers from 1, so the bad distance at index 1 is expected as speaker
		// 2.
		const FCase Cases[] = {
			{"no speakers", {}, 48000.0, "no speaker distances"},
			{"a distance of 0", {2.0, 0.0}, 48000.0, "speaker 2's distance"},
			{"a NaN distance", {std::nan(""), 2.0}, 48000.0, "speaker 1's distance"},
			{"a distance of 2 km", {2000.0, 2.0}, 48000.0, "at most 1000 m"},
			{"a sample rate of 0", {2.0, 3.0}, 0.0, "sample rate"},
		};
		for (const FCase& Case : Cases)
		{
			const FSpeakerAlignment Alignment = AlignSpeakerDistances(Case.Distances, Case.SampleRate);
			EXPECT_FALSE(Alignment.IsValid()) << Case.What;
			EXPECT_NE(Alignment.Error.find(Case.Expected), std::string::npos) << Case.What << ": " << Alignment.Error;
			// Delays built from a failed alignment must still accept blocks and pass them through
			// unchanged, so a caller that goes on after the error keeps its sound.
			FSpeakerDelays Delays(Alignment);
			std::vector<float> Block = {0.25f, 0.5f, 0.75f, 1.0f};
			Delays.Process(Block.data(), 2);
			EXPECT_EQ(Block, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f})) << Case.What;
		}
	}
}
