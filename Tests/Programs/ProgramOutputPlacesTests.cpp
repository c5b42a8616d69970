// Where an output may land and what happens to whatever is already there: device nodes and
// FIFOs are written into, never replaced; standard output; symlinks planted at a temporary
// name or given as the output; read-only and multiply linked files; long names; folders the
// user cannot write; temporary files of killed runs; outputs beyond the RIFF size limit.
// Device nodes are made in the test's own folder, never in /dev.
#include "ProgramTestSupport.h"

#include <sndfile.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace ProgramTest;

namespace
{
	// Runs the real program on a short sine and checks what became of the output name: exit code
	// and message, the bytes that arrived, and the kind and mode of the file afterwards. SetUp
	// writes mono.wav first, since the command that Pan builds reads it by its relative name.
	// Where exact bytes matter, the same command also writes an ordinary file to compare with. Two
	// tests fork and exec the program themselves because they need its process id.
	class SoundFieldProgramOutputPlaces : public FProgramTest
	{
	protected:
		void SetUp() override
		{
			FProgramTest::SetUp();
			WriteAudio(Path("mono.wav"), MakeSine(4800, 440.0, 0.5f));
		}

		// A character device node of the kernel's memory devices (1, Minor) in the test folder;
		// false when this process may not make one.
		bool MakeDevice(const std::string& Name, unsigned Minor) const
		{
			// On Linux, minor 3 is the null device and minor 7 the full one, whatever the node is
			// called.
			return mknod(Path(Name).c_str(), S_IFCHR | 0666, makedev(1, Minor)) == 0;
		}

		bool IsCharacterDevice(const std::string& Name) const
		{
			struct stat Status;
			return lstat(Path(Name).c_str(), &Status) == 0 && S_ISCHR(Status.st_mode);
		}

		// Gives file type and permission bits together, of a symlink itself and not of its target.
		// Callers apply S_ISLNK or S_ISFIFO, or mask with 07777. A missing file gives 0, which is
		// no file type.
		mode_t ModeOf(const std::string& Name) const
		{
			struct stat Status;
			return lstat(Path(Name).c_str(), &Status) == 0 ? Status.st_mode : 0;
		}

		std::vector<std::string> Pan(const std::string& Output) const
		{
			return {"pan", "mono.wav", "-o", Output, "-q"};
		}
	};
}

TEST_F(SoundFieldProgramOutputPlaces, DeviceNodesAreWrittenIntoAndAFullOneIsReported)
{
	if (!MakeDevice("null", 3) || !MakeDevice("full", 7))
	{
		GTEST_SKIP() << "mknod is not permitted here";
	}
	const FRunResult Null = Run(Pan("null"));
	EXPECT_EQ(Null.ExitCode, 0) << Null.Err;
	EXPECT_TRUE(IsCharacterDevice("null"));

	// Opening the full device succeeds and writing to it fails with ENOSPC, so the error has to be
	// caught at a write, flush or close.
	const FRunResult Full = Run(Pan("full"));
	EXPECT_EQ(Full.ExitCode, 1);
	EXPECT_NE(Full.Err.find("cannot write 'full': No space left on device"), std::string::npos) << Full.Err;
	EXPECT_TRUE(IsCharacterDevice("full"));
	EXPECT_EQ(ListFiles(), (std::vector<std::string>{"full", "mono.wav", "null"}));
}

TEST_F(SoundFieldProgramOutputPlaces, AFifoGetsTheWholeFile)
{
	ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
	std::string Received;
	// Opening a FIFO for writing waits for a reader, and Run returns after the program has ended,
	// so the reading must happen in a second thread. It stops at end of file, when the program
	// closes the pipe.
	std::thread Reader([&] { Received = ReadBytes(Path("pipe")); });
	const FRunResult Result = Run(Pan("pipe"));
	Reader.join();
	EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
	RunOk(Pan("file.wav"));
	// A pipe cannot seek back, so equal bytes also show that the header arrives with its final
	// sizes.
	EXPECT_EQ(Received, ReadBytes(Path("file.wav")));
	EXPECT_TRUE(S_ISFIFO(ModeOf("pipe")));
}

