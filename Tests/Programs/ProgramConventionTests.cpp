// Ambisonics files of every convention the program reads and writes. The input files are made
// by independent tools: sox (its .amb writer, its default masks), libsndfile (its own B-format
// flag) and libambix (ambiX CAF, basic and extended, and its ambix-interleave); their expected
// content comes from closed forms.
#include "FuMaClosedForm.h"
#include "ProgramTestSupport.h"
#include "SphericalHarmonicsClosedForm.h"

#include <ambix/ambix.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <tuple>

using namespace ProgramTest;

namespace
{
	// Builds ambisonics files of known content, passes them through the program and compares the
	// samples with a reference for the same source. MakeField multiplies one sine by closed-form
	// gains; WriteAmbFile, WriteAmbixFile and sox store such fields with marks the program must
	// recognise by itself, while plain FuMa and N3D WAV files rely on --input-format. DecodeTo71
	// brings two conventions through the same decoder, so that ExpectSameAudio can compare them.
	// Other tests check written files directly, refusals, and whether sox opens the outputs. Some
	// commands read what earlier ones wrote, so their order counts.
	constexpr int NumFrames = 4800;
	// 4800 frames are 0.1 s, the length sox is asked for below, and hold 44 whole periods of the
	// 440 Hz sine.
	constexpr int SampleRate = 48000;
	// The program's --azimuth runs clockwise, so this direction is 90 on its command line.
	constexpr double RightAzimuth = -std::numbers::pi / 2.0; // counter-clockwise, as in the files
	// At 110°, SR is the 7.1 speaker nearest to a source at 90° right; FR at 30° and BR at 150°
	// are both 60° away.
	constexpr int SideRightOf71 = 7; // FL FR FC LFE BL BR SL SR

