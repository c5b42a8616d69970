// A NaN or an infinity in one block's samples or orientation may spoil that block (and, on the
// 7.1 path, the glide of the next one) but must not stay in any object's state: once the
// inputs are finite again, every path's output is finite again.
#include "AudioMixerDevice.h"
#include "Layouts.h"
#include "ReliabilitySupport.h"
#include "SoundFieldDecoder.h"
#include "SoundFieldEncoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

using namespace TestSupport;

namespace
{
	constexpr int32 NumFrames = 64;
	constexpr int32 PoisonedFrame = 29;
	constexpr double Inf = std::numeric_limits<double>::infinity();

	enum class EPoison
	{
		None,
		SampleNaN,
		SamplePlusInf,
		SampleMinusInf,
		OrientationNaN,
		OrientationPlusInf,
		OrientationMinusInf,
		// Finite components whose products overflow to infinity inside the angle and Euler steps.
		OrientationOverflow,
	};

	const char* NameOf(EPoison Poison)
	{
		switch (Poison)
		{
		case EPoison::None: return "none";
		case EPoison::SampleNaN: return "sample NaN";
		case EPoison::SamplePlusInf: return "sample +inf";
		case EPoison::SampleMinusInf: return "sample -inf";
		case EPoison::OrientationNaN: return "orientation NaN";
		case EPoison::OrientationPlusInf: return "orientation +inf";
		case EPoison::OrientationMinusInf: return "orientation -inf";
		case EPoison::OrientationOverflow: return "orientation overflow";
		}
		return "?";
	}

	bool IsSamplePoison(EPoison Poison)
	{
		return Poison == EPoison::SampleNaN || Poison == EPoison::SamplePlusInf || Poison == EPoison::SampleMinusInf;
	}

	float PoisonSample(EPoison Poison)
	{
		switch (Poison)
		{
		case EPoison::SampleNaN: return std::numeric_limits<float>::quiet_NaN();
		case EPoison::SamplePlusInf: return std::numeric_limits<float>::infinity();
		default: return -std::numeric_limits<float>::infinity();
		}
	}

	// The block's orientation: Base, or a poisoned one for the orientation kinds.
	FQuat BlockOrientation(EPoison Poison, const FQuat& Base)
	{
		switch (Poison)
		{
		case EPoison::OrientationNaN: return {Base.X, std::nan(""), Base.Z, Base.W};
		case EPoison::OrientationPlusInf: return {Inf, Base.Y, Base.Z, Base.W};
		case EPoison::OrientationMinusInf: return {Base.X, Base.Y, Base.Z, -Inf};
		case EPoison::OrientationOverflow: return {1e200, 1e200, 1e200, 1e200};
		default: return Base;
		}
	}

	// One processing path with its own objects and inputs. Run processes one block and tells
	// whether every output sample is finite; StateIsFinite looks at every field the path keeps.
	class FPath
	{
	public:
		virtual ~FPath() = default;
		virtual bool Run(EPoison Poison, const FQuat& Orientation) = 0;
		virtual bool StateIsFinite() const { return true; }

	protected:
		// New random samples, with one poisoned sample in the middle of the block when asked.
		void Prepare(AlignedFloatBuffer& Samples, int32 Channel, int32 NumChannels, EPoison Poison)
		{
			FillRandom(Samples, Random);
			if (IsSamplePoison(Poison))
			{
				Samples.GetData()[PoisonedFrame * NumChannels + Channel] = PoisonSample(Poison);
			}
		}

		std::mt19937 Random{20240611};
	};

	class FEncoderPath : public FPath
	{
	public:
		explicit FEncoderPath(int32 Order) : Layout(TestSupport::SevenOne())
		{
			Settings.Order = Order;
			Input.AddZeroed(NumFrames * Layout.Num());
		}

		bool Run(EPoison Poison, const FQuat& Orientation) override
		{
			Prepare(Input, 1, Layout.Num(), Poison);
			Encoder.EncodeAudioDirectlyFromOutputPositions(
				Input, TestSupport::Positions(Layout, Orientation), Settings, Output);
			return AllFinite(Output.AudioBuffer);
		}

		bool StateIsFinite() const override { return AllFinite(Encoder.EncodingGains); }

	private:
		TArray<FSpeakerPositionInfo> Layout;
		FAmbisonicsSoundfieldSettings Settings;
		AlignedFloatBuffer Input;
		FSoundFieldEncoder Encoder;
		FAmbisonicsSoundfieldBuffer Output;
	};