TEST_F(SoundFieldProgramOutputPlaces, DashIsStandardOutputAndAFullOneIsReported)
{
	const FRunResult Result = Run(Pan("-"));
	EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
	RunOk(Pan("file.wav"));
	EXPECT_EQ(Result.Out, ReadBytes(Path("file.wav")));

	if (!MakeDevice("full", 7))
	{
		GTEST_SKIP() << "mknod is not permitted here";
	}
	FRunLimits ToFull;
	ToFull.StandardOutput = "full";
	for (const std::vector<std::string>& Arguments : {Pan("-"), std::vector<std::string>{"layouts"}})
	{
		const FRunResult Failed = Run(Arguments, ToFull);
		EXPECT_EQ(Failed.ExitCode, 1) << Arguments[0];
		EXPECT_NE(Failed.Err.find("to standard output: No space left on device"), std::string::npos) << Failed.Err;
	}
}

TEST_F(SoundFieldProgramOutputPlaces, ASymlinkPlantedAtTheOldTemporaryNameIsNeverFollowed)
{
	// The child plants the link under the name its own process id would have given, then runs
	// the program in the same process.
	std::ofstream(Path("victim")) << "keep me";
	// exec keeps the process id, so the id the child reads before execl is the one the program
	// runs under.
	const pid_t Child = fork();
	if (Child == 0)
	{
		const std::string Planted = "out.wav.partial-" + std::to_string(getpid());
		if (chdir(Directory.c_str()) == 0 && symlink("victim", Planted.c_str()) == 0)
		{
			execl(SOUNDFIELD_PROGRAM, SOUNDFIELD_PROGRAM, "pan", "mono.wav", "-o", "out.wav", "-q",
				static_cast<char*>(nullptr));
		}
		// Reached when chdir, symlink or execl fails. _exit ends the child without running the
		// test process's exit handlers or flushing its copied buffers, and 127 makes the status
		// check below fail.
		_exit(127);
	}
	int Status = 0;
	waitpid(Child, &Status, 0);
	EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status;
	EXPECT_EQ(ReadBytes(Path("victim")), "keep me");
	EXPECT_EQ(ReadAudio(Path("out.wav")).NumChannels, 4);
}

TEST_F(SoundFieldProgramOutputPlaces, TemporaryNamesAreUnpredictableAndShort)
{
	// Two runs in one folder, each stopped while writing: different names, neither built from
	// the output's name.
	WriteAudio(Path("field.wav"), MakeConstant(36, 48000, 0.01f));
	std::vector<std::string> Seen;
	for (int Run = 0; Run < 2; ++Run)
	{
		const pid_t Child = fork();
		if (Child == 0)
		{
			if (chdir(Directory.c_str()) == 0)
			{
				execl(SOUNDFIELD_PROGRAM, SOUNDFIELD_PROGRAM, "decode", "field.wav", "-o", "out.wav", "--layout",
					"7.1.4", "--block", "1", "-q", static_cast<char*>(nullptr));
			}
			_exit(127);
		}
		std::string Temporary;
		// Sleeps 200 microseconds in each of up to 5000 rounds, so at least a second passes before
		// giving up. One-frame blocks stretch the decode so that the temporary file can be seen.
		for (int Attempt = 0; Attempt < 5000 && Temporary.empty(); ++Attempt)
		{
			for (const std::string& Name : ListFiles())
			{
				Temporary = Name.rfind(".soundfield-" + std::to_string(Child) + "-", 0) == 0 ? Name : Temporary;
			}
			usleep(200);
		}
		// Stopping and reaping the child comes before the assertions, so a failed one leaves no
		// program running.
		kill(Child, SIGTERM);
		waitpid(Child, nullptr, 0);
		ASSERT_FALSE(Temporary.empty());
		EXPECT_EQ(Temporary.find("out.wav"), std::string::npos) << Temporary;
		EXPECT_LE(Temporary.size(), 64u) << Temporary;
		// Keeps the part from the last dash on. The process ids of the two runs differ anyway, so
		// comparing whole names would pass even with a fixed ending.
		Seen.push_back(Temporary.substr(Temporary.rfind('-')));
	}
	EXPECT_NE(Seen[0], Seen[1]);
}

TEST_F(SoundFieldProgramOutputPlaces, ASymlinkGivenAsTheOutputStaysAndItsTargetGetsTheData)
{
	std::ofstream(Path("target.wav")) << "old";
	ASSERT_EQ(symlink("target.wav", Path("link.wav").c_str()), 0);
	RunOk(Pan("link.wav"));
	EXPECT_TRUE(S_ISLNK(ModeOf("link.wav")));
	EXPECT_EQ(ReadAudio(Path("target.wav")).NumChannels, 4);
}

