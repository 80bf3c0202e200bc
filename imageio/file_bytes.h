#pragma once
// Whole-file reads and writes with a one-line reason on failure.
#include <cstdint>
#include <string>
#include <vector>

namespace lumivex {

bool readFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

}  // namespace lumivex
