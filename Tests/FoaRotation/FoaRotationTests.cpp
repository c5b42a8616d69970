/*
 * Checks the two first-order rotations of the sound field decoder: one turns a buffer in place by
 * three angles in degrees, the other turns a packet from a start orientation to an end
 * orientation. Most tests build random frames of four channels, run the decoder and compare its
 * output bit for bit with a matrix applied by the reference code, so a change in rounding can fail
 * them as well as a wrong angle. The bed rotation takes the end orientation before the start, and
 * so does the reference glide. Outputs are filled with a known value beforehand, which shows the
 * elements that were not written. A check recorder catches the reports expected for bad channel
 * counts and short outputs.
 */
#include "SoundFieldDecoder.h"

#include "DecoderTestSupport.h"
#include "Assertions/CheckRecorder.h"
#include "Reference/RotationReference.h"

#include <gtest/gtest.h>

#include <random>

using namespace TestSupport;

namespace
{
	// Works on a buffer of its own, so the caller's frames stay as they were and can serve as the
	// expected input afterwards.
	std::vector<float> RotatedInPlace(const std::vector<float>& Frames, float X, float Y, float Z)
	{
		AlignedFloatBuffer Buffer = ToBuffer(Frames);
		FSoundFieldDecoder::FoaRotationInPlace(Buffer, X, Y, Z);
		return ToVector(Buffer);
	}

	std::vector<float> ReferenceRotated(const std::vector<float>& Frames, const Reference::FMatrix4& Matrix)
	{
		// Starting from a copy keeps a trailing partial frame in the result: with 11 elements the
		// loop turns those at 0 to 3 and 4 to 7, stops because 8 + 4 > 11, and 8 to 10 remain the
		// input's.
		std::vector<float> Out = Frames;
		for (size_t Frame = 0; Frame + 4 <= Frames.size(); Frame += 4)
		{
			const auto Rotated = Reference::Apply(Matrix, Frames.data() + Frame);
			std::copy(Rotated.begin(), Rotated.end(), Out.begin() + Frame);
		}
		return Out;
	}

	// The angles are narrowed to float before the matrix is built. The tests compare bits, so
	// building it from the double angles could change the expected values.
	Reference::FMatrix4 EulerMatrix(const Vy::Math::TQuat<double>& Rotation)
	{
		const auto Euler = Rotation.Euler();
		return Reference::FoaMatrixFromDegrees(float(Euler.X), float(Euler.Y), float(Euler.Z));
	}

	// An output with as many samples as the input, each set to Fill. Its channel count and
	// rotations differ from what a test packet would carry, so a rotation that copied them from
	// the input would show.
	FAmbisonicsSoundfieldBuffer OutputLike(const FAmbisonicsSoundfieldBuffer& Input, float Fill)
	{
		FAmbisonicsSoundfieldBuffer Output;
		Output.NumChannels = 7;
		Output.Rotation = {0.1, 0.2, 0.3, 0.9};
		Output.PreviousRotation = {0.4, 0.0, 0.0, 0.9};
		Output.AudioBuffer = ToBuffer(std::vector<float>(Input.AudioBuffer.Num(), Fill));
		return Output;
	}
}

TEST(FoaRotationInPlace, HalfTurnOfTheFirstAngleLeavesFramesUnchanged)
{
	const auto Frames = RandomSamples(4 * 50, 1);
	// The first angle enters as 180 − X, so 180 leaves 0, and with the other two at 0 no turn
	// remains.
	EXPECT_EQ(RotatedInPlace(Frames, 180, 0, 0), Frames);
}

