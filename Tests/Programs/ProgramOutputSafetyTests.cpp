// A run that fails while writing leaves neither a partial file nor its temporary file, and an
// older file of the same name keeps its content.
#include "ProgramTestSupport.h"

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace ProgramTest;

namespace
{
	class SoundFieldProgramOutputSafety : public FProgramTest
	{
	};

	// Writes stop at 64 kB.
	FRunLimits SmallFileLimit()
	{
		FRunLimits Limits;
		Limits.MaxFileBytes = 64 * 1024;
		return Limits;
	}
}

TEST_F(SoundFieldProgramOutputSafety, AWriteThatFailsHalfwayLeavesNoPartialFile)
{
	// 8000 frames of order 3 take 512 kB; the file size limit stops the write at 64 kB.
	WriteAudio(Path("mono.wav"), MakeSine(8000, 440.0, 0.5f));
	const FRunResult Result = Run({"pan", "mono.wav", "-o", "out.wav", "--order", "3"}, SmallFileLimit());
	EXPECT_EQ(Result.ExitCode, 1);
	EXPECT_NE(Result.Err.find("cannot write 'out.wav'"), std::string::npos) << Result.Err;
	EXPECT_EQ(std::count(Result.Err.begin(), Result.Err.end(), '\n'), 1) << Result.Err;
	EXPECT_EQ(ListFiles(), std::vector<std::string>{"mono.wav"});
}

TEST_F(SoundFieldProgramOutputSafety, AFailedRunKeepsTheOlderFileOfThatName)
{
	WriteAudio(Path("mono.wav"), MakeSine(8000, 440.0, 0.5f));
	std::ofstream(Path("out.wav")) << "an older result";
	const FRunResult Result = Run({"pan", "mono.wav", "-o", "out.wav", "--order", "3"}, SmallFileLimit());
	EXPECT_EQ(Result.ExitCode, 1);
	EXPECT_EQ(ReadBytes(Path("out.wav")), "an older result");
	EXPECT_EQ(ListFiles(), (std::vector<std::string>{"mono.wav", "out.wav"}));

	// A run that succeeds replaces it.
	RunOk({"pan", "mono.wav", "-o", "out.wav", "--order", "1"});
	EXPECT_EQ(ReadAudio(Path("out.wav")).NumChannels, 4);
	EXPECT_EQ(ListFiles(), (std::vector<std::string>{"mono.wav", "out.wav"}));
}

TEST_F(SoundFieldProgramOutputSafety, ASignalThatEndsTheRunRemovesItsTemporaryFile)
{
	// One-frame blocks of order 5 to 7.1.4 keep the program busy for a while; it gets the
	// signal once its temporary file exists, and removes the file before dying of the signal.
	WriteAudio(Path("field.wav"), MakeConstant(36, 48000, 0.01f));
	for (const int Signal : {SIGINT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM})
	{
		const pid_t Child = fork();
		if (Child == 0)
		{
			if (chdir(Directory.c_str()) == 0)
			{
				execl(SOUNDFIELD_PROGRAM, SOUNDFIELD_PROGRAM, "decode", "field.wav", "-o", "out.wav", "--layout", "7.1.4",
					"--block", "1", "-q", static_cast<char*>(nullptr));
			}
			_exit(127);
		}
		bool bSawTemporary = false;
		for (int Attempt = 0; Attempt < 5000 && !bSawTemporary; ++Attempt)
		{
			for (const std::string& Name : ListFiles())
			{
				bSawTemporary = bSawTemporary || Name.rfind(".soundfield-", 0) == 0;
			}
			usleep(200);
		}
		kill(Child, Signal);
		int Status = 0;
		waitpid(Child, &Status, 0);
		ASSERT_TRUE(bSawTemporary) << Signal;
		EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == Signal) << Signal << ": " << Status;
		EXPECT_EQ(ListFiles(), std::vector<std::string>{"field.wav"}) << Signal;
	}
}