TEST_F(SoundFieldProgramOutputPlaces, AReadOnlyFileIsRefusedUnlessForcedAndKeepsItsMode)
{
	std::ofstream(Path("out.wav")) << "an older result";
	ASSERT_EQ(chmod(Path("out.wav").c_str(), 0444), 0);
	// Root may open a file of mode 444 for writing, so under root the refusal has to come from
	// looking at the mode, not from a failed open.
	const FRunResult Refused = Run(Pan("out.wav"));
	EXPECT_EQ(Refused.ExitCode, 1);
	EXPECT_NE(Refused.Err.find("cannot write 'out.wav': the file is read-only (mode 444); use --force"),
		std::string::npos) << Refused.Err;
	EXPECT_EQ(ReadBytes(Path("out.wav")), "an older result");

	std::vector<std::string> Forced = Pan("out.wav");
	Forced.push_back("--force");
	RunOk(Forced);
	EXPECT_EQ(ReadAudio(Path("out.wav")).NumChannels, 4);
	EXPECT_EQ(ModeOf("out.wav") & 07777, 0444u);
	EXPECT_EQ(ListFiles(), (std::vector<std::string>{"mono.wav", "out.wav"}));
}

TEST_F(SoundFieldProgramOutputPlaces, AReplacedFileKeepsItsModeAndGroupAndANewOneFollowsTheUmask)
{
	std::ofstream(Path("out.wav")) << "old";
	ASSERT_EQ(chmod(Path("out.wav").c_str(), 0640), 0);
	// An owner of -1 leaves the owner as it is and changes the group alone. Giving a file to a
	// group the user is not a member of needs root.
	ASSERT_EQ(chown(Path("out.wav").c_str(), static_cast<uid_t>(-1), 65534), 0);
	RunOk(Pan("out.wav"));
	struct stat Status;
	ASSERT_EQ(stat(Path("out.wav").c_str(), &Status), 0);
	EXPECT_EQ(Status.st_mode & 07777, 0640u);
	EXPECT_EQ(Status.st_gid, 65534u);

	// umask can be read only by setting it, so the old value is put back at once. The program
	// inherits it: with 022, a new file gets 0666 & ~022 = 0644.
	const mode_t Mask = umask(022);
	umask(Mask);
	RunOk(Pan("new.wav"));
	EXPECT_EQ(ModeOf("new.wav") & 07777, 0666u & ~Mask);
}

TEST_F(SoundFieldProgramOutputPlaces, AFileWithSeveralLinksIsWrittenIntoSoEveryNameSeesIt)
{
	std::ofstream(Path("out.wav")) << "old";
	// Both names now share one inode. Renaming a new file over out.wav would give that name
	// another inode and leave the old content under other-name.wav.
	ASSERT_EQ(link(Path("out.wav").c_str(), Path("other-name.wav").c_str()), 0);
	RunOk(Pan("out.wav"));
	EXPECT_EQ(ReadBytes(Path("other-name.wav")), ReadBytes(Path("out.wav")));
	EXPECT_EQ(ReadAudio(Path("other-name.wav")).NumChannels, 4);
}

TEST_F(SoundFieldProgramOutputPlaces, NamesUpToTheFileSystemLimitAreWrittenAndLongerOnesExplained)
{
	for (const std::size_t Length : {242u, 255u})
	{
		// The extension takes 4 of the bytes: 242 is 238 letters and .wav. At 255 the name is
		// full, so a temporary name made by adding to it could not exist.
		const std::string Name = std::string(Length - 4, 'n') + ".wav";
		const FRunResult Result = Run(Pan(Name));
		EXPECT_EQ(Result.ExitCode, 0) << Length << ": " << Result.Err;
		EXPECT_EQ(ReadAudio(Path(Name)).NumChannels, 4) << Length;
	}
	const FRunResult TooLong = Run(Pan(std::string(256, 'n')));
	EXPECT_EQ(TooLong.ExitCode, 1);
	EXPECT_NE(TooLong.Err.find("the name is 256 bytes long; the folder's file system allows at most 255"),
		std::string::npos) << TooLong.Err;
}

TEST_F(SoundFieldProgramOutputPlaces, FolderProblemsAreNamedAsSuch)
{
	std::filesystem::create_directory(Path("folder"));
	std::ofstream(Path("plain")) << "x";
	const struct
	{
		std::string Output;
		std::string Message;
	} Cases[] = {
		{"folder/", "cannot write 'folder/': a name ending in '/' names a folder; give a file name"},
		{"folder", "cannot write 'folder': it is a folder"},
		{"missing/out.wav", "cannot write 'missing/out.wav': there is no folder 'missing'"},
		{"plain/out.wav", "cannot write 'plain/out.wav': a part of its folder 'plain' is not a folder"},
	};
	for (const auto& Case : Cases)
	{
		const FRunResult Result = Run(Pan(Case.Output));
		EXPECT_EQ(Result.ExitCode, 1) << Case.Output;
		EXPECT_NE(Result.Err.find(Case.Message), std::string::npos) << Result.Err;
	}
}