TEST(FoaRotationInPlace, ZeroAnglesNegateChannelsOneAndTwoWithTheRoundedPiCrossTerm)
{
	// α = 180 · k rounds to the single-precision π, whose sine is −8.742278e-8, not 0.
	const float SinPi = sinf(180.0f * 0.017453292f);
	EXPECT_EQ(SinPi, -8.742278e-8f);
	// The second and third frames have only one of channels 1 and 2 set, so in the other channel
	// the cross term stands alone instead of being rounded into a larger value.
	const std::vector<float> Frames = {0.5f, 0.25f, -0.75f, 0.125f, 1, 1, 0, 0, 1, 0, 1, 0};
	const auto Rotated = RotatedInPlace(Frames, 0, 0, 0);
	for (int Frame = 0; Frame < 3; ++Frame)
	{
		const float* X = Frames.data() + Frame * 4;
		const float* Out = Rotated.data() + Frame * 4;
		EXPECT_EQ(Out[0], X[0]);
		// The sum is formed in double and rounded to float once. In frame 0, −0.25 − 6.6e-8 still
		// differs from −0.25 as a float, while channel 2's 0.75 − 2.2e-8 rounds back to 0.75.
		EXPECT_EQ(Out[1], static_cast<float>(-double(X[1]) + 8.742277657347586e-08 * double(X[2])));
		EXPECT_EQ(Out[2], static_cast<float>(-8.742277657347586e-08 * double(X[1]) - double(X[2])));
		EXPECT_EQ(Out[3], X[3]);
	}
	EXPECT_EQ(Rotated[4 + 2], -8.742278e-8f); // frame (1, 1, 0, 0): channel 2 becomes −8.742278e-8
	EXPECT_EQ(Rotated[8 + 1], 8.742278e-8f);  // frame (1, 0, 1, 0): channel 1 becomes +8.742278e-8
	EXPECT_EQ(Rotated[4 + 1], -1.0f);
}

TEST(FoaRotationInPlace, MatchesTheDegreesMatrixOfTheOffsetAngles)
{
	std::mt19937 Random(12);
	std::uniform_real_distribution<float> Angle(-360.0f, 360.0f);
	for (int Trial = 0; Trial < 100; ++Trial)
	{
		const float X = Angle(Random), Y = Angle(Random), Z = Angle(Random);
		const auto Frames = RandomSamples(4 * 9, Random());
		Vy::Math::TMatrix<double> Matrix;
		// The offsets are applied here in float, before the call, because the comparison below
		// allows no differing bit.
		FSphericalHarmonicCalculator::GenerateFirstOrderRotationMatrixGivenDegrees(180.0f - X, -Y, Z, Matrix);
		Reference::FMatrix4 Expected;
		for (int Row = 0; Row < 4; ++Row)
		{
			for (int Column = 0; Column < 4; ++Column)
			{
				Expected[Row][Column] = Matrix.M[Row][Column];
			}
		}
		ASSERT_EQ(CountDifferentBits(RotatedInPlace(Frames, X, Y, Z), ReferenceRotated(Frames, Expected)), 0);
	}
}

TEST(FoaRotationInPlace, TurningAndTurningBackRestoresTheField)
{
	const auto Frames = RandomSamples(4 * 20, 2);
	// Angles (180 − X, −Y, Z) give Rx(25) · Ry(40); undo it with Rx(−25), then Ry(−40).
	const auto There = RotatedInPlace(Frames, 180.0f - 25.0f, 40.0f, 0.0f);
	// The offset turns 205 into 180 − 205 = −25 and 180 into 0, so the inner call undoes only the
	// first angle and the outer only the second. The inner one has to come first: the two turns do
	// not commute, and the last one applied must be undone first.
	const auto Back = RotatedInPlace(RotatedInPlace(There, 180.0f + 25.0f, 0.0f, 0.0f), 180.0f, -40.0f, 0.0f);
	for (size_t Index = 0; Index < Frames.size(); ++Index)
	{
		// Three passes each round to float, so the field comes back only to within a tolerance.
		EXPECT_NEAR(Back[Index], Frames[Index], 2e-6);
	}
	// Without this, a rotation that did nothing would pass the loop above.
	EXPECT_GT(std::abs(There[1] - Frames[1]) + std::abs(There[2] - Frames[2]), 1e-3);
}

