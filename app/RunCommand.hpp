#pragma once
#include <filesystem>

// `tessaroo run ...`: one level played headless; the arguments after "run".
int RunCommand(int argc, char** argv, const std::filesystem::path& defaultLevels);
