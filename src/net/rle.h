// The run-length code of map rows: pairs of (count, character).
#pragma once

#include <string>

std::string RleDecode(const std::string& e);
// The encoder the server uses; runs longer than 255 are split.
std::string RleEncode(const std::string& row);