TEST(FoaRotationInPlace, EmptyBufferAndTrailingPartialFrame)
{
	AlignedFloatBuffer Empty;
	FSoundFieldDecoder::FoaRotationInPlace(Empty, 10, 20, 30);
	EXPECT_EQ(Empty.Num(), 0);

	// 2 whole frames and 3 trailing elements: the trailing ones are left as they are.
	const auto Frames = RandomSamples(11, 3);
	const auto Rotated = RotatedInPlace(Frames, 10, 20, 30);
	ASSERT_EQ(Rotated.size(), 11u);
	// The reference takes the angles after the offset: 180 − 10 = 170, −20 and 30.
	const auto Expected = ReferenceRotated(Frames, Reference::FoaMatrixFromDegrees(170, -20, 30));
	EXPECT_EQ(CountDifferentBits(Rotated, Expected), 0);
	for (int Index = 8; Index < 11; ++Index)
	{
		EXPECT_EQ(Rotated[Index], Frames[Index]);
	}
}

TEST(RotateFirstOrderAmbisonicsBed, IdentityToIdentityCopiesTheInput)
{
	const auto Input = MakePacket(4, RandomSamples(4 * 16, 4));
	auto Output = OutputLike(Input, 9.0f);
	FScopedCheckRecorder Recorder;
	FSoundFieldDecoder::RotateFirstOrderAmbisonicsBed(
		Input, Output, Vy::Math::TQuat<double>::Identity, Vy::Math::TQuat<double>::Identity);
	EXPECT_TRUE(Recorder.IsEmpty());
	EXPECT_EQ(ToVector(Output.AudioBuffer), ToVector(Input.AudioBuffer));
	// Only samples change.
	EXPECT_EQ(Output.NumChannels, 7);
	// The extra parentheses keep the commas inside the braces from splitting the macro's
	// arguments.
	EXPECT_EQ(Output.Rotation, (Vy::Math::TQuat<double>{0.1, 0.2, 0.3, 0.9}));
	EXPECT_EQ(Output.PreviousRotation, (Vy::Math::TQuat<double>{0.4, 0.0, 0.0, 0.9}));
}

TEST(RotateFirstOrderAmbisonicsBed, EqualOrientationsUseTheEndMatrixForEveryFrame)
{
	const auto Input = MakePacket(4, RandomSamples(4 * 16, 5));
	const auto End = AxisAngle(0.6, 0.0, 0.8, 70);
	auto Output = OutputLike(Input, 0.0f);
	FSoundFieldDecoder::RotateFirstOrderAmbisonicsBed(Input, Output, End, End);
	EXPECT_EQ(CountDifferentBits(ToVector(Output.AudioBuffer), ReferenceRotated(ToVector(Input.AudioBuffer), EulerMatrix(End))), 0);
	// Rules out the plain copy that two identity orientations give.
	EXPECT_NE(ToVector(Output.AudioBuffer), ToVector(Input.AudioBuffer));
}

TEST(RotateFirstOrderAmbisonicsBed, OrientationsWithinTheToleranceCountAsEqual)
{
	// Yaws 1e-9° apart stay within 1e-8 and use the end matrix; 1e-6° apart interpolate.
	const auto Input = MakePacket(4, RandomSamples(4 * 8, 6));
	const double Yaw = 33.0;
	const auto End = AxisAngle(0, 0, 1, Yaw);
	const auto Close = AxisAngle(0, 0, 1, Yaw + 1e-9);
	// Guards the test's own premise: the tolerance is on Euler angles in degrees, and the trip
	// through a quaternion adds rounding to the 1e-9 chosen above.
	ASSERT_LE(std::abs(Close.Euler().Z - End.Euler().Z), 1e-8);
	auto Output = OutputLike(Input, 0.0f);
	FSoundFieldDecoder::RotateFirstOrderAmbisonicsBed(Input, Output, End, Close);
	EXPECT_EQ(CountDifferentBits(ToVector(Output.AudioBuffer), ReferenceRotated(ToVector(Input.AudioBuffer), EulerMatrix(End))), 0);
}

