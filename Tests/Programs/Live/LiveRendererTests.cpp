// The audio callback's work in process: what it plays, how it turns, what an underrun and the
// end of the input give, and that none of it allocates.
#include "AmbisonicsFormat.h"
#include "LiveRenderer.h"

#include "HostEngine.h"
#include "NamedLayouts.h"
#include "Orientation.h"
#include "SceneFiles.h"
#include "RandomSamples.h"

#include "Memory/Memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
	using FQuat = Vy::Math::TQuat<double>;
	constexpr int32 Period = 64;
	constexpr int32 Order = 3;
	constexpr int32 NumAmbi = SoundFieldRendering::NumChannelsOfOrder(Order);

	// One period's output channels, as the audio server hands them.
	struct FOutputs
	{
		explicit FOutputs(int32 NumChannels, int32 NumFrames = Period)
			: Samples(static_cast<size_t>(NumChannels), std::vector<float>(static_cast<size_t>(NumFrames), 1.0f))
		{
			for (std::vector<float>& Channel : Samples)
			{
				Pointers.push_back(Channel.data());
			}
		}
		float At(int32 Channel, int32 Frame) const { return Samples[static_cast<size_t>(Channel)][static_cast<size_t>(Frame)]; }
		bool IsSilent() const
		{
			for (const std::vector<float>& Channel : Samples)
			{
				for (const float Sample : Channel)
				{
					if (Sample != 0.0f)
					{
						return false;
					}
				}
			}
			return true;
		}

		std::vector<std::vector<float>> Samples;
		std::vector<float*> Pointers;
	};

	class LiveRendererTest : public ::testing::Test
	{
	protected:
		LiveRendererTest() : Layout(*FindNamedLayout("7.1.4")), Ring(NumAmbi, 4096), Random(77)
		{
			Input = TestSupport::RandomSamples(static_cast<size_t>(NumAmbi * Period * 8), 21u);
		}

		std::unique_ptr<FLiveRenderer> MakeSpeakers()
		{
			return std::make_unique<FLiveRenderer>(
				Ring, Handoff, std::make_unique<FDecodeStage>(Layout, EDecodePath::Direct), NumAmbi, 256);
		}

		// The offline decode of input period Index at Rotation.
		AlignedFloatBuffer Reference(int32 Index, const FQuat& Rotation)
		{
			FAmbisonicsSoundfieldBuffer Packet;
			Packet.NumChannels = NumAmbi;
			Packet.AudioBuffer.Append(Input.data() + Index * Period * NumAmbi, Period * NumAmbi);
			AlignedFloatBuffer Speakers;
			ReferenceStage.Decode(Packet, Rotation, Speakers);
			return Speakers;
		}

		FHostEngine Host;
		FSpeakerLayout Layout;
		FFrameRing Ring;
		FOrientationHandoff Handoff;
		FDecodeStage ReferenceStage{Layout, EDecodePath::Direct};
		std::mt19937 Random;
		std::vector<float> Input;
	};

	bool SameBits(float A, float B)
	{
		return std::memcmp(&A, &B, sizeof(float)) == 0;
	}

	// Steady periods are the offline decode; a new orientation crossfades linearly from the old
	// decode to the new one across one period, ending on the new one, which then holds.
	// Nothing is allocated along the way.
	TEST_F(LiveRendererTest, SpeakersPlayTheDecodeAndCrossfadeToANewOrientationWithoutAllocating)
	{
		const std::unique_ptr<FLiveRenderer> Renderer = MakeSpeakers();
		ASSERT_EQ(Renderer->GetNumOutputs(), 12);
		ASSERT_EQ(Ring.Write(Input.data(), Period * 8), Period * 8);
		const FQuat Turned = MakeRotation({30.0, 10.0, 0.0});
		Renderer->Start();
		FOutputs Out(12);
		int64 Mismatches = 0;
		uint64 Allocations = 0;
		for (int32 Index = 0; Index < 6; ++Index)
		{
			if (Index == 3)
			{
				Handoff.Publish(FHandedOrientation{Turned, 12.5});
			}
			{
				const FScopedAllocationCounter Counter;
				Renderer->Render(Period, Out.Pointers.data());
				Allocations += Counter.Allocations();
			}
			// Only the period that took the orientation says so, with the time it came.
			double ReceivedSeconds = 0.0;
			ASSERT_EQ(Renderer->TookOrientation(ReceivedSeconds), Index == 3);
			EXPECT_EQ(ReceivedSeconds, Index == 3 ? 12.5 : ReceivedSeconds);
			const AlignedFloatBuffer From = Reference(Index, Index <= 3 ? FQuat() : Turned);
			const AlignedFloatBuffer To = Reference(Index, Index < 3 ? FQuat() : Turned);
			for (int32 Frame = 0; Frame < Period; ++Frame)
			{
				const float Share = Index == 3 ? static_cast<float>(Frame + 1) / Period : 1.0f;
				for (int32 Channel = 0; Channel < 12; ++Channel)
				{
					const int32 Sample = Frame * 12 + Channel;
					const float Expected = Index == 3 ? From[Sample] * (1.0f - Share) + To[Sample] * Share : To[Sample];
					Mismatches += SameBits(Out.At(Channel, Frame), Expected) ? 0 : 1;
				}
			}
			if (Index == 3)
			{
				// The period's last frame is the new orientation's own.
				EXPECT_TRUE(SameBits(Out.At(5, Period - 1), To[(Period - 1) * 12 + 5]));
				EXPECT_FALSE(SameBits(Out.At(5, 0), To[5]));
			}
		}
		EXPECT_EQ(Mismatches, 0);
		EXPECT_EQ(Allocations, 0u);
		EXPECT_EQ(Renderer->GetCounts().FramesPlayed, 6 * Period);
	}

	TEST_F(LiveRendererTest, SilenceBeforeStartAndForPeriodsTooLong)
	{
		const std::unique_ptr<FLiveRenderer> Renderer = MakeSpeakers();
		ASSERT_EQ(Ring.Write(Input.data(), Period), Period);
		FOutputs Out(12);
		Renderer->Render(Period, Out.Pointers.data());
		EXPECT_TRUE(Out.IsSilent());
		EXPECT_EQ(Ring.GetNumReadable(), Period);

		Renderer->Start();
		FOutputs Long(12, 512);
		Renderer->Render(512, Long.Pointers.data());
		EXPECT_TRUE(Long.IsSilent());
		EXPECT_EQ(Renderer->GetCounts().UnservedPeriods, 1);
		EXPECT_EQ(Ring.GetNumReadable(), Period);
	}

	// What the ring lacks is silence, counted as an underrun while the input goes on and not
	// once it has ended; the renderer is finished when the end has been heard.
	TEST_F(LiveRendererTest, AnUnderrunIsSilenceAndCountedTheEndIsNot)
	{
		const std::unique_ptr<FLiveRenderer> Renderer = MakeSpeakers();
		Renderer->Start();
		ASSERT_EQ(Ring.Write(Input.data(), 100), 100);
		FOutputs Out(12);
		Renderer->Render(Period, Out.Pointers.data());
		EXPECT_EQ(Renderer->GetCounts().Underruns, 0);

		const AlignedFloatBuffer Expected = Reference(1, FQuat());
		const FScopedAllocationCounter Counter;
		Renderer->Render(Period, Out.Pointers.data());
		EXPECT_TRUE(SameBits(Out.At(0, 35), Expected[35 * 12]));
		for (int32 Frame = 36; Frame < Period; ++Frame)
		{
			for (int32 Channel = 0; Channel < 12; ++Channel)
			{
				EXPECT_EQ(Out.At(Channel, Frame), 0.0f);
			}
		}
		FLiveCounts Counts = Renderer->GetCounts();
		EXPECT_EQ(Counts.Underruns, 1);
		EXPECT_EQ(Counts.UnderrunFrames, 28);
		EXPECT_EQ(Counts.FramesPlayed, 100);

		Renderer->Render(Period, Out.Pointers.data());
		EXPECT_TRUE(Out.IsSilent());
		EXPECT_EQ(Renderer->GetCounts().Underruns, 2);
		EXPECT_FALSE(Renderer->IsFinished());

		Ring.Close();
		Renderer->Render(Period, Out.Pointers.data());
		Counts = Renderer->GetCounts();
		EXPECT_EQ(Counts.Underruns, 2);
		EXPECT_EQ(Counts.UnderrunFrames, 28 + Period);
		EXPECT_TRUE(Renderer->IsFinished());
		EXPECT_EQ(Counter.Allocations(), 0u);
	}

	// Headphones: turning and steady periods allocate nothing, and the end is heard only once
	// the renderer's latency has been played out.
	TEST_F(LiveRendererTest, HeadphonesTurnWithoutAllocatingAndFinishAfterTheirLatency)
	{
		FBinauralStageOptions Options;
		Options.Order = Order;
		FLiveRenderer Renderer(Ring, Handoff, Options, 48000, 256);
		ASSERT_EQ(Renderer.GetNumOutputs(), 2);
		ASSERT_EQ(Ring.Write(Input.data(), Period * 8), Period * 8);
		Ring.Close();
		Renderer.Start();
		FOutputs Out(2);
		const FScopedAllocationCounter Counter;
		int32 Periods = 0;
		for (; !Renderer.IsFinished() && Periods < 100; ++Periods)
		{
			if (Periods % 3 == 1)
			{
				Handoff.Publish(FHandedOrientation{MakeRotation({10.0 * Periods, 5.0, 0.0})});
			}
			Renderer.Render(Period, Out.Pointers.data());
		}
		EXPECT_EQ(Counter.Allocations(), 0u);
		// 8 periods of input, then 256 frames of latency: 4 more.
		EXPECT_EQ(Periods, 12);
		EXPECT_EQ(Renderer.GetCounts().Underruns, 0);
	}

	// A scene mixed in the callback: steady, turning, underrunning and ending periods allocate
	// nothing, and its sources' frames come out as a bus that is not silence.
	TEST_F(LiveRendererTest, ScenesMixInTheCallbackWithoutAllocating)
	{
		const FScene Scene = ParseSceneText(R"({"distance": {"air": true}, "sources": [
			{"file": "a.wav", "path": [{"time": 0, "azimuth": 30, "distance": 0.5}, {"time": 1, "azimuth": 90, "distance": 3}]},
			{"file": "b.wav", "spread": 90, "nearField": true, "path": [{"time": 0, "azimuth": -45, "elevation": 20, "distance": 1}]}]})",
			".");
		FFrameRing Sources(2, 4096);
		ASSERT_EQ(Sources.Write(Input.data(), 600), 600);
		FLiveRenderer Renderer(Sources, Handoff, std::make_unique<FDecodeStage>(Layout, EDecodePath::Direct), NumAmbi, 256);
		Renderer.MixScene(std::make_unique<FLiveSceneMixer>(Scene, Order, 256, 48000));
		Renderer.Start();
		FOutputs Out(12);
		bool bHeard = false;
		const FScopedAllocationCounter Counter;
		for (int32 Index = 0; Index < 12; ++Index)
		{
			if (Index == 4)
			{
				Handoff.Publish(FHandedOrientation{MakeRotation({45.0, 0.0, 0.0})});
			}
			if (Index == 10)
			{
				Sources.Close();
			}
			Renderer.Render(Period, Out.Pointers.data());
			bHeard = bHeard || !Out.IsSilent();
		}
		EXPECT_EQ(Counter.Allocations(), 0u);
		EXPECT_TRUE(bHeard);
		EXPECT_EQ(Renderer.GetCounts().FramesPlayed, 600);
		EXPECT_EQ(Renderer.GetCounts().Underruns, 1);
		EXPECT_TRUE(Renderer.IsFinished());
	}
}