	bool DecoderStateIsFinite(const FSoundFieldDecoder& Decoder)
	{
		return AllFinite(Decoder.SevenOneScratchBuffer) && AllFinite(Decoder.CurrentSpeakerGains)
			&& AllFinite(Decoder.PreviousSpeakerGains) && AllFinite(Decoder.MixdownChannelMap)
			&& AllFinite(Decoder.SpeakerGainLerp.GetDeltaBuffer()) && std::isfinite(Decoder.LastListenerAngles.first)
			&& std::isfinite(Decoder.LastListenerAngles.second);
	}

	// The module's two decode calls on a device's default layout. The direct decode adds into its
	// output, so each block starts from silence. The 7.1 path overwrites its output, which is
	// never cleared between blocks, so a NaN left in it from an earlier block would show; its
	// orientation goes into the packet for the 8-channel device and into the device's rotation
	// for the mixed-down layouts, the other one holding a fixed turn; both meet in the combined
	// orientation.
	class FDecoderPath : public FPath
	{
	public:
		enum class ECall
		{
			Direct,
			SevenOne,
		};

		FDecoderPath(ECall InCall, int32 NumAmbiChannels, int32 NumOutputChannels)
			: Call(InCall), Layout(*Device.GetDefaultPositionMap(NumOutputChannels))
		{
			Packet.NumChannels = NumAmbiChannels;
			Packet.AudioBuffer.AddZeroed(NumFrames * NumAmbiChannels);
			Output.AddZeroed(NumFrames * NumOutputChannels);
		}

		bool Run(EPoison Poison, const FQuat& Orientation) override
		{
			Prepare(Packet.AudioBuffer, 0, Packet.NumChannels, Poison);
			if (Call == ECall::Direct)
			{
				std::memset(Output.GetData(), 0, sizeof(float) * Output.Num());
				Decoder.DecodeAudioDirectlyToDeviceOutputPositions(Packet, TestSupport::Positions(Layout, Orientation), Output);
			}
			else
			{
				const FQuat Fixed = AxisAngle(0, 0, 1, 20);
				const bool bDirect = Layout.Num() == 8;
				Packet.Rotation = bDirect ? Orientation : Fixed;
				Decoder.DecodeAudioToSevenOneAndDownmixToDevice(
					Packet, TestSupport::Positions(Layout, bDirect ? Fixed : Orientation), Output);
			}
			return AllFinite(Output);
		}

		bool StateIsFinite() const override { return DecoderStateIsFinite(Decoder); }

	private:
		ECall Call;
		Audio::FMixerDevice Device;
		const TArray<FSpeakerPositionInfo>& Layout;
		FAmbisonicsSoundfieldBuffer Packet;
		AlignedFloatBuffer Output;
		FSoundFieldDecoder Decoder;
	};

	// The rotation angles are the orientation's Euler angles, as the 7.1 path passes them.
	class FFoaRotationPath : public FPath
	{
	public:
		FFoaRotationPath() { Frames.AddZeroed(NumFrames * 4); }

		bool Run(EPoison Poison, const FQuat& Orientation) override
		{
			Prepare(Frames, 2, 4, Poison);
			const auto Euler = Orientation.Euler();
			FSoundFieldDecoder::FoaRotationInPlace(
				Frames, static_cast<float>(Euler.X), static_cast<float>(Euler.Y), static_cast<float>(Euler.Z));
			return AllFinite(Frames);
		}

	private:
		AlignedFloatBuffer Frames;
	};

	// Glides every block from a turn of 5° about the vertical towards the block's orientation.
	class FBedRotationPath : public FPath
	{
	public:
		FBedRotationPath()
		{
			Input.NumChannels = 4;
			Input.AudioBuffer.AddZeroed(NumFrames * 4);
			Output.NumChannels = 4;
			Output.AudioBuffer.AddZeroed(NumFrames * 4);
		}

		bool Run(EPoison Poison, const FQuat& Orientation) override
		{
			Prepare(Input.AudioBuffer, 3, 4, Poison);
			const FQuat Start = Multiply(AxisAngle(0, 0, 1, 5), Orientation);
			FSoundFieldDecoder::RotateFirstOrderAmbisonicsBed(Input, Output, Orientation, Start);
			return AllFinite(Output.AudioBuffer);
		}

	private:
		FAmbisonicsSoundfieldBuffer Input;
		FAmbisonicsSoundfieldBuffer Output;
	};

