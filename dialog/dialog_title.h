#pragma once
// The filter dialog's title: product and version, the build, the maker and
// the image's depth ("      RGB/8" or "      RGB/16").
#include <string>

namespace lumivex {

std::string dialogTitle(bool sixteenBit);

}  // namespace lumivex