TEST(RotateFirstOrderAmbisonicsBed, GlidesByRepeatedAdditionAndStopsOneStepShort)
{
	const int NumFrames = 37;
	const auto Samples = RandomSamples(4 * NumFrames, 7);
	const auto Input = MakePacket(4, Samples);
	const auto Start = AxisAngle(0, 0, 1, -60);
	const auto End = AxisAngle(0.0, 1.0, 0.0, 50);
	auto Output = OutputLike(Input, 0.0f);
	FSoundFieldDecoder::RotateFirstOrderAmbisonicsBed(Input, Output, End, Start);
	const auto Expected = Reference::RotateBed(Samples, NumFrames, EulerMatrix(End), EulerMatrix(Start));
	const auto Actual = ToVector(Output.AudioBuffer);
	// Matching bits ties the decoder to the reference's way of stepping, rounding included; a
	// mathematically equal formula for the matrices in between may fail here.
	EXPECT_EQ(CountDifferentBits(Actual, Expected), 0);

	// Frame 0 uses the start matrix; the last frame is not yet at the end matrix.
	const auto First = Reference::Apply(EulerMatrix(Start), Samples.data());
	EXPECT_TRUE(std::equal(First.begin(), First.end(), Actual.begin()));
	const auto LastAtEnd = Reference::Apply(EulerMatrix(End), Samples.data() + 4 * (NumFrames - 1));
	EXPECT_FALSE(std::equal(LastAtEnd.begin(), LastAtEnd.end(), Actual.end() - 4));
}

TEST(RotateFirstOrderAmbisonicsBed, ASingleFrameUsesTheStartMatrix)
{
	const auto Samples = RandomSamples(4, 8);
	const auto Start = AxisAngle(1, 0, 0, 30);
	auto Output = OutputLike(MakePacket(4, Samples), 0.0f);
	// Start and end lie far apart and about different axes, so using the end matrix for the only
	// frame would be noticed.
	FSoundFieldDecoder::RotateFirstOrderAmbisonicsBed(MakePacket(4, Samples), Output, AxisAngle(0, 0, 1, 90), Start);
	const auto Expected = Reference::Apply(EulerMatrix(Start), Samples.data());
	EXPECT_EQ(CountDifferentBits(ToVector(Output.AudioBuffer), std::vector<float>(Expected.begin(), Expected.end())), 0);
}

TEST(RotateFirstOrderAmbisonicsBed, WorksInPlace)
{
	const auto Samples = RandomSamples(4 * 21, 9);
	const auto Start = AxisAngle(0, 0, 1, 10), End = AxisAngle(0, 0, 1, 80);
	auto Separate = OutputLike(MakePacket(4, Samples), 0.0f);
	FSoundFieldDecoder::RotateFirstOrderAmbisonicsBed(MakePacket(4, Samples), Separate, End, Start);
	auto Same = MakePacket(4, Samples);
	// Input and output are the same object, so all four channels of a frame must be read before
	// any is written.
	FSoundFieldDecoder::RotateFirstOrderAmbisonicsBed(Same, Same, End, Start);
	EXPECT_EQ(CountDifferentBits(ToVector(Same.AudioBuffer), ToVector(Separate.AudioBuffer)), 0);
}

TEST(RotateFirstOrderAmbisonicsBed, TrailingSamplesAndFewerSamplesThanChannelsAreNotWritten)
{
	// 3 samples of 4 channels: no frame.
	auto Input = MakePacket(4, {1, 2, 3});
	auto Output = OutputLike(Input, 5.0f);
	FSoundFieldDecoder::RotateFirstOrderAmbisonicsBed(Input, Output, AxisAngle(0, 0, 1, 20), AxisAngle(0, 0, 1, 40));
	EXPECT_EQ(ToVector(Output.AudioBuffer), std::vector<float>(3, 5.0f));

	// 2 frames and 2 trailing samples: the output's trailing elements stay.
	Input = MakePacket(4, RandomSamples(10, 10));
	Output = OutputLike(Input, 5.0f);
	// Equal orientations this time, where the first half had different ones, so the steady and the
	// gliding case are both held to leaving the rest alone.
	FSoundFieldDecoder::RotateFirstOrderAmbisonicsBed(Input, Output, AxisAngle(0, 0, 1, 20), AxisAngle(0, 0, 1, 20));
	EXPECT_EQ(Output.AudioBuffer.GetData()[8], 5.0f);
	EXPECT_EQ(Output.AudioBuffer.GetData()[9], 5.0f);
}

