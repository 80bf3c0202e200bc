// Any bytes as a .jpg input: the reader refuses or reads them, within the
// pixel limit and the memory the file can justify, never past a buffer.
#include "fuzz_input.h"
#include "imageio/image_file.h"

using namespace lumivex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFile file(data, size, "jpg");
  Image image;
  std::string error;
  readImage(file.path(), image, error);

  return 0;
}