	float SourceSample(int Frame)
	{
		return 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * Frame / SampleRate));
	}

	// The source at gains per channel, followed by the extra channels (a 220 Hz and a 660 Hz tone).
	FAudio MakeField(const std::vector<double>& Gains, int NumExtra = 0)
	{
		FAudio Audio;
		Audio.NumChannels = static_cast<int>(Gains.size()) + NumExtra;
		Audio.SampleRate = SampleRate;
		for (int Frame = 0; Frame < NumFrames; ++Frame)
		{
			for (const double Gain : Gains)
			{
				Audio.Samples.push_back(static_cast<float>(Gain * SourceSample(Frame)));
			}
					for (int Extra = 0; Extra < NumExtra; ++Extra)
			{
				// Extra 0, 1 and 2 sound at 220, 660 and 1100 Hz, so that channels that are
				// exchanged or mixed do not compare equal.
				Audio.Samples.push_back(
					0.25f * static_cast<float>(std::sin(2.0 * std::numbers::pi * (220.0 + 440.0 * Extra) * Frame / SampleRate)));
			}
		}
		return Audio;
	}

	// A WAVE_FORMAT_EXTENSIBLE file with libsndfile's ambisonic B-format flag: an .amb file.
	void WriteAmbFile(const std::filesystem::path& Path, const FAudio& Audio)
	{
		SF_INFO Info{};
		Info.channels = Audio.NumChannels;
		Info.samplerate = Audio.SampleRate;
		Info.format = SF_FORMAT_WAVEX | SF_FORMAT_FLOAT;
		SNDFILE* File = sf_open(Path.c_str(), SFM_WRITE, &Info);
		// ASSERT leaves only this helper; the calling test runs on. With no handle after a failed
		// open, sf_strerror takes a null pointer to give the reason.
		ASSERT_NE(File, nullptr) << sf_strerror(nullptr);
		// The flag goes into the header, so it is set before any samples; the command returns the
		// value it has set, which is compared.
		ASSERT_EQ(sf_command(File, SFC_WAVEX_SET_AMBISONIC, nullptr, SF_AMBISONIC_B_FORMAT), SF_AMBISONIC_B_FORMAT);
		EXPECT_EQ(sf_writef_float(File, Audio.Samples.data(), Audio.NumFrames()), Audio.NumFrames());
		sf_close(File);
	}

	// An ambiX CAF through libambix: basic when Adaptor is empty, else extended with the
	// adaptor matrix (rows: the full set, row after row).
	void WriteAmbixFile(const std::filesystem::path& Path, const FAudio& Stored, int NumExtra,
		const std::vector<float>& Adaptor = {}, uint32_t NumFullChannels = 0)
	{
		const int NumStored = Stored.NumChannels - NumExtra;
		ambix_info_t Info{};
		Info.fileformat = Adaptor.empty() ? AMBIX_BASIC : AMBIX_EXTENDED;
		Info.ambichannels = static_cast<uint32_t>(NumStored);
		Info.extrachannels = static_cast<uint32_t>(NumExtra);
		Info.samplerate = SampleRate;
		Info.sampleformat = AMBIX_SAMPLEFORMAT_FLOAT32;
		ambix_t* File = ambix_open(Path.c_str(), AMBIX_WRITE, &Info);
		ASSERT_NE(File, nullptr);
		if (!Adaptor.empty())
		{
			// One row per full channel and one column per stored channel: 4 × 3 for the horizontal
			// adaptor, twelve values filled row by row.
			ambix_matrix_t* Matrix = ambix_matrix_init(NumFullChannels, static_cast<uint32_t>(NumStored), nullptr);
			ASSERT_EQ(ambix_matrix_fill_data(Matrix, Adaptor.data()), AMBIX_ERR_SUCCESS);
			ASSERT_EQ(ambix_set_adaptormatrix(File, Matrix), AMBIX_ERR_SUCCESS);
			ambix_matrix_destroy(Matrix);
		}
		// libambix takes ambisonics and extra channels as two interleaved buffers, so each frame
		// is split: of five channels with two extras, 0 to 2 go to Ambi and 3 and 4 to Other.
		std::vector<float> Ambi;
		std::vector<float> Other;
		for (long Frame = 0; Frame < Stored.NumFrames(); ++Frame)
		{
			for (int Channel = 0; Channel < Stored.NumChannels; ++Channel)
			{
				(Channel < NumStored ? Ambi : Other).push_back(Stored.At(Frame, Channel));
			}
		}
		EXPECT_EQ(ambix_writef_float32(File, Ambi.data(), NumExtra > 0 ? Other.data() : nullptr, Stored.NumFrames()),
			Stored.NumFrames());
		ambix_close(File);
	}

	// Horizontal first-order FuMa stored as W, X, Y, and the adaptor matrix that makes ambiX of
	// them: ACN 0 = √2·W, ACN 1 = Y, ACN 2 = 0, ACN 3 = X.
	const std::vector<float> HorizontalFuMaAdaptor = {
		static_cast<float>(std::sqrt(2.0)), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

	// FuMa's fourth channel, Z, is the sine of the elevation and so zero at elevation 0; storing
	// only W, X and Y loses nothing.
	FAudio MakeHorizontalFuMa(double Azimuth, int NumExtra)
	{
		const std::vector<double> FuMa = TestSupport::FuMaGains(1, Azimuth, 0.0);
		return MakeField({FuMa[0], FuMa[1], FuMa[2]}, NumExtra);
	}

	// Runs a tool in Directory; returns its exit status, with its stderr in OutErrors.
	int RunTool(const std::filesystem::path& Directory, const std::string& Command, std::string& OutErrors)
	{
		const std::filesystem::path Errors = Directory / "tool.err";
		const std::string Line = "cd '" + Directory.string() + "' && " + Command + " 2> '" + Errors.string() + "'";
		const int Status = std::system(Line.c_str());
		OutErrors = ReadBytes(Errors);
		std::filesystem::remove(Errors);
		return Status;
	}

	int RunSox(const std::filesystem::path& Directory, const std::string& Arguments, std::string& OutErrors)
	{
		return RunTool(Directory, "sox " + Arguments, OutErrors);
	}

	void ExpectSameAudio(const FAudio& Actual, const FAudio& Expected, double Tolerance)
	{
		ASSERT_EQ(Actual.NumChannels, Expected.NumChannels);
		ASSERT_EQ(Actual.Samples.size(), Expected.Samples.size());
		double WorstError = 0.0;
		for (std::size_t Index = 0; Index < Actual.Samples.size(); ++Index)
		{
			// The difference is taken in double, and only the worst one is reported, so a wrong
			// file gives one failure, not thousands.
			WorstError = std::max(WorstError, std::fabs(static_cast<double>(Actual.Samples[Index]) - Expected.Samples[Index]));
		}
		EXPECT_LE(WorstError, Tolerance);
	}

	class SoundFieldProgramConventions : public FProgramTest
	{
	protected:
		// Decodes a file to 7.1 with the extra arguments and reads the result.
		FAudio DecodeTo71(const std::string& Input, const std::vector<std::string>& Extra = {})
		{
			// The name decoded.wav is used again at each call; the samples come back in memory, so
			// a test can hold two decodes at once.
			std::vector<std::string> Arguments{"decode", Input, "-o", "decoded.wav", "--layout", "7.1", "-q"};
			Arguments.insert(Arguments.end(), Extra.begin(), Extra.end());
			RunOk(Arguments);
			return ReadAudio(Path("decoded.wav"));
		}
	};
}