	struct FPathCase
	{
		std::string Name;
		std::function<std::unique_ptr<FPath>()> Make;
		// Blocks after the poisoned one whose output may still be spoilt: the 7.1 path may glide
		// out of a spoilt orientation once.
		int NumSpoiltAfter;
		// Order 0 has the same gain in every direction: its output never sees the orientation.
		bool bReadsOrientation = true;
	};

	std::vector<FPathCase> PathCases()
	{
		std::vector<FPathCase> Cases;
		for (int32 Order : {0, 1, 3, 5})
		{
			Cases.push_back({"encoder order " + std::to_string(Order),
				[Order] { return std::make_unique<FEncoderPath>(Order); }, 0, Order > 0});
		}
		for (int32 NumAmbiChannels : {4, 9, 16, 25, 36})
		{
			for (int32 NumOutputChannels : {2, 12})
			{
				Cases.push_back({"direct decode " + std::to_string(NumAmbiChannels) + " to "
						+ std::to_string(NumOutputChannels),
					[=] {
						return std::make_unique<FDecoderPath>(FDecoderPath::ECall::Direct, NumAmbiChannels, NumOutputChannels);
					},
					0});
			}
		}
		for (int32 NumOutputChannels : {8, 2, 6, 12})
		{
			Cases.push_back({"7.1 decode to " + std::to_string(NumOutputChannels),
				[=] { return std::make_unique<FDecoderPath>(FDecoderPath::ECall::SevenOne, 4, NumOutputChannels); }, 1});
		}
		Cases.push_back({"FoaRotationInPlace", [] { return std::make_unique<FFoaRotationPath>(); }, 0});
		Cases.push_back({"RotateFirstOrderAmbisonicsBed", [] { return std::make_unique<FBedRotationPath>(); }, 0});
		return Cases;
	}
}

TEST(NanContainment, EveryPathIsFiniteAgainOnceItsInputsAre)
{
	const FQuat Before[] = {AxisAngle(0, 0, 1, 10), AxisAngle(0, 1, 0, 25), AxisAngle(1, 0, 0, -40)};
	// After the poisoned block: the orientation from before it (steady on the 7.1 path), then
	// changes, so that every glide and every rebuilt field is exercised.
	const FQuat After[] = {Before[2], Before[2], Before[2], AxisAngle(0, 0, 1, -75), AxisAngle(0, 1, 0, 60),
		AxisAngle(0, 1, 0, 60)};
	const EPoison Poisons[] = {EPoison::SampleNaN, EPoison::SamplePlusInf, EPoison::SampleMinusInf,
		EPoison::OrientationNaN, EPoison::OrientationPlusInf, EPoison::OrientationMinusInf,
		EPoison::OrientationOverflow};

	for (const FPathCase& Case : PathCases())
	{
		for (EPoison Poison : Poisons)
		{
			SCOPED_TRACE(Case.Name + ", " + NameOf(Poison));
			const std::unique_ptr<FPath> Path = Case.Make();
			for (const FQuat& Orientation : Before)
			{
				ASSERT_TRUE(Path->Run(EPoison::None, Orientation));
			}
			const bool bPoisonedBlockFinite = Path->Run(Poison, BlockOrientation(Poison, Before[2]));
			if (IsSamplePoison(Poison) || (Case.bReadsOrientation && Poison != EPoison::OrientationOverflow))
			{
				// The poison really reached the path; overflow is harmless for some of them.
				EXPECT_FALSE(bPoisonedBlockFinite);
			}
			for (int Block = 0; Block < static_cast<int>(std::size(After)); ++Block)
			{
				const bool bFinite = Path->Run(EPoison::None, After[Block]);
				if (Block >= Case.NumSpoiltAfter)
				{
					EXPECT_TRUE(bFinite) << "finite block " << Block << " after the poisoned one";
				}
			}
			EXPECT_TRUE(Path->StateIsFinite());
		}
	}
}

namespace
{
	// An orientation that overflows makes the Euler angles NaN while its listener angles stay
	// finite: azimuth atan2(+inf, −inf) = 3π/4, polar angle 0. This finite, non-normalised
	// orientation has exactly the same listener angles (F = (−1, 1, 2e9)) and finite Euler
	// angles, so on the 7.1 path it counts as no change after the overflowing one.
	const FQuat Overflowing{1e200, 1e200, 1e200, 1e200};
	const FQuat SameListenerAngles{0.5, 1.0, 0.0, -1e9};
}