TEST_F(SoundFieldProgramOutputPlaces, AFolderTheUserCannotWriteIsReportedAsTheFolder)
{
	// Root is not held back by folder permissions, so the program must run as another user, and
	// switching to one takes root.
	if (geteuid() != 0)
	{
		GTEST_SKIP() << "needs root to run the program as another user";
	}
	// The test folder belongs to root (mode 755): user 65534 can read the input, not add files.
	FRunLimits AsNobody;
	AsNobody.bAsNobody = true;
	const FRunResult Result = Run(Pan("out.wav"), AsNobody);
	EXPECT_EQ(Result.ExitCode, 1);
	EXPECT_NE(Result.Err.find("cannot write 'out.wav': no permission to create files in the folder '.'"),
		std::string::npos) << Result.Err;
}

TEST_F(SoundFieldProgramOutputPlaces, TemporaryFilesOfDeadRunsAreRemovedByTheNextRunThere)
{
	// A process that has ended (its id reaped) and this live test process.
	const pid_t Dead = fork();
	if (Dead == 0)
	{
		_exit(0);
	}
	// Until it is reaped, a dead child remains as a zombie and its id still counts as existing, so
	// its file would seem to belong to a live process.
	waitpid(Dead, nullptr, 0);
	const std::string Stale = ".soundfield-" + std::to_string(Dead) + "-0123456789abcdef.partial";
	const std::string Live = ".soundfield-" + std::to_string(getpid()) + "-0123456789abcdef.partial";
	std::ofstream(Path(Stale)) << "left by a killed run";
	std::ofstream(Path(Live)) << "still being written";
	RunOk(Pan("out.wav"));
	// The two planted names differ in the process id alone, so that is what decides which one
	// goes.
	EXPECT_EQ(ListFiles(), (std::vector<std::string>{Live, "mono.wav", "out.wav"}));
}

TEST_F(SoundFieldProgramOutputPlaces, AnOutputThatMayPassTheRiffLimitIsRf64)
{
	// 4800 frames of order 1 in float take 76,800 bytes of samples.
	for (const long Limit : {200000L, 50000L})
	{
		// The limit is lowered through the environment so that a tiny file can cross it. 76,800 is
		// 4800 frames x 4 channels x 4 bytes: 200000 leaves room for that and 50000 does not.
		FRunLimits Lowered;
		Lowered.Environment = {"SOUNDFIELD_RIFF_LIMIT=" + std::to_string(Limit)};
		const FRunResult Result = Run(Pan("out.wav"), Lowered);
		ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
		const FAudio Written = ReadAudio(Path("out.wav"));
		EXPECT_EQ(Written.Format & SF_FORMAT_TYPEMASK, Limit > 76800 ? SF_FORMAT_WAV : SF_FORMAT_RF64) << Limit;
		EXPECT_EQ(Written.NumFrames(), 4800) << Limit;
		EXPECT_EQ(ReadBytes(Path("out.wav")).substr(0, 4), Limit > 76800 ? "RIFF" : "RF64") << Limit;
	}
}

TEST_F(SoundFieldProgramOutputPlaces, WithDashTheStandardOutputCarriesTheFileAloneAndTheTableGoesToStandardError)
{
	// decode prints a table of levels; with -o - it must not mix into the audio.
	WriteAudio(Path("field.wav"), MakeConstant(4, 4800, 0.1f));
	const FRunResult Result = Run({"decode", "field.wav", "-o", "-", "--layout", "stereo"});
	EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
	const FRunResult ToFile = Run({"decode", "field.wav", "-o", "file.wav", "--layout", "stereo"});
	ASSERT_EQ(ToFile.ExitCode, 0) << ToFile.Err;
	EXPECT_EQ(Result.Out, ReadBytes(Path("file.wav")));
	// The table's lines (after the first, which names the output) are on standard error.
	const std::string Table = ToFile.Out.substr(ToFile.Out.find('\n') + 1);
	// find succeeds for an empty string, so without this check a missing table would pass the next
	// line.
	EXPECT_FALSE(Table.empty());
	EXPECT_NE(Result.Err.find(Table), std::string::npos) << Result.Err;
}