TEST_F(SoundFieldProgramConventions, FuMaAndAmbixFilesFromOtherToolsDecodeLikeTheirAmbixEquivalent)
{
	struct FCase
	{
		std::string Name;
		std::string File;
		std::vector<std::string> Options;
		int Order;
		double AzimuthDegrees; // counter-clockwise
		double ElevationDegrees;
	};
	const std::vector<FCase> Cases = {
		{".amb by libsndfile, order 1", "o1.amb", {}, 1, -90.0, 0.0},
		{".amb by libsndfile, order 2", "o2.amb", {}, 2, -90.0, 0.0},
		{".amb by libsndfile, order 3", "o3.amb", {}, 3, -90.0, 0.0},
		{".amb by libsndfile, order 3, raised", "o3-up.amb", {}, 3, -60.0, 35.0},
		{"plain WAV, order 2, --input-format fuma", "o2-fuma.wav", {"--input-format", "fuma"}, 2, -90.0, 0.0},
		{"plain WAV, order 3, --input-format fuma", "o3-fuma.wav", {"--input-format", "fuma"}, 3, -130.0, -20.0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const double Azimuth = Case.AzimuthDegrees * std::numbers::pi / 180.0;
		const double Elevation = Case.ElevationDegrees * std::numbers::pi / 180.0;
		const FAudio FuMa = MakeField(TestSupport::FuMaGains(Case.Order, Azimuth, Elevation));
		// Empty Options also mean that the file itself must say it is FuMa, so it gets the
		// B-format flag. Otherwise it is a plain WAV and the option is the only sign.
		if (Case.Options.empty())
		{
			WriteAmbFile(Path(Case.File), FuMa);
		}
		else
		{
			WriteAudio(Path(Case.File), FuMa);
		}
		WriteAudio(Path("reference.wav"), MakeField(TestSupport::Sn3dGains(Case.Order, Azimuth, Elevation)));
		const FAudio Expected = DecodeTo71("reference.wav");
		const FAudio Decoded = DecodeTo71(Case.File, Case.Options);
		ExpectSameAudio(Decoded, Expected, 1e-5);
		// Only the sources exactly at the right have a loudest speaker named here; the other
		// directions rest on the comparison alone.
		if (Case.AzimuthDegrees == -90.0 && Case.ElevationDegrees == 0.0)
		{
			EXPECT_EQ(Decoded.LoudestChannel(), SideRightOf71);
		}
	}
}

TEST_F(SoundFieldProgramConventions, AnAmbFileMadeBySoxIsReadAsFuMa)
{
	// A source at the right in FuMa: W = s/√2, Y = −s; and the same source in ambiX, W = s,
	// Y = −s, both from sox's own sine. sox writes the B-format sub-type for integer samples.
	std::string Errors;
	const std::string Sine = "-n -r 48000 -c 1 -b 32 -e floating-point";
	// 0.35355339 is 0.5/√2, the FuMa level of W for a source of 0.5.
	ASSERT_EQ(RunSox(Directory, Sine + " w-fuma.wav synth 0.1 sine 440 vol 0.35355339", Errors), 0) << Errors;
	ASSERT_EQ(RunSox(Directory, Sine + " w.wav synth 0.1 sine 440 vol 0.5", Errors), 0) << Errors;
	ASSERT_EQ(RunSox(Directory, Sine + " y.wav synth 0.1 sine 440 vol -0.5", Errors), 0) << Errors;
	ASSERT_EQ(RunSox(Directory, Sine + " zero.wav synth 0.1 sine 440 vol 0", Errors), 0) << Errors;
	// -M puts the mono files side by side as channels: W, X, Y, Z here, but W, Y, Z, X for the
	// ambiX file below. One 24-bit step is about 1.2e-7, well under the tolerance of 1e-5.
	ASSERT_EQ(RunSox(Directory, "-M w-fuma.wav zero.wav y.wav zero.wav -b 24 -e signed-integer -t amb right.amb", Errors), 0) << Errors;
	ASSERT_EQ(RunSox(Directory, "-M w.wav y.wav zero.wav zero.wav right-ambix.wav", Errors), 0) << Errors;

	const FAudio Decoded = DecodeTo71("right.amb");
	ExpectSameAudio(Decoded, DecodeTo71("right-ambix.wav"), 1e-5);
	EXPECT_EQ(Decoded.LoudestChannel(), SideRightOf71);
}

TEST_F(SoundFieldProgramConventions, AmbixWithADefaultSpeakerMaskIsReadAsAmbixWithOneNote)
{
	// sox writes integer WAVs of 4 channels as WAVE_FORMAT_EXTENSIBLE with the mask FL FR BL BR:
	// a source at the right in ambiX, W = s, Y = −s, at 8 kHz in 16, 24 and 32-bit integers.
	std::string Errors;
	const std::string Sine = "-n -r 8000 -c 1 -b 32 -e floating-point";
	ASSERT_EQ(RunSox(Directory, Sine + " w.wav synth 0.1 sine 440 vol 0.5", Errors), 0) << Errors;
	ASSERT_EQ(RunSox(Directory, Sine + " y.wav synth 0.1 sine 440 vol -0.5", Errors), 0) << Errors;
	ASSERT_EQ(RunSox(Directory, Sine + " zero.wav synth 0.1 sine 440 vol 0", Errors), 0) << Errors;
	ASSERT_EQ(RunSox(Directory, "-M w.wav y.wav zero.wav zero.wav reference.wav", Errors), 0) << Errors;
	ASSERT_TRUE(ReadAudio(Path("reference.wav")).ChannelMap.empty()); // float: no mask
	for (const std::string Bits : {"16", "24", "32"})
	{
		ASSERT_EQ(RunSox(Directory, "-M w.wav y.wav zero.wav zero.wav -b " + Bits + " -e signed-integer sox" + Bits + ".wav", Errors), 0)
			<< Errors;
	}
	// libsndfile with a mask of its own, at order 2 (9 channels).
	FAudio OrderTwo = MakeField(TestSupport::Sn3dGains(2, RightAzimuth, 0.0));
	OrderTwo.Format = SF_FORMAT_WAVEX | SF_FORMAT_PCM_16;
	OrderTwo.ChannelMap = {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_LFE,
		SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT, SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER,
		SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER, SF_CHANNEL_MAP_REAR_CENTER};
	WriteAudio(Path("masked-o2.wav"), OrderTwo);
	OrderTwo.Format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
	OrderTwo.ChannelMap.clear();
	WriteAudio(Path("plain-o2.wav"), OrderTwo);

	struct FCase
	{
		std::string File;
		std::string Reference;
		std::vector<std::string> Extra;
		std::string Note;
	};
	const std::vector<FCase> Cases = {
		{"sox16.wav", "reference.wav", {}, "'sox16.wav' carries the channel mask of speakers (FL FR BL BR), but its 4 channels "
			"are ambisonics of order 1: read as ambix; --input-format fuma or n3d reads them otherwise, render takes speaker audio"},
		{"sox24.wav", "reference.wav", {}, "(FL FR BL BR), but its 4 channels are ambisonics of order 1: read as ambix"},
		{"sox32.wav", "reference.wav", {"--normalize"}, "(FL FR BL BR), but its 4 channels are ambisonics of order 1"},
		{"masked-o2.wav", "plain-o2.wav", {}, "(FL FR FC LFE BL BR FLC FRC BC), but its 9 channels are ambisonics of order 2"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.File);
		std::vector<std::string> Arguments{"decode", Case.File, "-o", "decoded.wav", "--layout", "7.1"};
		Arguments.insert(Arguments.end(), Case.Extra.begin(), Case.Extra.end());
		const FRunResult Result = Run(Arguments);
		ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
		EXPECT_EQ(Result.Err.rfind("soundfield: '" + Case.File + "' carries the channel mask of speakers", 0), 0u) << Result.Err;
		EXPECT_NE(Result.Err.find(Case.Note), std::string::npos) << Result.Err;
		EXPECT_EQ(std::count(Result.Err.begin(), Result.Err.end(), '\n'), 1) << Result.Err;
		const FAudio Decoded = ReadAudio(Path("decoded.wav"));
		EXPECT_EQ(Decoded.LoudestChannel(), SideRightOf71);
		if (Case.Extra.empty())
		{
			ExpectSameAudio(Decoded, DecodeTo71(Case.Reference), 1e-4); // 16-bit quantisation
		}
	}

	// rotate reads it too; --quiet leaves the note out; said outright, the format asked for is
	// read without a note.
	const FRunResult Rotated = Run({"rotate", "sox16.wav", "-o", "turned.wav", "--yaw", "90"});
	EXPECT_EQ(Rotated.ExitCode, 0);
	EXPECT_NE(Rotated.Err.find("read as ambix"), std::string::npos) << Rotated.Err;
	EXPECT_EQ(Run({"rotate", "sox16.wav", "-o", "turned.wav", "--yaw", "90", "-q"}).Err, "");
	const FRunResult Stated = Run({"decode", "sox16.wav", "-o", "decoded.wav", "--layout", "7.1", "-q", "--input-format", "fuma"});
	EXPECT_EQ(Stated.ExitCode, 0);
	EXPECT_EQ(Stated.Err, "");
}

TEST_F(SoundFieldProgramConventions, AnExtendedAmbixCafHasItsAdaptorMatrixApplied)
{
	// For the right, W, X, Y are 1/√2, 0, −1; the matrix turns them into 1, −1, 0, 0 for ACN 0 to
	// 3, which is the SN3D field of the reference.
	WriteAmbixFile(Path("right.caf"), MakeHorizontalFuMa(RightAzimuth, 0), 0, HorizontalFuMaAdaptor, 4);
	WriteAudio(Path("reference.wav"), MakeField(TestSupport::Sn3dGains(1, RightAzimuth, 0.0)));

	const FAudio Decoded = DecodeTo71("right.caf");
	ExpectSameAudio(Decoded, DecodeTo71("reference.wav"), 1e-5);
	EXPECT_EQ(Decoded.LoudestChannel(), SideRightOf71);
}

TEST_F(SoundFieldProgramConventions, HeadphonesReadEveryConventionAsTheSpeakersDo)
{
	// binaural takes each file as decode does: an order-3 FuMa .amb, a FuMa plain WAV told by
	// --input-format and an extended ambiX CAF render like their ambiX equivalents.
	const double Azimuth = -130.0 * std::numbers::pi / 180.0;
	const double Elevation = 20.0 * std::numbers::pi / 180.0;
	WriteAmbFile(Path("o3.amb"), MakeField(TestSupport::FuMaGains(3, Azimuth, Elevation)));
	WriteAudio(Path("o3-fuma.wav"), MakeField(TestSupport::FuMaGains(3, Azimuth, Elevation)));
	WriteAudio(Path("o3.wav"), MakeField(TestSupport::Sn3dGains(3, Azimuth, Elevation)));
	WriteAmbixFile(Path("right.caf"), MakeHorizontalFuMa(RightAzimuth, 0), 0, HorizontalFuMaAdaptor, 4);
	WriteAudio(Path("right.wav"), MakeField(TestSupport::Sn3dGains(1, RightAzimuth, 0.0)));
	const auto Headphones = [&](const std::string& Input, const std::string& Output,
								 const std::vector<std::string>& Extra = {}) {
		std::vector<std::string> Arguments{"binaural", Input, "-o", Output, "-q"};
		Arguments.insert(Arguments.end(), Extra.begin(), Extra.end());
		RunOk(Arguments);
		return ReadAudio(Path(Output));
	};
	const FAudio Expected = Headphones("o3.wav", "expected.wav");
	ExpectSameAudio(Headphones("o3.amb", "amb.wav"), Expected, 1e-5);
	ExpectSameAudio(Headphones("o3-fuma.wav", "fuma.wav", {"--input-format", "fuma"}), Expected, 1e-5);
	ExpectSameAudio(Headphones("right.caf", "caf.wav"), Headphones("right.wav", "right-expected.wav"), 1e-5);
}

TEST_F(SoundFieldProgramConventions, LibambixsOwnFaultyFuMaMatrixIsAppliedAsStoredWithOneNote)
{
	// A FuMa source at 110 degrees clockwise, made into an extended ambiX CAF by libambix's own
	// tool with its own FuMa matrix, which takes ACN 1 from -Z, ACN 2 from X and ACN 3 from -Y.
	// The warning is given even with --quiet.
	const double Azimuth = -110.0 * std::numbers::pi / 180.0; // counter-clockwise
	const std::vector<double> FuMa = TestSupport::FuMaGains(1, Azimuth, 0.0);
	WriteAudio(Path("fuma.wav"), MakeField(FuMa));
	std::string Errors;
	RunTool(Directory, "ambix-interleave -X FuMa -o interleaved.caf fuma.wav", Errors); // exits 1 after writing
	ASSERT_TRUE(std::filesystem::exists(Path("interleaved.caf"))) << Errors;

	const FRunResult Result = Run({"decode", "interleaved.caf", "-o", "decoded.wav", "--layout", "7.1", "-q"});
	ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
	EXPECT_EQ(Result.Err, "soundfield: warning: 'interleaved.caf' carries libambix's own FuMa adaptor matrix, which is wrong (ACN 1 "
		"from FuMa -Z, ACN 2 from X, ACN 3 from -Y): it is applied as stored, as the format says, so the file plays its "
		"FuMa source from elsewhere (110 degrees comes from ahead); decode the FuMa original with --input-format fuma instead\n");
	// As stored: ambiX W, Y, Z, X = sqrt(2) W, -Z, X, -Y of the FuMa channels.
	WriteAudio(Path("as-stored.wav"), MakeField({std::sqrt(2.0) * FuMa[0], -FuMa[3], FuMa[1], -FuMa[2]}));
	ExpectSameAudio(ReadAudio(Path("decoded.wav")), DecodeTo71("as-stored.wav"), 1e-5);

	// The right FuMa matrix in the same kind of file gives no note and the source where it was.
	WriteAmbixFile(Path("right.caf"), MakeField(FuMa), 0,
		{static_cast<float>(std::sqrt(2.0)), 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0}, 4);
	const FRunResult Right = Run({"decode", "right.caf", "-o", "decoded.wav", "--layout", "7.1", "-q"});
	EXPECT_EQ(Right.Err, "");
	WriteAudio(Path("reference.wav"), MakeField(TestSupport::Sn3dGains(1, Azimuth, 0.0)));
	ExpectSameAudio(ReadAudio(Path("decoded.wav")), DecodeTo71("reference.wav"), 1e-5);
	ExpectSameAudio(DecodeTo71("fuma.wav", {"--input-format", "fuma"}), DecodeTo71("reference.wav"), 1e-5);
}

TEST_F(SoundFieldProgramConventions, N3dFilesDecodeAtTheLevelOfTheirAmbixEquivalent)
{
	for (const int Order : {1, 3, 5})
	{
		SCOPED_TRACE(Order);
		// Off the axes and above the horizon, so channels that are zero for a horizontal source
		// carry signal too.
		std::vector<double> Sn3d = TestSupport::Sn3dGains(Order, 0.7, 0.3);
		std::vector<double> N3d = Sn3d;
		for (int Channel = 0; Channel < static_cast<int>(N3d.size()); ++Channel)
		{
			// The whole part of the root is the degree in ACN order: channels 1 to 3 give 1, 4 to
			// 8 give 2, 35 gives 5.
			const int Degree = static_cast<int>(std::sqrt(static_cast<double>(Channel)));
			// N3D exceeds SN3D by √(2·degree + 1): 1 for W, about 1.732 at degree 1, 3.317 at
			// degree 5.
			N3d[Channel] *= std::sqrt(2.0 * Degree + 1.0);
		}
		WriteAudio(Path("n3d.wav"), MakeField(N3d));
		WriteAudio(Path("reference.wav"), MakeField(Sn3d));
		ExpectSameAudio(DecodeTo71("n3d.wav", {"--input-format", "n3d"}), DecodeTo71("reference.wav"), 1e-5);
	}
}

TEST_F(SoundFieldProgramConventions, AStereoPairBesideTheAmbisonicsReachesTheFrontPair)
{
	const std::vector<double> Gains = TestSupport::Sn3dGains(1, RightAzimuth, 0.0);
	const FAudio WithPair = MakeField(Gains, 2);
	WriteAudio(Path("six.wav"), WithPair);
	// (libambix 0.1.2 writes basic files with extra channels without its ambiX description,
	// so the CAF is an extended one.)
	WriteAmbixFile(Path("five.caf"), MakeHorizontalFuMa(RightAzimuth, 2), 2, HorizontalFuMaAdaptor, 4);
	WriteAudio(Path("four.wav"), MakeField(Gains));
	const FAudio Field = DecodeTo71("four.wav");

	for (const std::string File : {"six.wav", "five.caf"})
	{
		SCOPED_TRACE(File);
		const FAudio Decoded = DecodeTo71(File);
		FAudio Expected = Field;
		for (long Frame = 0; Frame < Expected.NumFrames(); ++Frame)
		{
			// The pair is expected at unit gain on top of FL and FR of the interleaved 7.1 frame.
			// WithPair serves for the CAF too, as MakeField gives both files the same extra tones.
			Expected.Samples[static_cast<std::size_t>(Frame * 8 + 0)] += WithPair.At(Frame, 4);
			Expected.Samples[static_cast<std::size_t>(Frame * 8 + 1)] += WithPair.At(Frame, 5);
		}
		ExpectSameAudio(Decoded, Expected, 1e-6);
	}

	// Rotation leaves the head-locked pair as it is.
	RunOk({"rotate", "six.wav", "-o", "turned.wav", "--yaw", "90", "-q"});
	const FAudio Turned = ReadAudio(Path("turned.wav"));
	ASSERT_EQ(Turned.NumChannels, 6);
	// A spot check of 50 of the 4800 frames, compared exactly, since the pair must pass without
	// any arithmetic.
	for (long Frame = 0; Frame < Turned.NumFrames(); Frame += 97)
	{
		EXPECT_EQ(Turned.At(Frame, 4), WithPair.At(Frame, 4));
		EXPECT_EQ(Turned.At(Frame, 5), WithPair.At(Frame, 5));
	}
}

TEST_F(SoundFieldProgramConventions, PanWritesFuMaAsAnAmbFileAndN3dScaled)
{
	WriteAudio(Path("mono.wav"), MakeField({1.0}));
	for (const int Order : {1, 2, 3})
	{
		for (const int Elevation : {0, 30})
		{
			SCOPED_TRACE(::testing::Message() << "order " << Order << ", elevation " << Elevation);
			RunOk({"pan", "mono.wav", "-o", "right.amb", "--order", std::to_string(Order), "--azimuth", "90",
				"--elevation", std::to_string(Elevation), "--output-format", "fuma", "-q"});
			SF_INFO Info{};
			SNDFILE* File = sf_open(Path("right.amb").c_str(), SFM_READ, &Info);
			ASSERT_NE(File, nullptr);
			// Correct samples alone would not do: the reading tests above rely on this flag to
			// recognise FuMa.
			EXPECT_EQ(sf_command(File, SFC_WAVEX_GET_AMBISONIC, nullptr, 0), SF_AMBISONIC_B_FORMAT);
			sf_close(File);
			const double ElevationRadians = Elevation * std::numbers::pi / 180.0;
			ExpectSameAudio(ReadAudio(Path("right.amb")),
				MakeField(TestSupport::FuMaGains(Order, RightAzimuth, ElevationRadians)), 1e-6);
		}
	}

	RunOk({"pan", "mono.wav", "-o", "ambix.wav", "--order", "5", "--azimuth", "40", "-q"});
	RunOk({"pan", "mono.wav", "-o", "n3d.wav", "--order", "5", "--azimuth", "40", "--output-format", "n3d", "-q"});
	FAudio Expected = ReadAudio(Path("ambix.wav"));
	for (std::size_t Index = 0; Index < Expected.Samples.size(); ++Index)
	{
		// Index % 36 is the ACN channel, as order 5 has 6² = 36: index 40 is channel 4 of the
		// second frame, degree 2, scaled by √5.
		const int Degree = static_cast<int>(std::sqrt(static_cast<double>(Index % 36)));
		Expected.Samples[Index] = static_cast<float>(Expected.Samples[Index] * std::sqrt(2.0 * Degree + 1.0));
	}
	ExpectSameAudio(ReadAudio(Path("n3d.wav")), Expected, 1e-6);
}

TEST_F(SoundFieldProgramConventions, ConventionsConvertedOnTheWayThroughComeBackToOneMillionth)
{
	// ambiX to FuMa (an .amb file, read back by its flag) to N3D and back to ambiX, through
	// rotations that do not turn.
	WriteAudio(Path("field.wav"), MakeField(TestSupport::Sn3dGains(1, 0.4, -0.2)));
	RunOk({"rotate", "field.wav", "-o", "field.amb", "--output-format", "fuma", "-q"});
	// No --input-format here, because the .amb flag tells. The N3D WAV in the next step is a plain
	// file, so its convention must be named.
	RunOk({"rotate", "field.amb", "-o", "field-n3d.wav", "--output-format", "n3d", "-q"});
	RunOk({"rotate", "field-n3d.wav", "-o", "back.wav", "--input-format", "n3d", "-q"});
	ExpectSameAudio(ReadAudio(Path("back.wav")), ReadAudio(Path("field.wav")), 1e-6);
	// Two errors that cancel would pass the round trip, so the FuMa step is checked against the
	// closed form as well.
	ExpectSameAudio(ReadAudio(Path("field.amb")), MakeField(TestSupport::FuMaGains(1, 0.4, -0.2)), 1e-6);
}

TEST_F(SoundFieldProgramConventions, AFileThatCannotBeWhatTheOptionsSayGetsOneLineAndNoOutput)
{
	WriteAmbFile(Path("fuma.amb"), MakeField(TestSupport::FuMaGains(1, 0.0, 0.0)));
	WriteAmbixFile(Path("ambix.caf"), MakeField(TestSupport::Sn3dGains(1, 0.0, 0.0)), 0);
	WriteAmbixFile(Path("three-extra.caf"), MakeHorizontalFuMa(0.0, 3), 3, HorizontalFuMaAdaptor, 4);
	WriteAudio(Path("six.wav"), MakeField(TestSupport::Sn3dGains(1, 0.0, 0.0), 2));
	WriteAudio(Path("mono.wav"), MakeField({1.0}));
	// The same samples as six.wav; only the speaker mask in the header makes the program take it
	// for speaker audio.
	FAudio FiveOne = MakeField(TestSupport::Sn3dGains(1, 0.0, 0.0), 2);
	FiveOne.Format = SF_FORMAT_WAVEX | SF_FORMAT_FLOAT;
	FiveOne.ChannelMap = {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_LFE,
		SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT};
	WriteAudio(Path("five-one.wav"), FiveOne);
	struct FCase
	{
		std::vector<std::string> Arguments;
		std::string Message;
	};
	const std::vector<FCase> Cases = {
		{{"decode", "fuma.amb", "-o", "out.wav", "--layout", "7.1", "--input-format", "ambix"},
			"'fuma.amb' says it is fuma (its .amb B-format flag), not ambix"},
		{{"rotate", "fuma.amb", "-o", "out.wav", "--input-format", "n3d"},
			"'fuma.amb' says it is fuma (its .amb B-format flag), not n3d"},
		{{"decode", "ambix.caf", "-o", "out.wav", "--layout", "7.1", "--input-format", "fuma"},
			"'ambix.caf' says it is ambix (an ambiX CAF), not fuma"},
		{{"decode", "six.wav", "-o", "out.wav", "--layout", "7.1", "--input-format", "fuma"},
			"'six.wav' has 6 channels, which is no fuma order from 1 to 3 (4, 9 or 16 channels; mixed-order FuMa files are not read)"},
		{{"decode", "three-extra.caf", "-o", "out.wav", "--layout", "7.1"},
			"'three-extra.caf' has 3 extra channels beside its ambisonics; only a pair"},
		{{"decode", "six.wav", "-o", "out.wav", "--layout", "mono"},
			"'six.wav' carries a stereo pair beside its ambisonics, and layout 'mono' has no front left and right"},
		{{"rotate", "six.wav", "-o", "out.wav", "--output-format", "fuma"}, "fuma files carry no extra channels"},
		{{"decode", "five-one.wav", "-o", "out.wav", "--layout", "7.1"},
			"'five-one.wav' carries the channel mask of speakers (FL FR FC LFE BL BR): it is speaker audio"},
		{{"pan", "mono.wav", "-o", "out.wav", "--order", "4", "--output-format", "fuma"}, "fuma has no order 4 (orders 0 to 3)"},
		{{"encode", "six.wav", "-o", "out.wav", "--order", "5", "--output-format", "fuma"}, "fuma has no order 5"},
		{{"encode", "fuma.amb", "-o", "out.wav", "--order", "1"},
			"'fuma.amb' holds ambisonics (its .amb B-format flag), not speaker audio: decode it"},
		{{"render", "ambix.caf", "-o", "out.wav", "--layout", "stereo"},
			"'ambix.caf' holds ambisonics (an ambiX CAF), not speaker audio: decode it"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Arguments[0] + " " + Case.Arguments[1]);
		const FRunResult Result = Run(Case.Arguments);
		EXPECT_EQ(Result.ExitCode, 1);
		// The prefix "soundfield: " is 12 characters long, so this holds only if the message
		// starts with it; a shorter message makes substr throw, which also fails the test.
		EXPECT_EQ(Result.Err, "soundfield: " + Result.Err.substr(12));
		EXPECT_NE(Result.Err.find(Case.Message), std::string::npos) << Result.Err;
		EXPECT_EQ(std::count(Result.Err.begin(), Result.Err.end(), '\n'), 1) << Result.Err;
		// The cases share the name out.wav, so the decode that succeeds and writes it must stay
		// after the loop.
		EXPECT_FALSE(std::filesystem::exists(Path("out.wav")));
	}
	// Said outright, the masked file is read as what it is said to be.
	RunOk({"decode", "five-one.wav", "-o", "out.wav", "--layout", "7.1", "--input-format", "ambix", "-q"});
}

// Two stored channels made into order 1 (a shape libambix has no FuMa matrix of, found by
// fuzz-ambixadaptor: the check for libambix's own FuMa matrix leaked the one it made, which the
// asan run of this test shows), decoded as the adaptor says.
TEST_F(SoundFieldProgramConventions, AnAdaptorOfAShapeWithoutAFuMaMatrixIsAppliedAsItStands)
{
	// ACN 0 = W, ACN 3 = X: a source straight ahead, stored as two channels.
	const std::vector<double> Ahead = TestSupport::Sn3dGains(1, 0.0, 0.0);
	WriteAmbixFile(Path("two.caf"), MakeField({Ahead[0], Ahead[3]}), 0, {1, 0, 0, 0, 0, 0, 0, 1}, 4);
	WriteAudio(Path("reference.wav"), MakeField(Ahead));
	ExpectSameAudio(DecodeTo71("two.caf"), DecodeTo71("reference.wav"), 1e-6);
}

TEST_F(SoundFieldProgramConventions, AnAdaptorMatrixThatIsNotFiniteIsRefusedAndOverflowIsWarnedOf)
{
	for (const auto& [Name, Gain, Cell] : {std::tuple{"nan.caf", std::numeric_limits<float>::quiet_NaN(), "nan (row 2, column 3)"},
			 std::tuple{"inf.caf", std::numeric_limits<float>::infinity(), "inf (row 2, column 3)"},
			 std::tuple{"minus-inf.caf", -std::numeric_limits<float>::infinity(), "-inf (row 2, column 3)"}})
	{
		SCOPED_TRACE(Name);
		std::vector<float> Adaptor = HorizontalFuMaAdaptor;
		Adaptor[1 * 3 + 2] = Gain;
		WriteAmbixFile(Path(Name), MakeHorizontalFuMa(RightAzimuth, 0), 0, Adaptor, 4);
		for (const std::vector<std::string>& Arguments : {std::vector<std::string>{"decode", Name, "-o", "out.wav", "--layout", "7.1"},
				 std::vector<std::string>{"rotate", Name, "-o", "out.wav", "--yaw", "30"}})
		{
			const FRunResult Result = Run(Arguments);
			EXPECT_EQ(Result.ExitCode, 1);
			EXPECT_EQ(Result.Err, std::string("soundfield: '") + Name + "' is an extended ambiX file whose adaptor matrix holds "
				+ Cell + ": every gain must be a finite number\n");
			EXPECT_FALSE(std::filesystem::exists(Path("out.wav")));
		}
	}
	// Finite gains whose sum passes a float: infinite samples, warned of once at the end.
	std::vector<float> Huge(12, 0.0f);
	Huge[0] = Huge[1] = 3.0e38f;
	Huge[4] = Huge[8] = 1.0f;
	WriteAmbixFile(Path("huge.caf"), MakeConstant(3, 100, 1.0f), 0, Huge, 4);
	const FRunResult Result = Run({"rotate", "huge.caf", "-o", "out.wav", "-q"});
	EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
	EXPECT_EQ(Result.Err, "soundfield: warning: the conversion of 'huge.caf' to ambiX made 100 samples of finite ones that are not "
						  "finite numbers (the matrix's sums pass a float); they were passed through\n");
}

TEST_F(SoundFieldProgramConventions, SoxOpensEveryKindOfOutputWithoutAWarning)
{
	// Quiet enough that no decode goes past full scale (sox warns of that too).
	WriteAudio(Path("mono.wav"), MakeField({0.1}));
	WriteAudio(Path("bed.wav"), MakeConstant(8, 1000, 0.1f));
	// Order matters: the decodes read ambix.wav and the rotation ambix16.wav, which the pans above
	// them write. The output name must stay the fourth argument, as the loop takes it from
	// Command[3].
	const std::vector<std::vector<std::string>> Commands = {
		{"pan", "mono.wav", "-o", "ambix.wav", "--order", "3"},
		{"pan", "mono.wav", "-o", "fuma.amb", "--order", "3", "--output-format", "fuma"},
		{"pan", "mono.wav", "-o", "ambix16.wav", "--order", "1", "--bits", "16"},
		{"encode", "bed.wav", "-o", "encoded.wav", "--order", "2"},
		{"decode", "ambix.wav", "-o", "71.wav", "--layout", "7.1"},
		{"decode", "ambix.wav", "-o", "mono-out.wav", "--layout", "mono"},
		{"decode", "ambix.wav", "-o", "stereo24.wav", "--layout", "stereo", "--bits", "24"},
		{"rotate", "ambix16.wav", "-o", "turned.wav", "--yaw", "30"},
		{"render", "bed.wav", "-o", "rendered.wav", "--layout", "5.1"},
	};
	for (const std::vector<std::string>& Command : Commands)
	{
		SCOPED_TRACE(Command[3]);
		RunOk(Command);
		std::string Errors;
		// The stat effect reads the whole file and prints its figures to stderr, so Errors is not
		// empty even on success and only WARN is searched for.
		EXPECT_EQ(RunSox(Directory, "'" + Command[3] + "' -n stat", Errors), 0);
		EXPECT_EQ(Errors.find("WARN"), std::string::npos) << Errors;
		EXPECT_GT(ReadAudio(Path(Command[3])).NumFrames(), 0);
	}
}