TEST(NanContainment, SevenOneGainsSpoiltByAnOverflowingOrientationAreRebuiltEvenWithoutAnAngleChange)
{
	for (int32 NumOutputChannels : {8, 2})
	{
		SCOPED_TRACE(NumOutputChannels);
		Audio::FMixerDevice Device;
		const auto& Layout = *Device.GetDefaultPositionMap(NumOutputChannels);
		std::mt19937 Random(5);
		FAmbisonicsSoundfieldBuffer Packet;
		Packet.NumChannels = 4;
		Packet.AudioBuffer = RandomBuffer(NumFrames * 4, Random);
		AlignedFloatBuffer Output;
		Output.AddZeroed(NumFrames * NumOutputChannels);
		FSoundFieldDecoder Decoder;

		Decoder.DecodeAudioToSevenOneAndDownmixToDevice(Packet, TestSupport::Positions(Layout), Output);
		Decoder.DecodeAudioToSevenOneAndDownmixToDevice(Packet, TestSupport::Positions(Layout, Overflowing), Output);
		const auto SpoiltAngles = Decoder.LastListenerAngles;
		ASSERT_TRUE(std::isfinite(SpoiltAngles.first) && std::isfinite(SpoiltAngles.second));
		ASSERT_FALSE(AllFinite(Decoder.CurrentSpeakerGains));

		for (int Block = 0; Block < 4; ++Block)
		{
			FillRandom(Packet.AudioBuffer, Random);
			Decoder.DecodeAudioToSevenOneAndDownmixToDevice(
				Packet, TestSupport::Positions(Layout, SameListenerAngles), Output);
			ASSERT_EQ(Decoder.LastListenerAngles, SpoiltAngles); // the case this test is about
			if (Block >= 1)
			{
				EXPECT_TRUE(AllFinite(Output)) << "block " << Block;
			}
		}
		std::vector<float> Target;
		RotatedVirtualGains(Decoder.VirtualSpeakerGains, SameListenerAngles, Target);
		EXPECT_EQ(std::vector<float>(Decoder.CurrentSpeakerGains.GetData(),
					  Decoder.CurrentSpeakerGains.GetData() + Decoder.CurrentSpeakerGains.Num()),
			Target);
	}
}

TEST(NanContainment, ANaNMatrixLeftByTheDirectDecodeIsNotReusedByTheSevenOnePath)
{
	// A second-order packet decoded to a quad layout leaves 9 × 4 = 36 gains, the size of the
	// virtual speaker gains; made under a NaN orientation they are all NaN. The 7.1 path, back
	// at the orientation of its own last block, must not decode with them.
	Audio::FMixerDevice Device;
	std::mt19937 Random(6);
	FSoundFieldDecoder Decoder;
	FAmbisonicsSoundfieldBuffer FirstOrder;
	FirstOrder.NumChannels = 4;
	FirstOrder.AudioBuffer = RandomBuffer(NumFrames * 4, Random);
	AlignedFloatBuffer SevenOneOutput;
	SevenOneOutput.AddZeroed(NumFrames * 8);
	const auto SevenOne = TestSupport::Positions(*Device.GetDefaultPositionMap(8));
	Decoder.DecodeAudioToSevenOneAndDownmixToDevice(FirstOrder, SevenOne, SevenOneOutput);

	FAmbisonicsSoundfieldBuffer SecondOrder;
	SecondOrder.NumChannels = 9;
	SecondOrder.AudioBuffer = RandomBuffer(NumFrames * 9, Random);
	AlignedFloatBuffer QuadOutput;
	QuadOutput.AddZeroed(NumFrames * 4);
	Decoder.DecodeAudioDirectlyToDeviceOutputPositions(SecondOrder,
		TestSupport::Positions(*Device.GetDefaultPositionMap(4), FQuat{std::nan(""), 0, 0, 1}), QuadOutput);
	ASSERT_EQ(Decoder.CurrentSpeakerGains.Num(), 36);
	ASSERT_FALSE(AllFinite(Decoder.CurrentSpeakerGains));

	for (int Block = 0; Block < 3; ++Block)
	{
		Decoder.DecodeAudioToSevenOneAndDownmixToDevice(FirstOrder, SevenOne, SevenOneOutput);
		if (Block >= 1)
		{
			EXPECT_TRUE(AllFinite(SevenOneOutput)) << "block " << Block;
		}
	}
	EXPECT_TRUE(AllFinite(Decoder.CurrentSpeakerGains));
}
