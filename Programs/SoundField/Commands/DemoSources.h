// The demo's scene of moving point sources: three mono files and their scene, mixed by the
// scene command to headphones and to 7.1.4.
#pragma once

#include "Commands.h"

#include <filesystem>
#include <string>
#include <vector>

// Writes sources/near.wav, sources/far.wav, sources/wide.wav and sources/scene.json in
// Directory, then sources-headphones.wav and sources-7.1.4.wav from them; returns the two
// outputs' names. Throws FProgramError when a file cannot be written.
std::vector<std::string> WriteDemoSources(const std::filesystem::path& Directory, const FDemoOptions& Options);