TEST(RotateFirstOrderAmbisonicsBed, FewerThanFourChannelsReportAndWriteNothing)
{
	// Twelve samples would make three frames of four, so it is the channel count and not a lack of
	// data that stops the call. A frame count got by dividing by 0 would be undefined, and by −4
	// negative.
	for (int NumChannels : {0, 1, 3, -4})
	{
		const auto Input = MakePacket(NumChannels, RandomSamples(12, 11));
		auto Output = OutputLike(Input, 5.0f);
		FScopedCheckRecorder Recorder;
		FSoundFieldDecoder::RotateFirstOrderAmbisonicsBed(Input, Output, AxisAngle(0, 0, 1, 20), AxisAngle(0, 0, 1, 40));
		// The report is looked up by the text of the condition, so rewording that check in the
		// decoder fails this test.
		EXPECT_EQ(Recorder.Count("InputData.NumChannels == 4"), 1) << NumChannels;
		EXPECT_EQ(Recorder.GetReports().size(), 1u);
		EXPECT_EQ(ToVector(Output.AudioBuffer), std::vector<float>(12, 5.0f));
	}
}

TEST(RotateFirstOrderAmbisonicsBed, MoreThanFourChannelsReadFramesOfFourWithinTheInput)
{
	// 9 channels, 18 samples: 2 frames, read as elements 0 to 7.
	const auto Samples = RandomSamples(18, 12);
	const auto Input = MakePacket(9, Samples);
	auto Output = OutputLike(Input, 5.0f);
	FScopedCheckRecorder Recorder;
	const auto End = AxisAngle(0, 0, 1, 30);
	FSoundFieldDecoder::RotateFirstOrderAmbisonicsBed(Input, Output, End, End);
	// The same report as for too few channels, but here the rotation still goes ahead.
	EXPECT_EQ(Recorder.Count("InputData.NumChannels == 4"), 1);
	// The frame count comes from the nine channels, 18 / 9 = 2, and the stride is four, so 2 × 4 =
	// 8 elements are turned and the output's other 10 keep their fill.
	const auto Expected = ReferenceRotated(std::vector<float>(Samples.begin(), Samples.begin() + 8), EulerMatrix(End));
	const auto Actual = ToVector(Output.AudioBuffer);
	EXPECT_EQ(CountDifferentBits(std::vector<float>(Actual.begin(), Actual.begin() + 8), Expected), 0);
	EXPECT_EQ(std::vector<float>(Actual.begin() + 8, Actual.end()), std::vector<float>(10, 5.0f));
}

TEST(RotateFirstOrderAmbisonicsBed, ShortOutputGetsTheWholeFramesThatFit)
{
	const auto Samples = RandomSamples(4 * 6, 13);
	const auto Input = MakePacket(4, Samples);
	FAmbisonicsSoundfieldBuffer Output;
	Output.AudioBuffer = ToBuffer(std::vector<float>(10, 5.0f)); // room for 2 frames and 2 samples
	FScopedCheckRecorder Recorder;
	const auto Start = AxisAngle(0, 0, 1, 0), End = AxisAngle(0, 0, 1, 90);
	FSoundFieldDecoder::RotateFirstOrderAmbisonicsBed(Input, Output, End, Start);
	EXPECT_EQ(Recorder.Count("OutputData.AudioBuffer.Num() >= NumFrames * 4"), 1);
	ASSERT_EQ(Output.AudioBuffer.Num(), 10);
	// The reference glides over all 6 input frames although only 2 fit: a short output cuts the
	// glide off and does not squeeze it, so frame 1 has the matrix it would have in a full output.
	const auto Expected = Reference::RotateBed(Samples, 6, EulerMatrix(End), EulerMatrix(Start));
	const auto Actual = ToVector(Output.AudioBuffer);
	EXPECT_EQ(CountDifferentBits(std::vector<float>(Actual.begin(), Actual.begin() + 8),
		std::vector<float>(Expected.begin(), Expected.begin() + 8)), 0);
	EXPECT_EQ(Actual[8], 5.0f);
	EXPECT_EQ(Actual[9], 5.0f);
}
