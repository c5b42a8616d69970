// Reads arbitrary bytes as an audio file the way the soundfield program does: open it, look at
// its channel mask, read it block by block. Any failure must be a reported FProgramError,
// never a crash, a read outside a buffer or a leak.
#include "AudioFile.h"
#include "NamedLayouts.h"
#include "ProgramError.h"

#include <sys/mman.h>
#include <unistd.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size)
{
	const int Descriptor = memfd_create("fuzz-audio", 0);
	if (Descriptor < 0)
	{
		return 0;
	}
	if (write(Descriptor, Bytes, Size) == static_cast<ssize_t>(Size))
	{
		const std::string Path = "/proc/self/fd/" + std::to_string(Descriptor);
		try
		{
			FAudioFileReader Reader(Path);
			const std::vector<int32> Ids = Reader.GetChannelIds();
			if (!Ids.empty())
			{
				MakeLayoutFromChannelIds(Ids, Path);
			}
			AlignedFloatBuffer Block;
			for (int Blocks = 0; Blocks < 64 && Reader.ReadFrames(Block, 256) > 0; ++Blocks)
			{
			}
		}
		catch (const FProgramError&)
		{
		}
	}
	close(Descriptor);
	return 0;
}
