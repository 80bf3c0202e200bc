// Any bytes as an input of the extension FUZZ_EXTENSION (and, for the formats
// that carry masks, as a mask): the reader refuses or reads them, within the
// pixel limit and the memory the file can justify, never past a buffer.
#include "fuzz_input.h"
#include "imageio/image_file.h"

using namespace lumivex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFile file(data, size, FUZZ_EXTENSION);
  Image image;
  std::string error;
  readImage(file.path(), image, error);
#ifdef FUZZ_MASK_EXTENSION
  FuzzFile maskFile(data, size, FUZZ_MASK_EXTENSION);
  GrayImage mask;
  readMask(maskFile.path(), mask, error);
#endif
  return 0;
}
