// lumivex: the filter's effect on image files, with the module's settings
// records and factory presets.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "cli/commands.h"
#include "cli/setting_names.h"
#include "engine/simd/kernel_dispatch.h"
#include "imageio/image_file.h"
#include "platform/product_version.h"
#include "platform/worker_pool.h"

namespace lumivex {

void reportError(const std::string& message) { std::fprintf(stderr, "lumivex: %s\n", message.c_str()); }

namespace {

constexpr const char* kVersionText = LUMIVEX_VERSION_TEXT;

void printUsage(FILE* out) {
  std::fprintf(out,
               "usage:\n"
               "  lumivex apply IN OUT [--preset NAME [--preset-file FILE.reg] | --record FILE] [--set FIELD=VALUE]...\n"
               "                [--mask FILE] [--max-pixels N] [--quiet]\n"
               "  lumivex apply IN... --out-dir DIR [options as above]   (each IN to DIR under its own name)\n"
               "  lumivex presets [--reg FILE.reg]\n"
               "  lumivex record [--preset NAME [--preset-file FILE.reg] | --record FILE] [--set FIELD=VALUE]... > FILE\n"
               "  lumivex record --show FILE\n"
               "  lumivex --version\n"
               "\n"
               "NAME is a preset's list text (\"Glow Wire\") or resource name (GLOW_WIRE), any case;\n"
               "with --preset-file, the name of a user preset in a file exported by the filter dialog.\n"
               "The default preset is used when none is given.\n"
               "Images: .pam%s; masks: .pgm%s, 8-bit, the size of the image.\n"
               "FIELD (VALUE within the field's bits; two-knob fields as FIRST/SECOND):\n ",
               formatAvailable(ImageFormat::Png) ? ", .png, .jpg/.jpeg, .tif/.tiff" : "",
               formatAvailable(ImageFormat::Png) ? " or gray .png" : "");
  int column = 1;
  for (const SettingName& s : kSettingNames) {
    const int length = int(std::strlen(s.name)) + 1;
    if (column + length > 78) {
      std::fprintf(out, "\n ");
      column = 1;
    }
    std::fprintf(out, " %s", s.name);
    column += length;
  }
  std::fprintf(out, "\n");
}

int run(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "apply") return runApply(argc, argv);
  if (command == "presets") return runPresets(argc, argv);
  if (command == "record") return runRecord(argc, argv);
  if (command == "--version") {
    std::printf("lumivex %s (kernels %s, %d worker threads)\n", kVersionText, kernelFormName(activeKernelForm()),
                workerCount());
    return kExitOk;
  }
  if (command == "--help" || command == "-h" || command == "help") {
    printUsage(stdout);
    return kExitOk;
  }
  if (!command.empty()) reportError("unknown command '" + command + "'");
  printUsage(stderr);
  return kExitUsage;
}

}  // namespace
}  // namespace lumivex

int main(int argc, char** argv) {
  try {
    return lumivex::run(argc, argv);
  } catch (const std::bad_alloc&) {
    lumivex::reportError("out of memory");
  } catch (const std::exception& e) {
    lumivex::reportError(std::string("internal error: ") + e.what());
  } catch (...) {
    lumivex::reportError("internal error");
  }
  return lumivex::kExitFailed;
}
